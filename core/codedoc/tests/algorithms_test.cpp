#include "codedoc/algorithms.h"

#include <gtest/gtest.h>

#include <array>

#include "tools/errors.h"

namespace {

using namespace codedoc;

Matrix<int> numbered(int n) {
  Matrix<int> m(n, n);
  for (int i = 0; i < n * n; ++i) m.data()[i] = i;
  return m;
}

TEST(RotateMatrix, QuarterTurnsAndTheirInverses) {
  Matrix<int> q = numbered(3);  // 0 1 2 / 3 4 5 / 6 7 8
  Matrix<int> ccw = rotate_matrix(q, 1);
  EXPECT_EQ(ccw.data(), (std::vector<int>{2, 5, 8, 1, 4, 7, 0, 3, 6}));  // top row becomes the left column upwards
  Matrix<int> cw = rotate_matrix(q, -1);
  EXPECT_EQ(cw.data(), (std::vector<int>{6, 3, 0, 7, 4, 1, 8, 5, 2}));
  EXPECT_EQ(rotate_matrix(ccw, -1), q);
  EXPECT_EQ(rotate_matrix(q, 2), rotate_matrix(q, -2));
  EXPECT_EQ(rotate_matrix(q, 2).data(), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(rotate_matrix(q, 0), q);
  EXPECT_THROW(rotate_matrix(Matrix<int>(2, 3), 1), std::invalid_argument);
}

TEST(MatrixOps, MismatchAndDefects) {
  // code, image -> mismatch, defect
  const int cases[][4] = {{1, -1, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 0}, {0, -1, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 1}};
  Matrix<uint8_t> code(1, 6);
  Matrix<int8_t> image(1, 6);
  for (int i = 0; i < 6; ++i) code(0, i) = cases[i][0], image(0, i) = cases[i][1];
  auto mm = mismatch_matrix(code, image);
  auto dm = defect_matrix(code, image);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(mm(0, i), cases[i][2]) << i;
    EXPECT_EQ(dm(0, i), cases[i][3]) << i;
  }
}

TEST(PatternPoints, TableAndLargeVersions) {
  EXPECT_EQ(max_pattern_points(1), 1530);
  EXPECT_EQ(max_pattern_points(5), 2849);
  EXPECT_EQ(max_pattern_points(20), 15845);
  // Version 20 scaled by module area: 101^2 / 97^2 and 177^2 / 97^2.
  EXPECT_EQ(max_pattern_points(21), 17179);
  EXPECT_EQ(max_pattern_points(40), 52759);
  for (int v = 21; v <= 40; ++v) EXPECT_GT(max_pattern_points(v), max_pattern_points(v - 1));
  EXPECT_THROW(max_pattern_points(41), tools::ValueError);
  EXPECT_EQ(filler_alphabet().size(), 930u);
  EXPECT_EQ(filler_alphabet().substr(60, 4), "YZ01");
}

PatternTrial t(int pattern, int reserve, int points) {
  PatternTrial p;
  p.pattern = pattern, p.ecReserve = reserve, p.points = points;
  return p;
}

TEST(PatternChoice, FewestPointsAlwaysCompetesOthersOnlyWithinTheLimit) {
  // The fewest-points code is above the limit and still wins on reserve.
  EXPECT_EQ(choose_pattern_trial({t(0, 1, 3000), t(1, 5, 2000), t(2, 0, 1900)}, 1000), 2);
  EXPECT_EQ(choose_pattern_trial({t(0, 1, 900), t(1, 5, 2000), t(2, 0, 800)}, 1000), 0);
  EXPECT_EQ(choose_pattern_trial({t(0, 4, 900), t(1, 5, 1000), t(2, 0, 800)}, 1000), 1);  // at the limit competes
  // Equal reserves: fewer points; equal points too: the earlier trial.
  EXPECT_EQ(choose_pattern_trial({t(0, 3, 950), t(1, 3, 900), t(2, 3, 900), t(3, 1, 100)}, 1000), 1);
  EXPECT_EQ(choose_pattern_trial({}, 1000), -1);
}

TEST(Reading, ThresholdInsetAndGrey) {
  EXPECT_EQ(biased_threshold(153, 0), 153);
  EXPECT_EQ(biased_threshold(153, -30), 107);
  EXPECT_EQ(biased_threshold(153, 30), 198);
  EXPECT_EQ(biased_threshold(153, 10), 168);
  EXPECT_EQ(center_inset(12, 8), 2);
  EXPECT_EQ(center_inset(20, 8), 3);
  EXPECT_EQ(center_inset(4, 8), 1);
  EXPECT_EQ(center_inset(3, 8), 0);
  EXPECT_EQ(center_inset(12, 0), 0);   // no inset instead of a division by zero
  EXPECT_EQ(center_inset(12, 1), 5);   // 12 would leave nothing: clamped to keep 2 x 2
  EXPECT_EQ(center_inset(13, 1), 6);   // keeps 1 x 1
  EXPECT_EQ(center_inset(1, 1), 0);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(grey_of(v, v, v), v);
  EXPECT_EQ(grey_of(255, 0, 0), 76);
  EXPECT_EQ(grey_of(0, 0, 255), 28);
}

// A picture of the matrix as the renderer draws it: turned a quarter turn
// counter-clockwise, each module one flat square.
imaging::Picture draw(const Matrix<int>& doc, int s, int b, uint8_t dark = 0, uint8_t light = 255) {
  Matrix<int> pic = rotate_matrix(doc, 1);
  const int n = doc.rows(), E = (n + 2 * b) * s;
  imaging::Picture p(imaging::Mode::RGB, E, E, 255);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
          uint8_t* q = p.px((b + j) * s + x, (b + i) * s + y);
          q[0] = q[1] = q[2] = pic(i, j) ? dark : light;
        }
  return p;
}

