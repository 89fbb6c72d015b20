// The mask penalty kernel: scores a square module matrix, lower is better.
//
// The rules (all counted in machine integers):
//  1. every inner module with more than five equal neighbours adds equal - 2;
//  2. every uniform 2 x 2 block adds 3;
//  3. every row or column window reading dark, light, dark, dark, dark, light, dark adds 40;
//  4. 10 points per whole 5 % step of the dark share (rounded down) away from 50 %.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/types.h"

namespace symbolfast {

// A square 0/1 module matrix packed one bit per module: row r holds words()
// 64-bit words, column c in word c / 64 at bit c % 64. Bits past the last
// column are always 0.
class BitMatrix {
 public:
  BitMatrix() = default;
  explicit BitMatrix(int n) : n_(n), w_((n + 63) / 64), bits_(static_cast<size_t>(n) * w_, 0) {}

  int size() const { return n_; }
  int words() const { return w_; }
  uint64_t* row(int r) { return bits_.data() + static_cast<size_t>(r) * w_; }
  const uint64_t* row(int r) const { return bits_.data() + static_cast<size_t>(r) * w_; }
  std::vector<uint64_t>& data() { return bits_; }
  const std::vector<uint64_t>& data() const { return bits_; }
  bool get(int r, int c) const { return (row(r)[c >> 6] >> (c & 63)) & 1u; }
  void set(int r, int c, bool v) {
    uint64_t m = uint64_t{1} << (c & 63);
    if (v) row(r)[c >> 6] |= m; else row(r)[c >> 6] &= ~m;
  }
  bool operator==(const BitMatrix& o) const { return n_ == o.n_ && bits_ == o.bits_; }

 private:
  int n_ = 0;
  int w_ = 0;
  std::vector<uint64_t> bits_;
};

// Packs a square matrix whose values are all 0 or 1. Non-square, empty or other
// values are refused with MyException.
BitMatrix pack(const imaging::Matrix<uint8_t>& m);

// The score of a packed matrix.
int32_t getLostPoint(const BitMatrix& m);

// The score of a square matrix (first index the row). Rule 1 compares values
// for equality, the other rules read non-zero as dark. A non-square or empty
// matrix is refused with MyException.
int32_t getLostPoint(const imaging::Matrix<uint8_t>& modules);

// Any other element type is first converted to 8-bit unsigned values.
template <class T>
int32_t getLostPoint(const imaging::Matrix<T>& modules) {
  imaging::Matrix<uint8_t> m(modules.rows(), modules.cols());
  for (size_t i = 0; i < m.data().size(); ++i) m.data()[i] = static_cast<uint8_t>(modules.data()[i]);
  return getLostPoint(m);
}

namespace detail {
// The module-by-module form of the score, for any 8-bit values.
int32_t lost_point_scalar(const imaging::Matrix<uint8_t>& m);
// Rule 4 for `dark` dark modules in an n x n matrix.
int32_t dark_share_points(long dark, long n);
}  // namespace detail

}  // namespace symbolfast
