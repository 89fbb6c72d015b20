#include "rescale/rescale.h"

#include <gtest/gtest.h>

#include "appconf/appconf.h"
#include "tools/errors.h"

using namespace rescale;
using imaging::Mode;
using imaging::Picture;

namespace {

// A picture with detail at every scale, so that different resampling chains
// give different samples.
PicturePtr pattern(Mode m, int w, int h, uint8_t alpha = 255) {
  Picture p(m, w, h);
  const int nb = p.bands();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < nb; ++k)
        p.px(x, y)[k] = static_cast<uint8_t>(((x * 73856093u) ^ (y * 19349663u) ^ (k * 83492791u)) >> 7);
  if (m == Mode::RGBA)
    for (size_t i = 3; i < p.data.size(); i += 4) p.data[i] = alpha;
  return imaging::share(std::move(p));
}

Picture chain(const Picture& p, std::initializer_list<Size> sizes) {
  Picture cur = p;
  for (Size s : sizes) cur = imaging::resize_extent(cur, s.width, s.height, BILINEAR);
  return cur;
}

struct WithSettings : ::testing::Test {
  void SetUp() override { appconf::new_project(); }
  void TearDown() override { appconf::new_project(); }
  static void hold(PicturePtr p) { appconf::qri().set_attr("pilImRgbaOl", p ? tools::Value(p) : tools::Value()); }
  static void aa(bool on) { appconf::qri().set_attr("overlayAA", on); }
};

}  // namespace

TEST(CeilSize, HalvesOnlyWhereTheTargetIsBelowHalf) {
  struct { Size cur, tgt, next; } cases[] = {
      {{7, 7}, {3, 3}, {4, 4}},
      {{4, 4}, {3, 3}, {3, 3}},
      {{100, 100}, {400, 50}, {400, 50}},
      {{1000, 300}, {100, 200}, {500, 200}},
      {{6, 6}, {3, 3}, {3, 3}},
      {{3, 9}, {1, 1}, {2, 5}},
      {{1, 1}, {1, 1}, {1, 1}},
  };
  for (auto& c : cases) EXPECT_EQ(ceil_size(c.cur, c.tgt), c.next) << c.cur.width << "x" << c.cur.height;
}

TEST(Resize, AlwaysMakesANewPictureOfTheSizeAsked) {
  PicturePtr p = pattern(Mode::RGB, 9, 5);
  PicturePtr same = resize(p, {9, 5});
  EXPECT_NE(same, p);
  EXPECT_EQ(*same, *p);
  PicturePtr q = resize(p, {4, 11}, BILINEAR);
  EXPECT_EQ(*q, imaging::resize_extent(*p, 4, 11, BILINEAR));
  EXPECT_EQ(*resize(p, {4, 11}), imaging::resize_extent(*p, 4, 11, NEAREST));
}

TEST(Resize, LinearGoesInHalvingStepsAndReturnsTheArgumentWhenNoWorkIsNeeded) {
  PicturePtr p = pattern(Mode::RGBA, 1000, 300);
  PicturePtr q = resize_linear(p, {100, 200});
  // 250 -> 100 would more than halve the width, so the chain takes 125 first.
  EXPECT_EQ(*q, chain(*p, {{500, 200}, {250, 200}, {125, 200}, {100, 200}}));
  EXPECT_NE(*q, chain(*p, {{100, 200}}));

  PicturePtr small = pattern(Mode::RGB, 100, 100);
  EXPECT_EQ(*resize_linear(small, {1000, 1000}), chain(*small, {{1000, 1000}}));
  EXPECT_EQ(resize_linear(small, {100, 100}), small);
}

TEST(Resize, TargetsBelowOnePixelFailInsteadOfLooping) {
  PicturePtr p = pattern(Mode::RGB, 8, 8);
  for (Size s : {Size{0, 4}, Size{4, 0}, Size{-3, -3}}) {
    EXPECT_THROW(resize(p, s), tools::ValueError);
    EXPECT_THROW(resize_linear(p, s), tools::ValueError);
  }
}

