#include "imaging/filters.h"

#include <algorithm>

namespace imaging {

namespace {

// Index of the sample that stands in for position p of a line of length len.
inline int reflect_index(long p, int len) {
  const long period = 2L * len;
  long q = p % period;
  if (q < 0) q += period;
  return static_cast<int>(q < len ? q : period - 1 - q);
}

// One pass along a line of `len` samples spaced `step` apart, through a
// scratch buffer of the line's values (so the pass can write in place).
template <class T, class Acc, class Div>
void line_pass(T* base, size_t step, int len, int n, EdgeMode edge, T cval, std::vector<T>& line,
               Div div) {
  line.resize(static_cast<size_t>(len));
  for (int i = 0; i < len; ++i) line[static_cast<size_t>(i)] = base[static_cast<size_t>(i) * step];
  const int back = n / 2;
  auto at = [&](long p) -> Acc {
    if (p >= 0 && p < len) return static_cast<Acc>(line[static_cast<size_t>(p)]);
    if (edge == EdgeMode::Constant) return static_cast<Acc>(cval);
    return static_cast<Acc>(line[static_cast<size_t>(reflect_index(p, len))]);
  };
  // Sum of the first window, then a running sum: add the sample entering at
  // the front, drop the one leaving at the back.
  Acc sum = 0;
  for (long p = -back; p < static_cast<long>(n) - back; ++p) sum += at(p);
  for (int i = 0; i < len; ++i) {
    base[static_cast<size_t>(i) * step] = div(sum, n);
    sum += at(static_cast<long>(i) + n - back);
    sum -= at(static_cast<long>(i) - back);
  }
}

template <class T, class Acc, class Div>
void window_mean_impl(std::vector<T>& data, int rows, int cols, int chans, int size0, int size1,
                      EdgeMode edge, T cval, Div div) {
  if (rows <= 0 || cols <= 0 || chans <= 0) return;
  std::vector<T> line;
  const size_t rowStride = static_cast<size_t>(cols) * chans;
  if (size0 > 1) {
    for (int c = 0; c < cols; ++c)
      for (int k = 0; k < chans; ++k)
        line_pass<T, Acc>(data.data() + static_cast<size_t>(c) * chans + k, rowStride, rows, size0, edge,
                          cval, line, div);
  }
  if (size1 > 1) {
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < chans; ++k)
        line_pass<T, Acc>(data.data() + r * rowStride + k, static_cast<size_t>(chans), cols, size1, edge,
                          cval, line, div);
  }
}

}  // namespace

namespace {

// floor(s / n) for the window sums s of 8-bit samples (0 .. 255 n) as one
// multiplication and shift: with m = ceil(2^24 / n) the product is exact for
// every such s while n < 256 (checked for all of them), and the loops below
// vectorise. Larger windows divide.
struct Quotient {
  explicit Quotient(int n) : n(n), m(static_cast<uint32_t>(((1u << 24) + n - 1) / n)) {}
  uint8_t operator()(int s) const {
    return n < 256 ? static_cast<uint8_t>((static_cast<uint32_t>(s) * m) >> 24) : static_cast<uint8_t>(s / n);
  }
  int n;
  uint32_t m;
};

// The whole-row steps, written so that the compiler vectorises them.
#if defined(__clang__)
#define GLY_VECTOR_LOOP  // clang has no per-function optimisation level
#else
#define GLY_VECTOR_LOOP __attribute__((optimize("O3")))
#endif

GLY_VECTOR_LOOP void add_samples(int* __restrict acc, const uint8_t* __restrict r, size_t len) {
  for (size_t k = 0; k < len; ++k) acc[k] += r[k];
}
GLY_VECTOR_LOOP void slide(int* __restrict acc, const uint8_t* __restrict in, const uint8_t* __restrict gone,
                           size_t len) {
  for (size_t k = 0; k < len; ++k) acc[k] += static_cast<int>(in[k]) - static_cast<int>(gone[k]);
}
GLY_VECTOR_LOOP void divide(const int* __restrict acc, uint8_t* __restrict out, size_t len, const Quotient& q) {
  if (q.n < 256) {
    const uint32_t m = q.m;
    for (size_t k = 0; k < len; ++k) out[k] = static_cast<uint8_t>((static_cast<uint32_t>(acc[k]) * m) >> 24);
  } else {
    for (size_t k = 0; k < len; ++k) out[k] = static_cast<uint8_t>(acc[k] / q.n);
  }
}

// Source index of position p of a line of len samples; -1 for the constant.
inline int source_index(long p, int len, EdgeMode edge) {
  if (p >= 0 && p < len) return static_cast<int>(p);
  return edge == EdgeMode::Constant ? -1 : reflect_index(p, len);
}

// Down the rows: one running sum per column and channel, whole rows at a time.
void rows_pass_u8(std::vector<uint8_t>& data, int rows, int rowLen, int n, EdgeMode edge, uint8_t cval) {
  const Quotient q(n);
  const size_t len = static_cast<size_t>(rowLen);
  const std::vector<uint8_t> constRow(len, cval);
  auto row = [&](long p) {
    const int i = source_index(p, rows, edge);
    return i < 0 ? constRow.data() : data.data() + static_cast<size_t>(i) * len;
  };
  const int back = n / 2;
  std::vector<int> acc(len, 0);
  for (long p = -back; p < n - back; ++p) add_samples(acc.data(), row(p), len);
  std::vector<uint8_t> out(data.size());
  for (int i = 0; i < rows; ++i) {
    divide(acc.data(), out.data() + static_cast<size_t>(i) * len, len, q);
    if (i + 1 == rows) break;
    slide(acc.data(), row(static_cast<long>(i) + n - back), row(static_cast<long>(i) - back), len);
  }
  data.swap(out);
}

// Along each row: the row padded by the edge rule, then for small windows the
// n shifted copies summed (whole-row steps), else a running sum per channel.
void cols_pass_u8(std::vector<uint8_t>& data, int rows, int cols, int chans, int n, EdgeMode edge, uint8_t cval) {
  const Quotient q(n);
  const int back = n / 2;
  const int padded = cols + n - 1;
  std::vector<uint8_t> pad(static_cast<size_t>(padded) * chans);
  std::vector<int> src(static_cast<size_t>(padded));
  for (int j = 0; j < padded; ++j) src[j] = source_index(static_cast<long>(j) - back, cols, edge);
  const size_t rowLen = static_cast<size_t>(cols) * chans;
  std::vector<int> acc(n <= 32 ? rowLen : static_cast<size_t>(chans));
  for (int r = 0; r < rows; ++r) {
    uint8_t* line = data.data() + r * rowLen;
    // The line itself in one copy, the samples beyond its ends by the rule.
    std::copy(line, line + rowLen, pad.data() + static_cast<size_t>(back) * chans);
    for (int j = 0; j < padded; ++j) {
      if (j == back) j = back + cols;
      if (j >= padded) break;
      uint8_t* d = pad.data() + static_cast<size_t>(j) * chans;
      for (int k = 0; k < chans; ++k) d[k] = src[j] < 0 ? cval : line[static_cast<size_t>(src[j]) * chans + k];
    }
    std::fill(acc.begin(), acc.end(), 0);
    if (n <= 32) {
      for (int t = 0; t < n; ++t) add_samples(acc.data(), pad.data() + static_cast<size_t>(t) * chans, rowLen);
      divide(acc.data(), line, rowLen, q);
      continue;
    }
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < chans; ++k) acc[k] += pad[static_cast<size_t>(j) * chans + k];
    const uint8_t* add = pad.data() + static_cast<size_t>(n) * chans;
    const uint8_t* drop = pad.data();
    uint8_t* o = line;
    for (int j = 0; j < cols; ++j) {
      for (int k = 0; k < chans; ++k) o[k] = q(acc[k]);
      if (j + 1 == cols) break;
      for (int k = 0; k < chans; ++k) acc[k] += add[k] - drop[k];
      o += chans, add += chans, drop += chans;
    }
  }
}

}  // namespace

