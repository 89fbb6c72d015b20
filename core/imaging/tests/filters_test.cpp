#include "imaging/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "imaging/autocrop.h"
#include "tools/errors.h"

using namespace imaging;

namespace {
// Reference window mean along one line, sample by sample.
std::vector<long> ref_line(const std::vector<long>& v, int n, EdgeMode e, long cval) {
  const int len = static_cast<int>(v.size());
  std::vector<long> out(v.size());
  for (int i = 0; i < len; ++i) {
    long s = 0;
    for (int p = i - n / 2; p <= i + n - n / 2 - 1; ++p) {
      if (p >= 0 && p < len) s += v[p];
      else if (e == EdgeMode::Constant) s += cval;
      else {
        int q = p;
        while (q < 0 || q >= len) q = q < 0 ? -q - 1 : 2 * len - q - 1;
        s += v[q];
      }
    }
    out[i] = s / n;
  }
  return out;
}
}  // namespace

TEST(WindowMean, OneAxisWindows) {
  // Window reach for odd and even sizes and both edge rules, against a
  // sample-by-sample reference.
  std::vector<long> line = {10, 200, 30, 40, 255, 0, 7};
  for (EdgeMode e : {EdgeMode::Constant, EdgeMode::Reflect})
    for (int n : {2, 3, 4, 5, 9, 16, 33, 40, 300}) {
      auto want = ref_line(line, n, e, 255);
      // Down a column, and along a row (small and large windows take
      // different paths there).
      std::vector<uint8_t> d(line.begin(), line.end());
      window_mean(d, static_cast<int>(d.size()), 1, 1, n, 0, e, 255);
      for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], want[i]) << "n=" << n << " i=" << i;
      std::vector<uint8_t> r(line.begin(), line.end());
      window_mean(r, 1, static_cast<int>(r.size()), 1, 0, n, e, 255);
      for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i], want[i]) << "row n=" << n << " i=" << i;
    }
}

TEST(WindowMean, IntegerDivisionAfterEachAxis) {
  // Columns summing to 8, 8 and 2 around the centre: the row pass stores 2, 2
  // and 0, so the centre becomes 4 / 3 = 1, where one 2-D mean would give
  // 18 / 9 = 2.
  std::vector<uint8_t> d = {2, 3, 0,
                            3, 3, 2,
                            3, 2, 0};
  window_mean(d, 3, 3, 1, 3, 3, EdgeMode::Constant, 0);
  EXPECT_EQ(d[4], 1);
}

TEST(WindowMean, ChannelsStaySeparateAndReflectKeepsUniform) {
  std::vector<uint8_t> d(5 * 4 * 2);
  for (size_t i = 0; i < d.size(); ++i) d[i] = i % 2 ? 200 : 17;
  window_mean(d, 5, 4, 2, 3, 3, EdgeMode::Reflect);
  for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], i % 2 ? 200 : 17);
}

TEST(WindowMean, RealSamples) {
  std::vector<double> d = {0, 1.7, 1.7};
  window_mean(d, 1, 3, 1, 0, 3, EdgeMode::Constant, 0.0);
  EXPECT_DOUBLE_EQ(d[0], 1.7 / 3);
  EXPECT_DOUBLE_EQ(d[1], 3.4 / 3);
}

TEST(Dilation, CrossGrowsCityBlockDistance) {
  Matrix<uint8_t> m(7, 7, 0);
  m(3, 3) = 5;
  auto d = binary_dilation_cross(m, 2);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(d(r, c), std::abs(r - 3) + std::abs(c - 3) <= 2 ? 1 : 0);
  // At the edge nothing wraps; zero iterations only normalise to 0/1.
  Matrix<uint8_t> e(2, 3, 0);
  e(0, 0) = 9;
  auto z = binary_dilation_cross(e, 0);
  EXPECT_EQ(z(0, 0), 1);
  auto one = binary_dilation_cross(e, 1);
  EXPECT_EQ(one.data(), (std::vector<uint8_t>{1, 1, 0, 1, 0, 0}));
}

namespace {
// The dilation as defined: one cross step after the other.
Matrix<uint8_t> dilate_step_by_step(const Matrix<uint8_t>& m, int n) {
  const int R = m.rows(), C = m.cols();
  Matrix<uint8_t> cur(R, C, 0);
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) cur(r, c) = m(r, c) ? 1 : 0;
  for (int it = 0; it < n; ++it) {
    Matrix<uint8_t> next = cur;
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c)
        if (!cur(r, c))
          next(r, c) = (r > 0 && cur(r - 1, c)) || (r + 1 < R && cur(r + 1, c)) || (c > 0 && cur(r, c - 1)) ||
                       (c + 1 < C && cur(r, c + 1));
    cur = std::move(next);
  }
  return cur;
}
}  // namespace

