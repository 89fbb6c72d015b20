#include "symbolfast/penalty.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/errors.h"

namespace symbolfast {

namespace {

void check_square(int rows, int cols) {
  if (rows != cols || rows == 0)
    throw tools::MyException("getLostPoint: module matrix must be square and not empty: " +
                             std::to_string(rows) + "x" + std::to_string(cols));
}


// Bit j of the result is column j + s of the row (0 <= s < 64); columns past
// the row read 0.
inline uint64_t shr(const uint64_t* a, int w, int words, int s) {
  if (s == 0) return a[w];
  uint64_t v = a[w] >> s;
  if (w + 1 < words) v |= a[w + 1] << (64 - s);
  return v;
}

// Bit j of the result is column j - 1 of the row; column -1 reads 0.
inline uint64_t shl1(const uint64_t* a, int w) {
  uint64_t v = a[w] << 1;
  if (w > 0) v |= a[w - 1] >> 63;
  return v;
}

// The bits of word w that stand for columns lo..hi (none when hi < lo).
uint64_t column_mask(int w, int lo, int hi) {
  uint64_t m = 0;
  for (int b = 0; b < 64; ++b) {
    int c = w * 64 + b;
    if (c >= lo && c <= hi) m |= uint64_t{1} << b;
  }
  return m;
}

inline int pc(uint64_t v) { return std::popcount(v); }

}  // namespace

namespace detail {
int32_t dark_share_points(long dark, long n) {
  const long p = ((100 * dark) / n) / n;
  return static_cast<int32_t>(10 * (std::labs(p - 50) / 5));
}
}  // namespace detail

using detail::dark_share_points;

BitMatrix pack(const imaging::Matrix<uint8_t>& m) {
  check_square(m.rows(), m.cols());
  const int n = m.rows();
  BitMatrix b(n);
  for (int r = 0; r < n; ++r) {
    const uint8_t* src = m.row(r);
    uint64_t* dst = b.row(r);
    for (int w = 0; w * 64 < n; ++w) {
      const int end = std::min(64, n - w * 64);
      const uint8_t* s = src + w * 64;
      uint64_t word = 0;
      int k = 0;
      // Eight modules at a time: with every byte 0 or 1, the product gathers
      // byte j into bit 56 + j without carries.
      for (; k + 8 <= end; k += 8) {
        uint64_t x;
        std::memcpy(&x, s + k, 8);
        if (x & ~0x0101010101010101ULL) break;  // the byte loop below names the value
        word |= ((x * 0x0102040810204080ULL) >> 56) << k;
      }
      for (; k < end; ++k) {
        const uint8_t v = s[k];
        if (v > 1) throw tools::MyException("pack: module value is neither 0 nor 1: " + std::to_string(v));
        word |= static_cast<uint64_t>(v) << k;
      }
      dst[w] = word;
    }
  }
  return b;
}

int32_t getLostPoint(const BitMatrix& m) {
  const int n = m.size();
  const int W = m.words();
  if (n == 0) check_square(0, 0);
  // Column masks per word: inner centres, 2 x 2 block starts, window starts, all.
  std::vector<uint64_t> inner(W), block(W), window(W), all(W);
  for (int w = 0; w < W; ++w) {
    inner[w] = column_mask(w, 1, n - 2);
    block[w] = column_mask(w, 0, n - 2);
    window[w] = column_mask(w, 0, n - 7);
    all[w] = column_mask(w, 0, n - 1);
  }

  long rule1 = 0, blocks = 0, finders = 0, dark = 0;

  // Rule 1: the eight equality masks of a row are summed bit-sliced into a 4-bit
  // count per column (b3 b2 b1 b0); 6 and 7 have b2 b1 set, 8 has b3.
  for (int r = 1; r + 1 < n; ++r) {
    const uint64_t* U = m.row(r - 1);
    const uint64_t* C = m.row(r);
    const uint64_t* D = m.row(r + 1);
    for (int w = 0; w < W; ++w) {
      const uint64_t c = C[w];
      const uint64_t e1 = ~(shl1(U, w) ^ c), e2 = ~(U[w] ^ c), e3 = ~(shr(U, w, W, 1) ^ c);
      const uint64_t e4 = ~(shl1(C, w) ^ c), e5 = ~(shr(C, w, W, 1) ^ c);
      const uint64_t e6 = ~(shl1(D, w) ^ c), e7 = ~(D[w] ^ c), e8 = ~(shr(D, w, W, 1) ^ c);
      // Three full adders and a half adder for the ones ...
      const uint64_t s0 = e1 ^ e2 ^ e3, c0 = (e1 & e2) | (e3 & (e1 ^ e2));
      const uint64_t s1 = e4 ^ e5 ^ e6, c1 = (e4 & e5) | (e6 & (e4 ^ e5));
      const uint64_t s2 = e7 ^ e8, c2 = e7 & e8;
      const uint64_t b0 = s0 ^ s1 ^ s2, c3 = (s0 & s1) | (s2 & (s0 ^ s1));
      // ... then the twos (c0 c1 c2 c3) and the fours.
      const uint64_t t0 = c0 ^ c1 ^ c2, k0 = (c0 & c1) | (c2 & (c0 ^ c1));
      const uint64_t b1 = t0 ^ c3, k1 = t0 & c3;
      const uint64_t b2 = k0 ^ k1, b3 = k0 & k1;
      const uint64_t six_seven = b2 & b1 & inner[w];
      rule1 += 4L * pc(six_seven) + pc(six_seven & b0) + 6L * pc(b3 & inner[w]);
    }
  }

  // Rule 2: uniform 2 x 2 blocks.
  for (int r = 0; r + 1 < n; ++r) {
    const uint64_t* A = m.row(r);
    const uint64_t* B = m.row(r + 1);
    for (int w = 0; w < W; ++w) {
      const uint64_t a = A[w], a1 = shr(A, w, W, 1), b = B[w], b1 = shr(B, w, W, 1);
      const uint64_t uniform = (a & a1 & b & b1) | ~(a | a1 | b | b1);
      blocks += pc(uniform & block[w]);
    }
  }

  // Rule 3: dark, light, dark, dark, dark, light, dark in rows, then in columns.
  if (n >= 7) {
    for (int r = 0; r < n; ++r) {
      const uint64_t* A = m.row(r);
      for (int w = 0; w < W; ++w) {
        const uint64_t hit = A[w] & ~shr(A, w, W, 1) & shr(A, w, W, 2) & shr(A, w, W, 3) &
                             shr(A, w, W, 4) & ~shr(A, w, W, 5) & shr(A, w, W, 6);
        finders += pc(hit & window[w]);
      }
    }
    for (int r = 0; r + 6 < n; ++r) {
      for (int w = 0; w < W; ++w) {
        const uint64_t hit = m.row(r)[w] & ~m.row(r + 1)[w] & m.row(r + 2)[w] & m.row(r + 3)[w] &
                             m.row(r + 4)[w] & ~m.row(r + 5)[w] & m.row(r + 6)[w];
        finders += pc(hit & all[w]);
      }
    }
  }

  // Rule 4: dark share.
  for (int r = 0; r < n; ++r)
    for (int w = 0; w < W; ++w) dark += pc(m.row(r)[w] & all[w]);

  return static_cast<int32_t>(rule1 + 3 * blocks + 40 * finders) + dark_share_points(dark, n);
}

int32_t getLostPoint(const imaging::Matrix<uint8_t>& modules) {
  check_square(modules.rows(), modules.cols());
  for (uint8_t v : modules.data())
    if (v > 1) return detail::lost_point_scalar(modules);
  return getLostPoint(pack(modules));
}

namespace detail {

int32_t lost_point_scalar(const imaging::Matrix<uint8_t>& m) {
  check_square(m.rows(), m.cols());
  const int n = m.rows();
  int32_t lost = 0;
  for (int r = 1; r + 1 < n; ++r)
    for (int c = 1; c + 1 < n; ++c) {
      int same = 0;
      const uint8_t v = m(r, c);
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
          if ((dr || dc) && m(r + dr, c + dc) == v) ++same;
      if (same > 5) lost += same - 2;
    }
  for (int r = 0; r + 1 < n; ++r)
    for (int c = 0; c + 1 < n; ++c) {
      int count = (m(r, c) != 0) + (m(r + 1, c) != 0) + (m(r, c + 1) != 0) + (m(r + 1, c + 1) != 0);
      if (count == 0 || count == 4) lost += 3;
    }
  static const bool pattern[7] = {true, false, true, true, true, false, true};
  for (int r = 0; r < n; ++r)
    for (int c = 0; c + 6 < n; ++c) {
      bool hit = true;
      for (int k = 0; k < 7 && hit; ++k) hit = (m(r, c + k) != 0) == pattern[k];
      if (hit) lost += 40;
    }
  for (int c = 0; c < n; ++c)
    for (int r = 0; r + 6 < n; ++r) {
      bool hit = true;
      for (int k = 0; k < 7 && hit; ++k) hit = (m(r + k, c) != 0) == pattern[k];
      if (hit) lost += 40;
    }
  long dark = 0;
  for (uint8_t v : m.data()) dark += v != 0;
  return lost + dark_share_points(dark, n);
}

}  // namespace detail

}  // namespace symbolfast
