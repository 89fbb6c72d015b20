#include "symbolfast/gf256.h"

#include <gtest/gtest.h>

#include "tools/errors.h"

using namespace symbolfast;

namespace {
std::vector<int> coeffs(const QRPolynomial& p) { return {p.begin(), p.end()}; }

QRPolynomial generator(int n) {
  QRPolynomial g({1}, 0);
  for (int i = 0; i < n; ++i) g = g * QRPolynomial({1, gexp(i)}, 0);
  return g;
}

// Multiplication by shift-and-reduce, independent of the tables.
int slow_mul(int a, int b) {
  int r = 0;
  while (b) {
    if (b & 1) r ^= a;
    b >>= 1;
    a <<= 1;
    if (a & 0x100) a ^= 0x11D;
  }
  return r;
}
}  // namespace

TEST(GF256, Tables) {
  const int first[] = {1, 2, 4, 8, 16, 32, 64, 128, 29, 58, 116, 232};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(EXP_TABLE[i], first[i]);
  EXPECT_EQ(EXP_TABLE[254], 142);
  EXPECT_EQ(EXP_TABLE[255], 1);
  EXPECT_EQ(LOG_TABLE[0], 0);
  EXPECT_EQ(LOG_TABLE[1], 0);
  EXPECT_EQ(LOG_TABLE[2], 1);
  EXPECT_EQ(LOG_TABLE[255], 175);
  for (int i = 0; i < 255; ++i) EXPECT_EQ(LOG_TABLE[EXP_TABLE[i]], i);
  // alpha^i is 2 multiplied i times in the field of 0x11D.
  int a = 1;
  for (int i = 0; i < 255; ++i, a = slow_mul(a, 2)) ASSERT_EQ(EXP_TABLE[i], a) << i;
}

TEST(GF256, ExpAndLog) {
  EXPECT_EQ(gexp(-1), 142);
  EXPECT_EQ(gexp(255), 1);
  EXPECT_EQ(gexp(510), 1);
  EXPECT_EQ(gexp(256), 2);
  EXPECT_EQ(gexp(-255), 1);
  EXPECT_EQ(glog(0), 0);
  EXPECT_EQ(glog(142), 254);
}

TEST(QRPolynomial, Construction) {
  EXPECT_EQ(coeffs(QRPolynomial({0, 0, 5, 1}, 2)), (std::vector<int>{5, 1, 0, 0}));
  EXPECT_EQ(QRPolynomial({0, 0}, 0).size(), 0u);
  EXPECT_EQ(coeffs(QRPolynomial({0, 0}, 3)), (std::vector<int>{0, 0, 0}));
  try {
    QRPolynomial(std::vector<int>{}, 4);
    FAIL();
  } catch (const tools::MyException& e) {
    EXPECT_EQ(e.message(), "0/4");
  }
  // The constructor copies: changing the source afterwards changes nothing.
  std::vector<int> src{3, 4};
  QRPolynomial p(src, 0);
  src[0] = 9;
  EXPECT_EQ(p[0], 3);
}

TEST(QRPolynomial, GeneratorPolynomials) {
  struct Case { int n; std::vector<int> c; };
  const Case cases[] = {
      {0, {1}},
      {7, {1, 127, 122, 154, 164, 11, 68, 117}},
      {10, {1, 216, 194, 159, 111, 199, 94, 95, 113, 157, 193}},
  };
  for (const auto& c : cases) EXPECT_EQ(coeffs(generator(c.n)), c.c) << c.n;
}

TEST(QRPolynomial, ProductIsFieldProduct) {
  QRPolynomial a({7, 0, 200}, 0), b({0, 3, 255}, 1);
  QRPolynomial p = a * b;
  // Schoolbook product with the table-free multiplication.
  std::vector<int> want(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) want[i + j] ^= slow_mul(a[i], b[j]);
  EXPECT_EQ(coeffs(p), want);
  EXPECT_EQ(coeffs(a), (std::vector<int>{7, 0, 200}));  // factors unchanged
  QRPolynomial empty({0}, 0);
  try {
    (void)(empty * empty);
    FAIL();
  } catch (const tools::MyException& e) {
    EXPECT_EQ(e.message(), "0/0");
  }
}

TEST(QRPolynomial, Remainder) {
  const QRPolynomial g10 = generator(10);
  // The worked block: 16 data codewords, 10 correction codewords.
  QRPolynomial data({32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17}, 10);
  EXPECT_EQ(coeffs(data % g10), (std::vector<int>{196, 35, 39, 119, 235, 215, 231, 226, 93, 23}));
  // Leading zero codewords change nothing.
  QRPolynomial padded({0, 0, 32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17}, 10);
  EXPECT_EQ(coeffs(padded % g10), coeffs(data % g10));
  // Shorter than the divisor: itself.
  QRPolynomial short_p({5, 6, 7}, 0);
  EXPECT_EQ(coeffs(short_p % g10), (std::vector<int>{5, 6, 7}));
  // All-zero data: ten zeros, shorter than the generator, back unchanged.
  QRPolynomial zeros({0, 0, 0}, 10);
  EXPECT_EQ(coeffs(zeros % g10), std::vector<int>(10, 0));
  // A multiple of the generator leaves nothing.
  EXPECT_EQ((g10 % g10).size(), 0u);
  EXPECT_EQ(((g10 * QRPolynomial({9, 1}, 0)) % g10).size(), 0u);
}

TEST(QRPolynomial, RemainderSatisfiesDivision) {
  // p = q * g + r for random p: check by recomputing q * g + r.
  const QRPolynomial g = generator(18);
  unsigned seed = 12345;
  for (int round = 0; round < 50; ++round) {
    std::vector<int> num(40);
    for (auto& v : num) v = (seed = seed * 1103515245u + 12345u) >> 24;
    num[0] |= 1;
    QRPolynomial p(num, 18);
    QRPolynomial r = p % g;
    ASSERT_LT(r.size(), g.size());
    // p - r must be divisible by g: (p xor r aligned right) % g is empty.
    std::vector<int> diff(p.begin(), p.end());
    for (size_t i = 0; i < r.size(); ++i) diff[diff.size() - r.size() + i] ^= r[i];
    EXPECT_EQ((QRPolynomial(diff, 0) % g).size(), 0u);
  }
}