void window_mean(std::vector<uint8_t>& data, int rows, int cols, int chans, int size0, int size1,
                 EdgeMode edge, uint8_t cval) {
  if (rows <= 0 || cols <= 0 || chans <= 0) return;
  if (size0 > 1) rows_pass_u8(data, rows, cols * chans, size0, edge, cval);
  if (size1 > 1) cols_pass_u8(data, rows, cols, chans, size1, edge, cval);
}

void window_mean(std::vector<double>& data, int rows, int cols, int chans, int size0, int size1,
                 EdgeMode edge, double cval) {
  window_mean_impl<double, double>(data, rows, cols, chans, size0, size1, edge, cval,
                                   [](double s, int n) { return s / n; });
}

Matrix<uint8_t> binary_dilation_cross(const Matrix<uint8_t>& mask, int iterations) {
  // n dilations with the cross reach every pixel within city-block distance n
  // of a true pixel (a monotone path between two pixels of the array stays in
  // it). Two raster passes give that distance exactly, so an outline of
  // thousands of pixels costs two passes instead of one pass a pixel.
  const int R = mask.rows(), C = mask.cols();
  Matrix<uint8_t> out(R, C, 0);
  if (R == 0 || C == 0) return out;
  const int64_t far = static_cast<int64_t>(R) + C + 1;
  const int32_t limit = static_cast<int32_t>(std::min<int64_t>(std::max(iterations, 0), far - 1));
  const int32_t none = static_cast<int32_t>(far);
  Matrix<int32_t> d(R, C, none);
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      int32_t v = mask(r, c) ? 0 : none;
      if (v && r > 0) v = std::min(v, d(r - 1, c) + 1);
      if (v && c > 0) v = std::min(v, d(r, c - 1) + 1);
      d(r, c) = v;
    }
  for (int r = R - 1; r >= 0; --r)
    for (int c = C - 1; c >= 0; --c) {
      int32_t v = d(r, c);
      if (v && r + 1 < R) v = std::min(v, d(r + 1, c) + 1);
      if (v && c + 1 < C) v = std::min(v, d(r, c + 1) + 1);
      d(r, c) = v;
      out(r, c) = v <= limit ? 1 : 0;
    }
  return out;
}

Matrix<int32_t> label_regions(const Matrix<uint8_t>& mask, int* count) {
  const int R = mask.rows(), C = mask.cols();
  Matrix<int32_t> lab(R, C, 0);
  int32_t next = 0;
  std::vector<std::pair<int, int>> stack;
  for (int r = 0; r < R; ++r) {
    for (int c = 0; c < C; ++c) {
      if (!mask(r, c) || lab(r, c)) continue;
      lab(r, c) = ++next;
      stack.assign(1, {r, c});
      while (!stack.empty()) {
        auto [y, x] = stack.back();
        stack.pop_back();
        const int ny[4] = {y - 1, y + 1, y, y};
        const int nx[4] = {x, x, x - 1, x + 1};
        for (int k = 0; k < 4; ++k) {
          if (ny[k] < 0 || ny[k] >= R || nx[k] < 0 || nx[k] >= C) continue;
          if (!mask(ny[k], nx[k]) || lab(ny[k], nx[k])) continue;
          lab(ny[k], nx[k]) = next;
          stack.push_back({ny[k], nx[k]});
        }
      }
    }
  }
  if (count) *count = next;
  return lab;
}

}  // namespace imaging
