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

void window_mean(std::vector<uint8_t>& data, int rows, int cols, int chans, int size0, int size1,
                 EdgeMode edge, uint8_t cval) {
  window_mean_impl<uint8_t, long>(data, rows, cols, chans, size0, size1, edge, cval,
                                  [](long s, int n) { return static_cast<uint8_t>(s / n); });
}

void window_mean(std::vector<double>& data, int rows, int cols, int chans, int size0, int size1,
                 EdgeMode edge, double cval) {
  window_mean_impl<double, double>(data, rows, cols, chans, size0, size1, edge, cval,
                                   [](double s, int n) { return s / n; });
}

Matrix<uint8_t> binary_dilation_cross(const Matrix<uint8_t>& mask, int iterations) {
  const int R = mask.rows(), C = mask.cols();
  Matrix<uint8_t> cur(R, C);
  for (size_t i = 0; i < cur.data().size(); ++i) cur.data()[i] = mask.data()[i] ? 1 : 0;
  Matrix<uint8_t> next(R, C);
  for (int it = 0; it < iterations; ++it) {
    for (int r = 0; r < R; ++r) {
      for (int c = 0; c < C; ++c) {
        uint8_t v = cur(r, c);
        if (!v) v = (r > 0 && cur(r - 1, c)) || (r + 1 < R && cur(r + 1, c)) || (c > 0 && cur(r, c - 1)) ||
                    (c + 1 < C && cur(r, c + 1));
        next(r, c) = v;
      }
    }
    std::swap(cur, next);
  }
  return cur;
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