TEST(Dilation, ManyIterationsAreTheStepsRepeated) {
  // Sparse, dense and empty masks, odd shapes, counts up to past the array's
  // extent (where everything reachable is true).
  uint32_t seed = 12345;
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (auto [rows, cols, per_mille] : {std::tuple{1, 1, 500}, {1, 17, 100}, {23, 1, 100}, {9, 31, 30},
                                        {40, 40, 5}, {33, 20, 600}, {12, 12, 0}}) {
    Matrix<uint8_t> m(rows, cols, 0);
    for (auto& v : m.data()) v = static_cast<int>(rnd() % 1000) < per_mille ? static_cast<uint8_t>(1 + rnd() % 200) : 0;
    for (int n : {0, 1, 2, 3, 7, rows + cols - 2, rows + cols + 5, 1000000})
      EXPECT_EQ(binary_dilation_cross(m, n).data(), dilate_step_by_step(m, std::min(n, rows + cols)).data())
          << rows << "x" << cols << " fill " << per_mille << " n " << n;
  }
}

TEST(Labels, FourConnectedInRasterOrder) {
  // Diagonal neighbours are separate regions.
  Matrix<uint8_t> m(3, 4, 0);
  const char* rows[] = {"1101", "0010", "1011"};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = rows[r][c] == '1';
  int n = 0;
  auto l = label_regions(m, &n);
  EXPECT_EQ(n, 4);
  std::vector<int32_t> want = {1, 1, 0, 2, 0, 0, 3, 0, 4, 0, 3, 3};
  EXPECT_EQ(l.data(), want);
}

TEST(AutoCrop, OpaqueBackgroundFromCorners) {
  Picture p(Mode::RGB, 10, 8, 255);
  for (int y = 2; y < 5; ++y)
    for (int x = 3; x < 7; ++x) p.px(x, y)[0] = 0, p.px(x, y)[1] = 0, p.px(x, y)[2] = 0;
  p.px(9, 7)[0] = 10;  // one odd corner: the other three still agree
  auto r = crop_to_content(p);
  ASSERT_TRUE(r.picture);
  ASSERT_TRUE(r.background);
  EXPECT_EQ(*r.background, (std::array<uint8_t, 3>{255, 255, 255}));
  // The odd corner is content too, so the box reaches it.
  EXPECT_EQ(r.picture->width, 7);
  EXPECT_EQ(r.picture->height, 6);
  EXPECT_EQ(r.picture->mode, Mode::RGBA);
  EXPECT_EQ(r.picture->px(0, 0)[0], 0);
  EXPECT_EQ(r.picture->px(0, 0)[3], 255);
}

TEST(AutoCrop, TransparentBorderAndEmptyPictures) {
  Picture p(Mode::RGBA, 6, 6, 0);
  p.px(2, 3)[3] = 40;
  auto r = crop_to_content(p);
  ASSERT_TRUE(r.picture);
  EXPECT_FALSE(r.background);
  EXPECT_EQ(r.picture->width, 1);
  EXPECT_EQ(r.picture->height, 1);
  EXPECT_EQ(r.picture->px(0, 0)[3], 40);
  // Nothing but background: no picture.
  EXPECT_FALSE(crop_to_content(Picture(Mode::L, 5, 5, 200)).picture);
  EXPECT_FALSE(crop_to_content(Picture(Mode::RGBA, 5, 5, 0)).picture);
  EXPECT_FALSE(crop_to_content(Picture(Mode::RGB, 0, 0)).picture);
}

TEST(AutoCrop, CmykPicturesAreCroppedAsTheirRgbaConversion) {
  // White paper (no ink) around one cyan pixel: the paper is the background.
  Picture p(Mode::CMYK, 4, 3, 0);
  uint8_t* c = p.px(2, 1);
  c[0] = 255;
  auto r = crop_to_content(p);
  ASSERT_TRUE(r.picture);
  ASSERT_TRUE(r.background);
  EXPECT_EQ(*r.background, (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(r.picture->width, 1);
  EXPECT_EQ(r.picture->height, 1);
  EXPECT_EQ(std::vector<uint8_t>(r.picture->data.begin(), r.picture->data.end()),
            (std::vector<uint8_t>{0, 255, 255, 255}));
}
