// The middle ground: a black-and-white picture the code is pushed towards
// by forcing modules, within the error correction, and taken back again.
#include <gtest/gtest.h>
#include <zbar.h>

#include <cmath>

#include "codedoc/document.h"
#include "imaging/convert.h"
#include "testkit/zbar.h"

namespace {

using namespace codedoc;

class Middleground : public ::testing::Test {
 protected:
  void SetUp() override {
    appconf::new_project();
    appconf::guiMain() = nullptr;
    appconf::qr().set_attr("version", 4);
    appconf::qr().set_attr("ecl", ErrorCorrectLevel::H);
    d.set_params(4, ErrorCorrectLevel::H);
    appconf::qri().set_attr("dataSymString", kText);
    d.data_set(kText);
    d.make_q();
  }
  void TearDown() override { appconf::ws().overlay.reset(); }

  // A black disc on white over the whole picture, the corners transparent.
  static PicturePtr disc(int size) {
    imaging::Picture p(imaging::Mode::RGBA, size, size, 255);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const double r = std::hypot(x - size / 2.0, y - size / 2.0);
        uint8_t* q = p.px(x, y);
        if (r < size * 0.3) q[0] = q[1] = q[2] = 0;
        if (x < size / 10 && y < size / 10) q[3] = 0;
      }
    return imaging::share(std::move(p));
  }
  std::vector<std::string> zbar_read(const PicturePtr& view) {
    imaging::Picture g = imaging::convert(*view, imaging::Mode::L);
    return testkit::zbar_qr_symbols(g.data, g.width, g.height);
  }
  // Modules of the view picture that are dark at the picture's centre pixel.
  long dark_centre_modules(const PicturePtr& view) {
    const int s = d.get_module_size(), b = 2 * s;
    const int n = d.get_edge_length_modules().first;
    long dark = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double r = std::hypot(j + 0.5 - n / 2.0, i + 0.5 - n / 2.0);
        if (r > n * 0.25) continue;  // well inside the disc
        if (view->px(b + j * s + s / 2, b + i * s + s / 2)[0] < 128) ++dark;
      }
    return dark;
  }

  static inline const std::string kText = "middle ground";
  CodeDocument d;
};

TEST_F(Middleground, ImportKeepsTheVeryPictureAndNoneDropsIt) {
  PicturePtr p = disc(90);
  EXPECT_EQ(d.import_middleground(p), p);
  EXPECT_EQ(d.middleground, p);
  EXPECT_EQ(d.import_middleground(nullptr), nullptr);
  EXPECT_FALSE(d.middleground);
  d.optimize();  // without a middle ground: nothing happens
  EXPECT_EQ(d.pinWhite()->count() + d.pinBlack()->count(), 0);
}

TEST_F(Middleground, OptimizeDarkensTheDiscAndTheCodeStillReads) {
  const long before = dark_centre_modules(d.get_image_view());
  d.import_middleground(disc(300));
  d.optimize();
  EXPECT_GT(d.pinBlack()->count(), 0);
  PicturePtr view = d.get_image_view();
  const long after = dark_centre_modules(view);
  EXPECT_GT(after, before + 10) << "the disc shows in the code";
  auto numbers = d.get_defects_number();
  ASSERT_TRUE(numbers);
  EXPECT_GE(numbers->reserve(), CodeDocument::MIDDLEGROUND_RESERVE);
  EXPECT_NO_THROW(d.scan_test({.last = true}));
  EXPECT_EQ(zbar_read(view), std::vector<std::string>{kText}) << "zbar reads it too";
  // A second optimize replaces the first rather than stacking on it.
  const int forced = d.pinBlack()->count() + d.pinWhite()->count();
  d.optimize();
  EXPECT_EQ(d.pinBlack()->count() + d.pinWhite()->count(), forced);
}

TEST_F(Middleground, ClearOptimizeKeepsTheUsersOwnForcings) {
  // The user forced a few modules first, one of them inside the disc.
  const int n = d.get_edge_length_modules().first;
  d.pinWhite()->prep();
  d.pinWhite()->set_module(n / 2, n / 2, true);
  d.pinBlack()->prep();
  d.pinBlack()->set_module(n - 9, 9, true);
  const auto white = d.pinWhite()->get(), black = d.pinBlack()->get();
  d.import_middleground(disc(300));
  d.optimize();
  EXPECT_TRUE(d.pinWhite()->is_forced(n / 2, n / 2)) << "a user's forcing is not overruled";
  EXPECT_GT(d.pinBlack()->count(), 1);
  d.clear_optimize();
  EXPECT_EQ(d.pinWhite()->get(), white);
  EXPECT_EQ(d.pinBlack()->get(), black);
  d.clear_optimize();  // twice: nothing more to take back
  EXPECT_EQ(d.pinBlack()->get(), black);
}

}  // namespace
