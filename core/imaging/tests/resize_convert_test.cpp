#include <gtest/gtest.h>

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
