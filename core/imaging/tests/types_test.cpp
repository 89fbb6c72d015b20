#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "imaging/types.h"

using imaging::Mode;
using imaging::Picture;

// A picture's buffer always matches its size: both constructors refuse
// anything else, so no caller can make a picture that reads past its samples.
TEST(PictureType, SamplesMustMatchTheSize) {
  struct Case {
    Mode mode;
    int w, h;
    size_t samples;
    bool ok;
  } cases[] = {
      {Mode::RGB, 2, 3, 18, true},  {Mode::RGB, 2, 3, 17, false}, {Mode::RGB, 2, 3, 24, false},
      {Mode::CMYK, 1, 1, 4, true},  {Mode::L, 5, 1, 5, true},     {Mode::LA, 5, 1, 5, false},
      {Mode::RGBA, 0, 7, 0, true},  {Mode::RGBA, 0, 7, 4, false}, {Mode::L, -1, 2, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + imaging::mode_name(c.mode));
    if (c.ok) {
      Picture p(c.mode, c.w, c.h, std::vector<uint8_t>(c.samples, 9));
      EXPECT_EQ(p.data.size(), c.samples);
    } else {
      EXPECT_THROW(Picture(c.mode, c.w, c.h, std::vector<uint8_t>(c.samples)), std::invalid_argument);
    }
  }
  EXPECT_THROW(Picture(Mode::RGB, 4, -3), std::invalid_argument);
  EXPECT_EQ(Picture(Mode::CMYK, 3, 2, 7).data, std::vector<uint8_t>(24, 7));
}