TEST(Reading, RenderedMatrixReadsBackInDocumentOrientation) {
  Matrix<int> doc(5, 5, 0);
  doc(0, 4) = doc(1, 1) = doc(3, 0) = 1;
  ReadSettings rs;
  rs.moduleSize = 6, rs.border = 2;
  Matrix<int8_t> got = q_from_image(draw(doc, 6, 2), rs);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(got.data()[i], doc.data()[i] ? 1 : -1) << i;
  rs.moduleSize = 5;  // 54 pixels are no whole number of 5-pixel modules
  EXPECT_THROW(q_from_image(draw(doc, 6, 2), rs), tools::ValueError);
}

TEST(Reading, UndecidedBandEdgesAndZeroShrinkFactor) {
  ReadSettings rs;  // 12 px, factor 8: the 8 x 8 centre
  rs.border = 0;
  const uint8_t means[] = {99, 100, 205, 206};
  const int want[] = {1, 0, 0, -1};
  for (int k = 0; k < 4; ++k) {
    imaging::Picture p(imaging::Mode::RGB, 12, 12, means[k]);
    EXPECT_EQ(q_from_image(p, rs)(0, 0), want[k]) << int(means[k]);
  }
  // The outer ring is dark; only a factor of 0 lets it into the sample.
  imaging::Picture p(imaging::Mode::RGB, 12, 12, 255);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (x < 2 || y < 2 || x > 9 || y > 9) p.px(x, y)[0] = p.px(x, y)[1] = p.px(x, y)[2] = 0;
  EXPECT_EQ(q_from_image(p, rs)(0, 0), -1);
  rs.centerShrinkFactor = 0;
  EXPECT_EQ(q_from_image(p, rs)(0, 0), 0);  // the whole module: mean 113, undecided
}

// Neighbouring pixels that differ in one band only each count with their own
// grey: grey 100 alone is undecided, with every second pixel a little darker
// the module reads dark.
TEST(Reading, PixelsDifferingInOneBandEachCount) {
  ReadSettings rs;  // 12 px, factor 8: the 8 x 8 centre
  rs.border = 0;
  const std::array<uint8_t, 3> darker[] = {{96, 100, 100}, {100, 98, 100}, {100, 100, 91}};
  for (const auto& d : darker) {
    ASSERT_LT(grey_of(d[0], d[1], d[2]), 100);
    for (bool columns : {true, false}) {  // every second column, or every second row
      imaging::Picture p(imaging::Mode::RGB, 12, 12, 100);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
          if ((columns ? x : y) % 2) std::copy(d.begin(), d.end(), p.px(x, y));
      EXPECT_EQ(q_from_image(p, rs)(0, 0), 1) << int(d[0]) << "," << int(d[1]) << "," << int(d[2]) << " " << columns;
    }
  }
}

TEST(Reading, BlendModeReadsOverTheGroundAndForcedModules) {
  ReadSettings rs;
  rs.moduleSize = 4, rs.border = 1;
  imaging::Picture clear(imaging::Mode::RGBA, 4 * 5, 4 * 5, 0);  // 3 x 3 modules, all transparent
  ReadOptions o;
  o.blend = true;
  o.blendFn = [](imaging::Picture& canvas, const imaging::Picture& ga) {
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        const uint8_t* s = ga.px(x, y);
        uint8_t& d = canvas.px(x, y)[0];
        d = static_cast<uint8_t>((s[0] * s[1] + d * (255 - s[1])) / 255);
      }
  };
  Matrix<int> white(3, 3, 0), black(3, 3, 0);
  white(0, 2) = 1;  // picture row 0, column 2
  black(2, 2) = 1;
  o.forceQWhite = white;
  o.forceQBlack = black;
  o.bgValue = 0;
  Matrix<int8_t> a = q_from_image(clear, rs, o);
  o.bgValue = 255;
  Matrix<int8_t> b = q_from_image(clear, rs, o);
  // Picture (0, 2) is document (2, 2); picture (2, 2) is document (2, 0).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(a(i, j), (i == 2 && j == 2) ? -1 : 1) << i << j;
      EXPECT_EQ(b(i, j), (i == 2 && j == 0) ? 1 : -1) << i << j;
    }
}

TEST(Alignment, WindowAgainstTheReference) {
  Matrix<int8_t> q(25, 25, 0);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) q(16 + i, 16 + j) = ALIGNMENT_PATTERN()(i, j);
  Matrix<int8_t> P;
  EXPECT_FALSE(alignment_window_damaged(q, 18, &P));
  EXPECT_EQ(P, ALIGNMENT_PATTERN());
  q(18, 17) = 0;  // one undecided cell
  EXPECT_TRUE(alignment_window_damaged(q, 18));
}

}  // namespace
