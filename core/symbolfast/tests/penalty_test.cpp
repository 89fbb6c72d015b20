#include "symbolfast/penalty.h"

#include <gtest/gtest.h>

#include <random>

#include "tools/errors.h"

using imaging::Matrix;
using symbolfast::getLostPoint;

namespace {
Matrix<uint8_t> filled(int n, uint8_t v) { return Matrix<uint8_t>(n, n, v); }

Matrix<uint8_t> random_matrix(int n, std::mt19937& rng, int dark_per_mille) {
  Matrix<uint8_t> m(n, n);
  std::uniform_int_distribution<int> d(0, 999);
  for (auto& v : m.data()) v = d(rng) < dark_per_mille;
  return m;
}
}  // namespace

TEST(Penalty, WorkedScores) {
  Matrix<uint8_t> checker(21, 21);
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 21; ++c) checker(r, c) = (r + c) % 2 == 0;
  Matrix<uint8_t> row3(7, 7, 0);
  const uint8_t finder[7] = {1, 0, 1, 1, 1, 0, 1};
  for (int c = 0; c < 7; ++c) row3(3, c) = finder[c];
  Matrix<uint8_t> flanked(9, 9, 0);
  const uint8_t flank[9] = {1, 1, 0, 1, 1, 1, 0, 1, 1};
  for (int c = 0; c < 9; ++c) flanked(4, c) = flank[c];
  EXPECT_EQ(getLostPoint(filled(21, 0)), 3466);
  EXPECT_EQ(getLostPoint(filled(21, 1)), 3466);
  EXPECT_EQ(getLostPoint(checker), 0);
  EXPECT_EQ(getLostPoint(row3), 292);
  // Flanked by dark modules the pattern still scores 40 under rule 3:
  // rule 1 224, rule 2 144, rule 3 40, rule 4 80 (7 dark modules).
  EXPECT_EQ(getLostPoint(flanked), 488);
  EXPECT_EQ(symbolfast::detail::lost_point_scalar(flanked), 488);
  Matrix<uint8_t> flanked_t(9, 9, 0);
  for (int r = 0; r < 9; ++r) flanked_t(r, 4) = flank[r];
  EXPECT_EQ(getLostPoint(flanked), getLostPoint(flanked_t));  // columns count the same
}

TEST(Penalty, DarkShareRounding) {
  struct Case { long dark; int points; };
  const Case cases[] = {{0, 100}, {199, 10}, {202, 10}, {203, 0}, {220, 0}, {221, 0},
                        {242, 0}, {243, 10}, {441, 100}};
  for (const auto& c : cases) EXPECT_EQ(symbolfast::detail::dark_share_points(c.dark, 21), c.points) << c.dark;
  // Through the kernel: a checkerboard with isolated dark modules turned light
  // (four apart) scores nothing under rules 1 to 3, so its score is rule 4 alone.
  for (const auto& c : cases) {
    if (c.dark < 185 || c.dark > 221) continue;
    Matrix<uint8_t> m(21, 21);
    for (int r = 0; r < 21; ++r)
      for (int col = 0; col < 21; ++col) m(r, col) = (r + col) % 2 == 0;
    int flips = static_cast<int>(221 - c.dark);
    for (int r = 0; r < 21 && flips; r += 4)
      for (int col = 0; col < 21 && flips; col += 4, --flips) m(r, col) = 0;
    EXPECT_EQ(getLostPoint(m), c.points) << c.dark;
  }
}

TEST(Penalty, OuterRingIsNeverCentre) {
  Matrix<uint8_t> m = filled(21, 0);
  Matrix<uint8_t> corner = m;
  corner(0, 0) = 1;
  // Rule 1: centre (1,1) loses one equal neighbour (8 -> 7: 6 -> 5 points, -1);
  // rule 2: block (0,0) is no longer uniform (-3); rule 4 unchanged (p = 0).
  EXPECT_EQ(getLostPoint(m) - getLostPoint(corner), 1 + 3);
}

TEST(Penalty, SmallMatrices) {
  EXPECT_EQ(getLostPoint(filled(1, 0)), 100);        // rule 4 only
  EXPECT_EQ(getLostPoint(filled(2, 1)), 3 + 100);    // one block, all dark
  Matrix<uint8_t> two(2, 2, 0);
  two(0, 0) = two(1, 1) = 1;
  EXPECT_EQ(getLostPoint(two), 0);                   // 50 % dark, mixed block
}

TEST(Penalty, PackedKernelMatchesScalarOnRandomMatrices) {
  std::mt19937 rng(7);
  for (int n : {2, 3, 7, 8, 21, 25, 45, 63, 64, 65, 101, 127, 128, 129, 177}) {
    for (int share : {50, 300, 500, 700, 950}) {
      Matrix<uint8_t> m = random_matrix(n, rng, share);
      ASSERT_EQ(getLostPoint(m), symbolfast::detail::lost_point_scalar(m)) << n << " " << share;
    }
  }
}

TEST(Penalty, OtherValuesAndTypes) {
  std::mt19937 rng(11);
  Matrix<uint8_t> m = random_matrix(33, rng, 500);
  // Any non-zero value is dark; equal values are the same colour for rule 1.
  Matrix<uint8_t> twos = m;
  for (auto& v : twos.data()) v *= 2;
  EXPECT_EQ(getLostPoint(twos), getLostPoint(m));
  Matrix<int32_t> wide(33, 33);
  for (size_t i = 0; i < m.data().size(); ++i) wide.data()[i] = m.data()[i];
  EXPECT_EQ(getLostPoint(wide), getLostPoint(m));
  // Rule 1 tells 1 from 2: a dark block of mixed values has fewer equal neighbours.
  Matrix<uint8_t> mixed = filled(5, 1);
  mixed(2, 2) = 2;
  EXPECT_LT(getLostPoint(mixed), getLostPoint(filled(5, 1)));
  EXPECT_EQ(getLostPoint(mixed), symbolfast::detail::lost_point_scalar(mixed));
}

TEST(Penalty, PackKeepsEveryModuleAndRefusesOtherValues) {
  std::mt19937 rng(3);
  for (int n : {1, 7, 8, 9, 21, 37, 64, 65, 177}) {
    Matrix<uint8_t> m = random_matrix(n, rng, 500);
    const symbolfast::BitMatrix b = symbolfast::pack(m);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) ASSERT_EQ(b.get(r, c), m(r, c) == 1) << n << ": " << r << "," << c;
    // Nothing beyond the last column.
    if (n % 64) {
      for (int r = 0; r < n; ++r) EXPECT_EQ(b.row(r)[b.words() - 1] >> (n % 64), 0u) << n;
    }
  }
  for (int c : {0, 13, 36}) {
    Matrix<uint8_t> m = random_matrix(37, rng, 500);
    m(5, c) = 2;
    EXPECT_THROW(symbolfast::pack(m), tools::MyException) << c;
  }
}

TEST(Penalty, RefusesNonSquareAndEmpty) {
  EXPECT_THROW(getLostPoint(Matrix<uint8_t>(3, 4)), tools::MyException);
  EXPECT_THROW(getLostPoint(Matrix<uint8_t>()), tools::MyException);
  EXPECT_THROW(symbolfast::pack(filled(4, 2)), tools::MyException);
}
