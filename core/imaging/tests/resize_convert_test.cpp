#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/convert.h"
#include "imaging/resize.h"
#include "tools/errors.h"

using namespace imaging;

namespace {

// A one-row grey picture holding the values given.
Picture row(const std::vector<int>& v) {
  Picture p(Mode::L, static_cast<int>(v.size()), 1);
  for (size_t i = 0; i < v.size(); ++i) p.data[i] = static_cast<uint8_t>(v[i]);
  return p;
}
std::vector<int> samples(const Picture& p) { return {p.data.begin(), p.data.end()}; }

}  // namespace

TEST(ResizeExtent, NearestTakesThePixelAtTheSampleCentre) {
  // Source column ((2x + 1)·w) div (2W) for a ramp 0..w-1.
  struct { int w, W; std::vector<int> cols; } cases[] = {
      {10, 4, {1, 3, 6, 8}},
      {10, 3, {1, 5, 8}},
      {3, 7, {0, 0, 1, 1, 1, 2, 2}},
      {5, 5, {0, 1, 2, 3, 4}},
      {7, 1, {3}},
      {4, 1, {2}},
  };
  for (auto& c : cases) {
    std::vector<int> ramp(static_cast<size_t>(c.w));
    for (int i = 0; i < c.w; ++i) ramp[static_cast<size_t>(i)] = i;
    EXPECT_EQ(samples(resize_extent(row(ramp), c.W, 1, NEAREST)), c.cols) << c.w << " -> " << c.W;
  }
}

TEST(ResizeExtent, BilinearInterpolatesBetweenCentresAndRepeatsTheBorder) {
  struct { std::vector<int> src; int W; std::vector<int> out; } cases[] = {
      {{0, 100, 200}, 6, {0, 25, 75, 125, 175, 200}},
      {{0, 255}, 1, {128}},  // 127.5: the half goes up
      {{0, 1}, 1, {1}},
      {{0, 1}, 4, {0, 0, 1, 1}},
      // No averaging over areas: the sample points fall between zeros.
      {{0, 0, 0, 100, 100, 0, 0, 0}, 2, {0, 0}},
      {{10, 20, 30}, 3, {10, 20, 30}},
  };
  for (auto& c : cases) EXPECT_EQ(samples(resize_extent(row(c.src), c.W, 1, BILINEAR)), c.out);
}

TEST(ResizeExtent, BilinearWorksInBothAxesAndEveryBandWithoutPremultiplying) {
  Picture p(Mode::RGBA, 2, 2);
  const uint8_t px[4][4] = {{255, 0, 0, 0}, {0, 0, 255, 255}, {255, 0, 0, 0}, {0, 0, 255, 255}};
  for (int i = 0; i < 4; ++i) std::copy(px[i], px[i] + 4, p.data.begin() + i * 4);
  Picture q = resize_extent(p, 1, 3, BILINEAR);
  ASSERT_EQ(q.mode, Mode::RGBA);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(std::vector<int>(q.px(0, y), q.px(0, y) + 4), (std::vector<int>{128, 0, 128, 128}));

  Picture g(Mode::L, 2, 2);
  g.data = {0, 0, 200, 200};  // rows 0 and 200
  EXPECT_EQ(samples(resize_extent(g, 1, 4, BILINEAR)), (std::vector<int>{0, 50, 150, 200}));
}

TEST(ResizeExtent, SizesBelowOnePixelAndEmptySourcesFail) {
  Picture p(Mode::RGB, 4, 4);
  for (auto [w, h] : {std::pair{0, 3}, {3, 0}, {-1, 5}})
    for (Filter f : {NEAREST, BILINEAR}) EXPECT_THROW(resize_extent(p, w, h, f), tools::ValueError);
  EXPECT_THROW(resize_extent(Picture(Mode::L, 0, 3), 2, 2, NEAREST), tools::ValueError);
}

namespace {

// Samples that differ from pixel to pixel and band to band, so a window taken
// one column or row off, or a band swapped, shows.
Picture scrambled(Mode m, int w, int h) {
  Picture p(m, w, h);
  uint32_t v = 2463534242u;
  for (uint8_t& b : p.data) {
    v ^= v << 13, v ^= v >> 17, v ^= v << 5;
    b = static_cast<uint8_t>(v >> 24);
  }
  return p;
}

// Columns x .. x + w - 1 and rows y .. y + h - 1 of p.
Picture crop(const Picture& p, int x, int y, int w, int h) {
  Picture out(p.mode, w, h);
  for (int r = 0; r < h; ++r) std::copy(p.px(x, y + r), p.px(x + w, y + r), out.px(0, r));
  return out;
}

}  // namespace

