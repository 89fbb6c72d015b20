#include "fixture.h"

using namespace coderender;
using imaging::Matrix;
using imaging::Mode;
using imaging::Picture;

namespace {
long sum(const Matrix<uint8_t>& m) {
  long s = 0;
  for (auto v : m.data()) s += v;
  return s;
}
// The m x m mask with the centred square of side k set.
Matrix<uint8_t> square(int m, int k) {
  Matrix<uint8_t> a(m, m, 0);
  const int o = (m - k) / 2;
  for (int r = o; r < o + k; ++r)
    for (int c = o; c < o + k; ++c) a(r, c) = 1;
  return a;
}
}  // namespace

TEST_F(RenderFixture, ShrinkLimits) {
  struct Case {
    int m, shrink, want, side;
  } cases[] = {{12, 0, 0, 12}, {12, 1, 1, 10}, {12, 5, 2, 8}, {12, 2, 2, 8}, {16, 9, 3, 10},
               {8, 4, 1, 6},   {4, 1, 1, 2},   {3, 1, 0, 3},
               // A negative shrink (a project file can hold one) shrinks nothing.
               {12, -1, 0, 12}, {12, -7, 0, 12}};
  for (const auto& c : cases) {
    setqr("moduleSizePixels", c.m);
    set("shrinkMod", c.shrink);
    r->settings_key();
    auto [mask, eff] = r->shrink_modules();
    EXPECT_EQ(eff, c.want) << "m " << c.m << " shrink " << c.shrink;
    EXPECT_EQ(mask, square(c.m, c.side)) << "m " << c.m << " shrink " << c.shrink;
  }
}

TEST_F(RenderFixture, BevelLimits) {
  r->settings_key();
  auto [one, p1] = r->bevel_modules(std::nullopt, 1);
  EXPECT_EQ(p1, 1);
  EXPECT_EQ(sum(one), 140);
  EXPECT_EQ(one(0, 0), 0);
  EXPECT_EQ(one(0, 1), 1);
  EXPECT_EQ(one(11, 11), 0);
  const long after[] = {140, 132, 124};
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(sum(r->bevel_modules(std::nullopt, k).first), after[k - 1]);
  auto [most, p99] = r->bevel_modules(std::nullopt, 99);
  EXPECT_EQ(p99, 9);
  EXPECT_EQ(sum(most), 44);
  // A mask already below the floor (43 for m = 12) comes back as given.
  auto [small, p0] = r->bevel_modules(square(12, 6), 3);
  EXPECT_EQ(p0, 0);
  EXPECT_EQ(small, square(12, 6));
  auto [neg, pn] = r->bevel_modules(std::nullopt, -2);
  EXPECT_EQ(pn, -2);
  EXPECT_EQ(sum(neg), 144);
}

TEST_F(RenderFixture, BoxFilterNeedsSixOfNine) {
  r->settings_key();
  Matrix<uint8_t> m(3, 3, 0);
  const int order[9][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
  for (int k = 0; k < 9; ++k) {
    m(order[k][0], order[k][1]) = 1;
    EXPECT_EQ(r->box_filter(m)(1, 1), k + 1 >= 6 ? 1 : 0) << k + 1 << " set";
  }
}

TEST_F(RenderFixture, RoundFilterWindows) {
  r->settings_key();
  // A single dark pixel at (5, 5) of a light field: a window of 4 covers
  // offsets -2..+1, so the dark pixel's mean reaches exactly the pixels
  // whose window contains it: rows and columns 4..7.
  Picture p(Mode::L, 12, 12, 255);
  p.px(5, 5)[0] = 0;
  Picture f = r->round_filter(p, std::nullopt, 4, 250);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 4 && x <= 7 && y >= 4 && y <= 7;
      ASSERT_EQ(f.px(x, y)[0], inside ? 0 : 255) << x << "," << y;
    }
  // Sizes 0 and 1 only threshold.
  for (int fs : {0, 1}) EXPECT_EQ(r->round_filter(p, std::nullopt, fs, 100), p);

  // The cap: for m = 12 sizes up to 16 stay, 17 and more become 15.
  Picture col(Mode::L, 60, 60, 255);
  for (int y = 0; y < 60; ++y) col.px(30, y)[0] = 0;
  auto width = [&](int fs) {
    Picture g = r->round_filter(col, std::nullopt, fs, 255);
    int dark = 0;
    for (int x = 0; x < 60; ++x) dark += g.px(x, 30)[0] == 0;
    return dark;
  };
  EXPECT_EQ(width(16), 16);
  EXPECT_EQ(width(17), 15);
  EXPECT_EQ(width(40), 15);
  setqr("moduleSizePixels", 4);
  r->settings_key();
  EXPECT_EQ(width(9), 7);
  setqr("moduleSizePixels", 5);
  r->settings_key();
  EXPECT_EQ(width(9), 8);
}

