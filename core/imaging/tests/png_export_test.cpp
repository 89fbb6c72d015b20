// The export form of PNG files: opaque RGBA as RGB, the resolution kept, the
// pixels as given, checked by ImageMagick as an independent reader.
#include <gtest/gtest.h>


#include "imaging/png_io.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "tools/files.h"

using namespace imaging;

namespace {
class PngExport : public testkit::TempDirTest {};

// A code-like picture: 12-pixel modules of black and white, opaque.
Picture modules(int n) {
  Picture p(Mode::RGBA, n * 12, n * 12, 255);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (((x / 12) * 7 + (y / 12) * 3) % 5 < 2)
        for (int c = 0; c < 3; ++c) p.data[(static_cast<size_t>(y) * p.width + x) * 4 + c] = 0;
  return p;
}
}  // namespace

TEST_F(PngExport, OpaqueAsRgbWithResolution) {
  const Picture rgba = modules(45);
  export_png(file("a.png"), rgba, 300.0);
  Picture back = read_png(file("a.png"));
  ASSERT_EQ(back.mode, Mode::RGB);
  for (size_t i = 0, j = 0; i < rgba.data.size(); i += 4, j += 3)
    ASSERT_TRUE(back.data[j] == rgba.data[i] && back.data[j + 1] == rgba.data[i + 1] && back.data[j + 2] == rgba.data[i + 2]);
  // Colour type 2 (RGB); 300 dpi is 11811 pixels a metre.
  EXPECT_EQ(testkit::run("identify -format '%[png:IHDR.color-type-orig] %[png:pHYs]' '" + file("a.png") + "'"),
            "2 x_res=11811, y_res=11811, units=1");

  // A picture with any transparency keeps its alpha; RGB stays RGB.
  Picture translucent = rgba;
  translucent.data[3] = 254;
  EXPECT_EQ(decode_png(encode_png_export(translucent)), translucent);
  Picture rgb(Mode::RGB, 3, 2, 9);
  EXPECT_EQ(decode_png(encode_png_export(rgb)), rgb);
}