TEST(ResizeExtentWindow, EveryWindowIsThatPartOfTheWholeResampling) {
  // Enlarging, shrinking, one axis each way, odd and even sides, a side of 1,
  // every mode; a wide thin output stands for a logo far wider than the code.
  struct {
    Mode mode;
    int w, h, W, H;
  } cases[] = {
      {Mode::RGBA, 7, 5, 23, 16},  {Mode::RGBA, 8, 6, 8, 6},    {Mode::RGBA, 40, 30, 11, 9},
      {Mode::RGBA, 13, 9, 6, 27},  {Mode::RGBA, 1, 1, 9, 4},    {Mode::RGBA, 5, 1, 1, 7},
      {Mode::RGB, 3, 4, 101, 100}, {Mode::L, 17, 3, 4, 2},      {Mode::LA, 2, 9, 31, 5},
      {Mode::RGBA, 2, 3, 40000, 2}, {Mode::RGBA, 3, 2, 2, 30001},
  };
  for (const auto& c : cases) {
    const Picture src = scrambled(c.mode, c.w, c.h);
    for (Filter f : {NEAREST, BILINEAR}) {
      const Picture whole = resize_extent(src, c.W, c.H, f);
      // The whole, each corner pixel, strips along every edge, the middle,
      // and a staircase of windows of every offset.
      std::vector<Window> wins = {{0, 0, c.W, c.H},           {0, 0, 1, 1},
                                  {c.W - 1, c.H - 1, 1, 1},   {c.W - 1, 0, 1, c.H},
                                  {0, c.H - 1, c.W, 1},       {c.W / 3, c.H / 3, c.W - c.W / 3, c.H - c.H / 3},
                                  {c.W / 2, c.H / 2, 0, 0},   {c.W / 4, 0, (c.W + 1) / 2, c.H}};
      for (int k = 0; k < 12; ++k) {
        const int x = std::min(c.W - 1, k * c.W / 12), y = std::min(c.H - 1, k * c.H / 12);
        wins.push_back({x, y, std::min(c.W - x, 5), std::min(c.H - y, 4)});
      }
      for (const Window& win : wins) {
        const Picture part = resize_extent_window(src, c.W, c.H, win, f);
        ASSERT_EQ(part, crop(whole, static_cast<int>(win.x), static_cast<int>(win.y), win.width, win.height))
            << c.w << "x" << c.h << " -> " << c.W << "x" << c.H << (f == NEAREST ? " nearest" : " bilinear")
            << " window " << win.width << "x" << win.height << " at " << win.x << "," << win.y;
      }
    }
  }
}

TEST(ResizeExtentWindow, OutputsLargerThanIntCounts) {
  // A column of 65,536 rows made 2^47 rows tall: nearest sampling takes
  // source row k for the output rows k·2^31 .. (k+1)·2^31 - 1 (the index's
  // product outgrows 64 bits there).
  Picture tall(Mode::L, 1, 65536);
  for (int r = 0; r < 65536; ++r) tall.data[static_cast<size_t>(r)] = static_cast<uint8_t>(r * 7);
  const int64_t H = int64_t{1} << 47, q = int64_t{1} << 31;
  auto row_of = [&](int64_t y) { return samples(resize_extent_window(tall, 1, H, {0, y, 1, 1}, NEAREST))[0]; };
  EXPECT_EQ(row_of(0), 0);
  EXPECT_EQ(row_of(40000 * q - 1), (39999 * 7) % 256);
  EXPECT_EQ(row_of(40000 * q), (40000 * 7) % 256);
  EXPECT_EQ(row_of(H - 1), (65535 * 7) % 256);

  // A 1 x 4 column of 0, 100, 200, 250 made 2^40 rows tall and 3 wide.
  Picture col(Mode::L, 1, 4);
  col.data = {0, 100, 200, 250};
  const int64_t T = int64_t{1} << 40, t = int64_t{1} << 38;
  const Picture a = resize_extent_window(col, 3, T, {0, t - 2, 3, 4}, NEAREST);
  EXPECT_EQ(samples(a), (std::vector<int>{0, 0, 0, 0, 0, 0, 100, 100, 100, 100, 100, 100}));
  // Bilinear: the border rows repeat the border pixels, and half way between
  // the centres of rows 1 and 2 lies their mean.
  EXPECT_EQ(samples(resize_extent_window(col, 1, T, {0, 0, 1, 1}, BILINEAR)), (std::vector<int>{0}));
  EXPECT_EQ(samples(resize_extent_window(col, 1, T, {0, T - 1, 1, 1}, BILINEAR)), (std::vector<int>{250}));
  EXPECT_EQ(samples(resize_extent_window(col, 1, T, {0, T / 2, 1, 1}, BILINEAR)), (std::vector<int>{150}));
}

TEST(ResizeExtentWindow, WindowsOutsideTheOutputAndBadSizesFail) {
  const Picture p = scrambled(Mode::RGBA, 4, 4);
  const Window bad[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {9, 0, 2, 2}, {0, 9, 2, 2}, {0, 0, 11, 1}, {0, 0, 2, -1}};
  for (const Window& w : bad)
    for (Filter f : {NEAREST, BILINEAR}) EXPECT_THROW(resize_extent_window(p, 10, 10, w, f), tools::ValueError);
  EXPECT_THROW(resize_extent_window(p, 0, 10, {0, 0, 0, 0}, NEAREST), tools::ValueError);
  EXPECT_THROW(resize_extent_window(p, (int64_t{1} << 48) + 1, 10, {0, 0, 1, 1}, BILINEAR), tools::ValueError);
  EXPECT_THROW(resize_extent_window(Picture(Mode::L, 0, 3), 2, 2, {0, 0, 1, 1}, NEAREST), tools::ValueError);
}