TEST_F(WithSettings, ResizerWithoutAPicture) {
  hold(nullptr);
  Resizer r("pilImRgbaOl");
  EXPECT_FALSE(r.has_image());
  EXPECT_EQ(r.get_size(), std::nullopt);
  EXPECT_FALSE(r.transparency.has_value());
  EXPECT_FALSE(r.translucency.has_value());
  EXPECT_EQ(r.resize_smooth({10, 10}), nullptr);
  EXPECT_EQ(r.resize_nearest({10, 10}), nullptr);
  EXPECT_THROW(Resizer("noSuchKey"), tools::KeyError);
}

TEST_F(WithSettings, AlphaAnalysis) {
  auto with_alpha = [](std::vector<uint8_t> alphas) {
    Picture p(Mode::RGBA, static_cast<int>(alphas.size()), 1);
    for (size_t i = 0; i < alphas.size(); ++i) p.data[4 * i + 3] = alphas[i];
    return imaging::share(std::move(p));
  };
  using F = std::pair<bool, bool>;
  EXPECT_EQ(Resizer::_analyse_alpha(with_alpha({255, 255})), F(false, false));
  EXPECT_EQ(Resizer::_analyse_alpha(with_alpha({255, 0, 255})), F(true, false));
  EXPECT_EQ(Resizer::_analyse_alpha(with_alpha({0, 1})), F(true, true));
  EXPECT_EQ(Resizer::_analyse_alpha(with_alpha({255, 254})), F(true, true));
  EXPECT_EQ(Resizer::_analyse_alpha(imaging::share(Picture(Mode::RGBA, 0, 0))), F(false, false));
  EXPECT_EQ(Resizer::_analyse_alpha(nullptr), std::nullopt);

  hold(with_alpha({0, 255}));
  Resizer r("pilImRgbaOl");
  EXPECT_EQ(r.transparency, true);
  EXPECT_EQ(r.translucency, false);
  EXPECT_EQ(r.get_size(), (Size{2, 1}));

  hold(pattern(Mode::RGB, 3, 3));
  EXPECT_THROW(Resizer("pilImRgbaOl"), tools::ValueError);
}

TEST_F(WithSettings, SmoothResizeCachesTheResultAndTheLastStep) {
  PicturePtr p = pattern(Mode::RGBA, 400, 400, 200);
  hold(p);
  aa(true);
  Resizer r("pilImRgbaOl");
  EXPECT_EQ(r.im, p);

  PicturePtr a = r.resize_smooth({60, 60});
  EXPECT_EQ(*a, chain(*p, {{200, 200}, {100, 100}, {60, 60}}));
  ASSERT_NE(r.lastStepIm, nullptr);
  EXPECT_EQ(size_of(*r.lastStepIm), (Size{100, 100}));
  EXPECT_EQ(r.lastSmoothIm, a);
  EXPECT_EQ(r.resize_smooth({60, 60}), a);  // the very picture, no resampling

  // Same step size: one resampling of the cached step picture.
  PicturePtr step = r.lastStepIm;
  PicturePtr b = r.resize_smooth({62, 62});
  EXPECT_EQ(r.lastStepIm, step);
  EXPECT_EQ(*b, imaging::resize_extent(*step, 62, 62, BILINEAR));
  EXPECT_EQ(r.lastSmoothIm, b);

  // Nearest: the smooth picture of that size, else sampled from the smaller step picture.
  EXPECT_EQ(r.resize_nearest({62, 62}), b);
  EXPECT_EQ(r.resize_nearest({100, 100}), step);
  EXPECT_EQ(*r.resize_nearest({50, 40}), imaging::resize_extent(*step, 50, 40, NEAREST));
  EXPECT_EQ(*r.resize_nearest({50, 150}), imaging::resize_extent(*p, 50, 150, NEAREST));
  EXPECT_EQ(r.lastSmoothIm, b);

  // Own size: the held picture from either method.
  EXPECT_EQ(r.resize_smooth({400, 400}), p);
  EXPECT_EQ(r.resize_nearest({400, 400}), p);
  EXPECT_THROW(r.resize_smooth({0, 10}), tools::ValueError);
}