TEST_F(RenderFixture, RoundModulesPasses) {
  r->settings_key();
  // A dark 3 x 3 module block (36 x 36) in the symbol area of a 348 picture.
  Picture p(Mode::L, 348, 348, 255);
  for (int y = 120; y < 156; ++y)
    for (int x = 120; x < 156; ++x) p.px(x, y)[0] = 0;
  EXPECT_EQ(r->round_modules(p, 0), p);
  // Both variants cut the convex corners and keep straight edges (window
  // 5); the positive one (threshold 110) cuts more than the negative (150).
  auto dark = [](const Picture& q) {
    int d = 0;
    for (uint8_t v : q.data) d += v == 0;
    return d;
  };
  Picture pos = r->round_modules(p, 1);
  Picture neg = r->round_modules(p, -1);
  EXPECT_EQ(pos.px(120, 120)[0], 255);
  EXPECT_EQ(pos.px(137, 120)[0], 0);
  EXPECT_EQ(neg.px(137, 120)[0], 0);
  EXPECT_LT(dark(pos), dark(neg));
  EXPECT_LT(dark(neg), 36 * 36);
  // The counts are capped at m: 30 passes equal 12.
  EXPECT_EQ(r->round_modules(p, 30), r->round_modules(p, 12));
  EXPECT_EQ(r->round_modules(p, -30), r->round_modules(p, -12));
  EXPECT_NE(r->round_modules(p, 12), r->round_modules(p, 11));
  // The outer frame of border x m - 1 pixels is left alone by positive passes.
  Picture edge(Mode::L, 348, 348, 255);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) edge.px(x, y)[0] = 0;
  Picture e = r->round_modules(edge, 3);
  EXPECT_EQ(e.px(0, 0)[0], 0);
  EXPECT_EQ(e.px(22, 22)[0], 0);
  // No border: the inner region is empty.
  setqr("borderOffsetModules", 0);
  r->settings_key();
  EXPECT_EQ(r->round_modules(p, 3), p);
}

TEST_F(RenderFixture, AntiAlias) {
  set("antiAlias", -2);
  r->settings_key();
  Picture white(Mode::RGBA, 20, 20, 255);
  EXPECT_EQ(r->anti_alias(white), white);
  set("antiAlias", 1);
  r->settings_key();
  Picture p(Mode::RGBA, 5, 5, 255);
  p.px(2, 2)[0] = 0;
  Picture a = r->anti_alias(p);
  // The 3 x 3 mean in two integer passes: down the rows column 2 holds 170
  // in rows 1..3, so the centre's mean is (255 + 170 + 255) div 3 = 226 and
  // it becomes (226 + 0) div 2 = 113; a neighbour (226 + 255) div 2 = 240.
  EXPECT_EQ(a.px(2, 2)[0], 113);
  EXPECT_EQ(a.px(1, 1)[0], 240);
  EXPECT_EQ(a.px(2, 1)[0], 240);
  EXPECT_EQ(a.px(0, 0)[0], 255);
  EXPECT_EQ(a.px(2, 2)[1], 255);
  // -2 behaves as 2.
  set("antiAlias", -2);
  r->settings_key();
  Picture b = r->anti_alias(p);
  set("antiAlias", 2);
  r->settings_key();
  EXPECT_EQ(r->anti_alias(p), b);
  // Reflection at the edge: a uniform picture keeps its value at the border.
  Picture g(Mode::RGBA, 4, 4, 90);
  EXPECT_EQ(r->anti_alias(g), g);
}

TEST_F(RenderFixture, NormalizeRange) {
  Matrix<double> q(1, 2);
  q(0, 0) = 50, q(0, 1) = 100;
  auto a = r->normalize_range(q);
  EXPECT_EQ(a.data(), (std::vector<uint8_t>{127, 0}));
  Matrix<double> z(2, 2, 0.0), n(2, 2, -3.0), pos(2, 2, 7.0);
  EXPECT_EQ(r->normalize_range(z).data(), std::vector<uint8_t>(4, 255));
  EXPECT_EQ(r->normalize_range(n).data(), std::vector<uint8_t>(4, 255));
  EXPECT_EQ(n(0, 0), 0.0);  // shifted in place
  EXPECT_EQ(r->normalize_range(pos).data(), std::vector<uint8_t>(4, 0));
}