TEST(Convert, ModeTable) {
  struct { Mode from; std::vector<uint8_t> in; Mode to; std::vector<uint8_t> out; } cases[] = {
      {Mode::RGB, {255, 0, 0}, Mode::L, {76}},
      {Mode::RGB, {0, 255, 0}, Mode::L, {149}},
      {Mode::RGB, {0, 0, 255}, Mode::L, {29}},
      {Mode::RGB, {255, 255, 255}, Mode::L, {255}},
      {Mode::RGB, {1, 1, 1}, Mode::L, {1}},
      {Mode::RGBA, {255, 0, 0, 7}, Mode::L, {76}},
      {Mode::RGBA, {255, 0, 0, 7}, Mode::LA, {76, 7}},
      {Mode::RGBA, {1, 2, 3, 4}, Mode::RGB, {1, 2, 3}},
      {Mode::RGB, {1, 2, 3}, Mode::RGBA, {1, 2, 3, 255}},
      {Mode::L, {9}, Mode::RGBA, {9, 9, 9, 255}},
      {Mode::LA, {9, 40}, Mode::RGBA, {9, 9, 9, 40}},
      {Mode::LA, {9, 40}, Mode::L, {9}},
      {Mode::L, {9}, Mode::LA, {9, 255}},
      {Mode::CMYK, {100, 0, 0, 200}, Mode::RGB, {0, 55, 55}},
      {Mode::CMYK, {0, 0, 0, 0}, Mode::RGBA, {255, 255, 255, 255}},
      {Mode::RGB, {10, 20, 30}, Mode::CMYK, {245, 235, 225, 0}},
  };
  for (auto& c : cases) {
    Picture p(c.from, 1, 1);
    p.data = c.in;
    Picture q = convert(p, c.to);
    EXPECT_EQ(q.mode, c.to);
    EXPECT_EQ(q.data, c.out) << mode_name(c.from) << " -> " << mode_name(c.to);
  }
}

TEST(Convert, GreyOfEveryGreyColourIsItself) {
  Picture p(Mode::RGB, 256, 1);
  for (int v = 0; v < 256; ++v) p.data[3 * v] = p.data[3 * v + 1] = p.data[3 * v + 2] = static_cast<uint8_t>(v);
  Picture g = convert(p, Mode::L);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(g.data[static_cast<size_t>(v)], v);
}

TEST(Bands, SplitAndMergeRoundTrip) {
  Picture p(Mode::RGBA, 3, 2);
  for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>(i * 11);
  std::vector<Picture> b;
  for (int k = 0; k < 4; ++k) b.push_back(band(p, k));
  EXPECT_EQ(b[2].data[1], p.data[6]);
  EXPECT_EQ(merge(Mode::RGBA, b), p);
  EXPECT_THROW(band(p, 4), tools::ValueError);
  EXPECT_THROW(merge(Mode::RGB, b), tools::ValueError);
  b[1] = Picture(Mode::L, 2, 2);
  EXPECT_THROW(merge(Mode::RGBA, b), tools::ValueError);
}

TEST(Paste, MaskWeightsEveryBandAndClipsAtTheEdges) {
  Picture canvas = filled(Mode::RGBA, 3, 2, {255, 255, 255, 255});
  Picture src(Mode::RGB, 2, 2);  // black; converted to RGBA (alpha 255) first
  Picture mask(Mode::L, 2, 2);
  mask.data = {0, 128, 255, 51};
  paste(canvas, src, 1, 0, &mask);
  // (0·m + 255·(255 - m) + 127) div 255
  EXPECT_EQ(std::vector<int>(canvas.px(0, 0), canvas.px(0, 0) + 4), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(std::vector<int>(canvas.px(1, 0), canvas.px(1, 0) + 4), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(std::vector<int>(canvas.px(2, 0), canvas.px(2, 0) + 4), (std::vector<int>{127, 127, 127, 255}));
  EXPECT_EQ(std::vector<int>(canvas.px(1, 1), canvas.px(1, 1) + 4), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(std::vector<int>(canvas.px(2, 1), canvas.px(2, 1) + 4), (std::vector<int>{204, 204, 204, 255}));

  Picture g = filled(Mode::L, 2, 2, {7});
  Picture one = filled(Mode::L, 3, 3, {1});
  paste(g, one, -2, 1);  // only the source's right column, into g's bottom-left pixel
  EXPECT_EQ(samples(g), (std::vector<int>{7, 7, 1, 7}));
  EXPECT_THROW(paste(canvas, src, 0, 0, &one), tools::ValueError);  // mask of another size
}