TEST_F(WithSettings, SmoothResizeWithoutAntiAliasingIsNearestAndLeavesTheCaches) {
  PicturePtr p = pattern(Mode::RGBA, 90, 70, 0);
  hold(p);
  aa(true);
  Resizer r("pilImRgbaOl");
  PicturePtr smooth = r.resize_smooth({20, 20});
  PicturePtr step = r.lastStepIm;
  aa(false);  // read at every request
  PicturePtr s = r.resize_smooth({20, 20});
  EXPECT_EQ(*s, *r.resize_nearest({20, 20}));
  EXPECT_EQ(*s, imaging::resize_extent(*p, 20, 20, NEAREST));
  EXPECT_EQ(r.lastSmoothIm, smooth);
  EXPECT_EQ(r.lastStepIm, step);
}

namespace {

// Columns x .. x + w - 1 and rows y .. y + h - 1 of p.
Picture crop(const Picture& p, const imaging::Window& w) {
  Picture out(p.mode, w.width, w.height);
  for (int r = 0; r < w.height; ++r)
    std::copy(p.px(static_cast<int>(w.x), static_cast<int>(w.y) + r),
              p.px(static_cast<int>(w.x) + w.width, static_cast<int>(w.y) + r), out.px(0, r));
  return out;
}

}  // namespace

TEST_F(WithSettings, SmoothWindowIsThatPartOfTheSmoothResize) {
  // Halving chains of one to several steps, enlargements, one axis each way,
  // odd and even sides, the held size itself; smooth and nearest. One
  // Resizer serves every window in turn, so each request also starts from
  // the caches the requests before it left.
  const Size held[] = {{37, 23}, {64, 64}, {5, 9}};
  const Size targets[] = {{37, 23}, {36, 22}, {18, 11}, {17, 12}, {9, 5}, {4, 3}, {1, 1}, {2, 7},
                          {75, 47}, {74, 46}, {300, 301}, {64, 64}, {32, 32}, {31, 33}, {15, 16}};
  for (const Size h : held) {
    hold(pattern(Mode::RGBA, h.width, h.height, 128));
    Resizer windows("pilImRgbaOl");
    for (bool smooth : {true, false}) {
      aa(smooth);
      for (const Size t : targets) {
        Resizer whole("pilImRgbaOl");
        const Picture full = *whole.resize_smooth(t);
        const imaging::Window wins[] = {{0, 0, t.width, t.height},
                                        {0, 0, 1, 1},
                                        {t.width - 1, t.height - 1, 1, 1},
                                        {t.width / 2, 0, t.width - t.width / 2, t.height},
                                        {0, t.height / 3, t.width, (t.height + 1) / 2},
                                        {t.width / 3, t.height / 4, (t.width + 2) / 3, (t.height + 3) / 4}};
        for (const auto& w : wins) {
          PicturePtr part = windows.resize_smooth_window(t.width, t.height, w);
          ASSERT_TRUE(part);
          ASSERT_EQ(*part, crop(full, w)) << h.width << "x" << h.height << " -> " << t.width << "x" << t.height
                                          << (smooth ? " smooth" : " nearest") << ", window " << w.width << "x"
                                          << w.height << " at " << w.x << "," << w.y;
        }
      }
    }
  }
}

TEST_F(WithSettings, SmoothWindowKeepsTheCachesAsTheSmoothResizeDoes) {
  PicturePtr p = pattern(Mode::RGBA, 400, 400, 200);
  hold(p);
  aa(true);
  Resizer r("pilImRgbaOl");
  EXPECT_EQ(r.transparency, true);
  EXPECT_EQ(r.translucency, true);

  // A part: the step before the target is kept, the part is not.
  PicturePtr part = r.resize_smooth_window(60, 60, {10, 20, 30, 5});
  ASSERT_NE(r.lastStepIm, nullptr);
  EXPECT_EQ(size_of(*r.lastStepIm), (Size{100, 100}));
  EXPECT_EQ(*r.lastStepIm, chain(*p, {{200, 200}, {100, 100}}));
  EXPECT_EQ(r.lastSmoothIm, nullptr);
  // The whole: kept as the smooth resize keeps it, and served from there.
  PicturePtr all = r.resize_smooth_window(60, 60, {0, 0, 60, 60});
  EXPECT_EQ(r.lastSmoothIm, all);
  EXPECT_EQ(r.resize_smooth({60, 60}), all);
  EXPECT_EQ(r.resize_smooth_window(60, 60, {0, 0, 60, 60}), all);
  EXPECT_EQ(*r.resize_smooth_window(60, 60, {10, 20, 30, 5}), *part);
  // Another part of another size leaves the smooth picture alone.
  r.resize_smooth_window(62, 62, {0, 0, 5, 5});
  EXPECT_EQ(r.lastSmoothIm, all);
  // The held size, whole: the held picture itself.
  EXPECT_EQ(r.resize_smooth_window(400, 400, {0, 0, 400, 400}), p);
  // Nearest sampling touches no cache; the flags never change.
  aa(false);
  PicturePtr step = r.lastStepIm;
  r.resize_smooth_window(30, 30, {0, 0, 30, 30});
  EXPECT_EQ(r.lastSmoothIm, all);
  EXPECT_EQ(r.lastStepIm, step);
  EXPECT_EQ(r.transparency, true);
  EXPECT_EQ(r.translucency, true);
}

TEST_F(WithSettings, SmoothWindowOfALogoFarLargerThanItsWindow) {
  // 495,098 pixels wide, 4 rows shown: a few kilobytes made, not gigabytes.
  Picture two(Mode::RGBA, 2, 2);
  const uint8_t px[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (int i = 0; i < 4; ++i) std::copy(px[i], px[i] + 4, two.data.begin() + 4 * i);
  hold(imaging::share(two));
  for (bool smooth : {false, true}) {
    aa(smooth);
    Resizer r("pilImRgbaOl");
    const int64_t W = 495098;
    // The middle columns around the boundary between the two source columns.
    PicturePtr mid = r.resize_smooth_window(W, W, {W / 2 - 2, 0, 4, 1});
    ASSERT_EQ(mid->width, 4);
    if (!smooth) {
      EXPECT_EQ(std::vector<int>(mid->px(1, 0), mid->px(1, 0) + 4), (std::vector<int>{255, 0, 0, 255}));
      EXPECT_EQ(std::vector<int>(mid->px(2, 0), mid->px(2, 0) + 4), (std::vector<int>{0, 255, 0, 255}));
    } else {
      // Just past half way from the red centre to the green one: 127.5 each,
      // a hair towards green.
      EXPECT_EQ(std::vector<int>(mid->px(2, 0), mid->px(2, 0) + 4), (std::vector<int>{127, 128, 0, 255}));
      EXPECT_EQ(std::vector<int>(mid->px(1, 0), mid->px(1, 0) + 4), (std::vector<int>{128, 127, 0, 255}));
    }
    EXPECT_EQ(r.lastSmoothIm, nullptr);
  }
}

TEST_F(WithSettings, SmoothWindowWithoutPictureOrOutsideTheOutput) {
  hold(nullptr);
  Resizer none("pilImRgbaOl");
  EXPECT_EQ(none.resize_smooth_window(10, 10, {0, 0, 1, 1}), nullptr);
  hold(pattern(Mode::RGBA, 8, 8));
  Resizer r("pilImRgbaOl");
  for (bool smooth : {true, false}) {
    aa(smooth);
    EXPECT_THROW(r.resize_smooth_window(10, 10, {5, 0, 6, 1}), tools::ValueError);
    EXPECT_THROW(r.resize_smooth_window(10, 10, {-1, 0, 1, 1}), tools::ValueError);
    EXPECT_THROW(r.resize_smooth_window(8, 8, {0, 8, 1, 1}), tools::ValueError);  // the held size too
    EXPECT_THROW(r.resize_smooth_window(0, 10, {0, 0, 0, 0}), tools::ValueError);
  }
}
