// Module shapes (shrinking, bevelling), rounding of the tiled code and
// anti-aliasing, on the exact window mean of the imaging layer.
#include <algorithm>
#include <cstdlib>

#include "coderender/coderender.h"
#include "imaging/filters.h"

namespace coderender {

namespace {

// On a mask of zeros and ones this is the count of pixels still set, the figure held against the
// minimum module area.
long sum_of(const Matrix<uint8_t>& m) {
  long s = 0;
  for (uint8_t v : m.data()) s += v;
  return s;
}

// The mask with a frame of j pixels cleared on every side.
Matrix<uint8_t> framed(const Matrix<uint8_t>& mask, int j) {
  const int m = mask.rows();
  Matrix<uint8_t> c(m, mask.cols(), 0);
  // Once 2 * j reaches the edge length nothing is copied and the result is all zero.
  for (int r = j; r < m - j; ++r)
    for (int k = j; k < mask.cols() - j; ++k) c(r, k) = mask(r, k);
  return c;
}

// Whole-array steps, written so that the compiler vectorises them.
#if defined(__clang__)
#define GLY_VECTOR_LOOP  // clang has no per-function optimisation level
#else
#define GLY_VECTOR_LOOP __attribute__((optimize("O3")))
#endif

// Halves the sum rounding down, so 0 and 85 give 42. The sum is formed in unsigned, where it
// cannot wrap, and __restrict requires that the two buffers do not overlap.
GLY_VECTOR_LOOP void mean_with(uint8_t* __restrict pic, const uint8_t* __restrict f, size_t len) {
  for (size_t i = 0; i < len; ++i)
    pic[i] = static_cast<uint8_t>((static_cast<unsigned>(f[i]) + static_cast<unsigned>(pic[i])) >> 1);
}

GLY_VECTOR_LOOP void threshold(uint8_t* __restrict v, size_t len, uint8_t t) {
  for (size_t i = 0; i < len; ++i) v[i] = v[i] >= t ? 255 : 0;
}

}  // namespace

// Returns the mask and the inset really applied, which can be less than asked for. For m = 12 a
// full mask holds 144 pixels, then 100, 64 and 36 with frames of 1, 2 and 3; if A lay between 37
// and 64, a request for 3 would yield 2.
std::pair<Matrix<uint8_t>, int> CodeRenderer::shrink_modules(std::optional<Matrix<uint8_t>> moduleMask,
                                                             std::optional<int> shrinkPx) {
  const int m = moduleSizePixels;
  const long A = static_cast<long>(m) * m * RenderDocument::MINMODULEPERCENT / 100;
  const int px = shrinkPx.value_or(shrinkMod);
  Matrix<uint8_t> mask = moduleMask ? std::move(*moduleMask) : Matrix<uint8_t>(m, m, 1);
  // A negative shrink (a project file may hold one) would index outside the
  // mask: it shrinks nothing, like 0.
  if (px <= 0 || m < 4) return {std::move(mask), 0};
  for (int j = 1; j <= px; ++j) {
    // Each try frames the original mask, so j is the total inset and not a further step.
    if (sum_of(framed(mask, j)) < A) {
      const int k = j - 1;
      if (k > 0) return {framed(mask, k), k};
      return {std::move(mask), 0};
    }
  }
  return {framed(mask, px), px};
}

// Takes the 3 x 3 mean with zeros outside the mask and keeps pixels whose scaled mean reaches 1.
// At a factor of 1.7 at least 6 of the 9 pixels must be set (6 * 1.7 / 9 = 1.13, but 5 give 0.94),
// so a full square loses just its four corners (4 set) in the first pass.
Matrix<uint8_t> CodeRenderer::box_filter(const Matrix<uint8_t>& npArr, double factor) {
  std::vector<double> d(npArr.data().size());
  for (size_t i = 0; i < d.size(); ++i) d[i] = npArr.data()[i] * factor;
  imaging::window_mean(d, npArr.rows(), npArr.cols(), 1, 3, 3, imaging::EdgeMode::Constant, 0.0);
  Matrix<uint8_t> out(npArr.rows(), npArr.cols());
  for (size_t i = 0; i < d.size(); ++i) out.data()[i] = d[i] >= 1.0 ? 1 : 0;
  return out;
}

// Repeats box_filter() while the area stays at or above A, and returns the last mask that did
// together with the number of passes behind it.
std::pair<Matrix<uint8_t>, int> CodeRenderer::bevel_modules(std::optional<Matrix<uint8_t>> moduleMask,
                                                            std::optional<int> amount) {
  const int m = moduleSizePixels;
  const long A = static_cast<long>(m) * m * RenderDocument::MINMODULEPERCENT / 100;
  const int n = amount.value_or(bevelMod);
  Matrix<uint8_t> mask = moduleMask ? std::move(*moduleMask) : Matrix<uint8_t>(m, m, 1);
  if (n == 0 || m < 4 || sum_of(mask) < A) return {std::move(mask), 0};
  Matrix<uint8_t> current = std::move(mask);
  for (int i = 0; i < n; ++i) {
    Matrix<uint8_t> next = box_filter(current, 1.7);
    if (sum_of(next) < A) return {std::move(current), i};
    current = std::move(next);
  }
  // A negative amount makes no pass and reports itself.
  return {std::move(current), n};
}

// One pass of blur and cut: the window mean, then 255 where it reaches the threshold and 0
// elsewhere. Pixels outside the picture count as 255. The second parameter is unused.
Picture CodeRenderer::round_filter(const Picture& npArr, std::optional<int>, std::optional<int> filterSize,
                                   int threshold) {
  int fs = filterSize.value_or(roundAllFSize);
  const int m = moduleSizePixels;
  // Floor division, as the cap is written for whole numbers of either sign.
  auto fdiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  // For m = 12 a size of 16 stays, while 17 and above become 15.
  if (fdiv(fs - 3, 2) > m / 2) fs = m + 3;
  Picture out = npArr;
  imaging::window_mean(out.data, out.height, out.width, out.bands(), fs, fs, imaging::EdgeMode::Constant, 255);
  // Thresholds outside 1 to 255 are settled here, because the cast to uint8_t below would wrap
  // them: 256 would turn into 0.
  if (threshold <= 0) {
    std::fill(out.data.begin(), out.data.end(), uint8_t{255});
  } else if (threshold > 255) {
    std::fill(out.data.begin(), out.data.end(), uint8_t{0});
  } else {
    // The qualified name is needed, since the parameter hides the function of the same name.
    coderender::threshold(out.data.data(), out.data.size(), static_cast<uint8_t>(threshold));
  }
  return out;
}

// The sign of the amount picks the effect. Positive passes cut at 110, which favours light, and
// leave the border alone; negative ones cut at 150, which favours dark, and run over the whole
// picture. A mean of 120 turns light in the first case and dark in the second.
Picture CodeRenderer::round_modules(std::optional<Picture> npIm, std::optional<int> amount,
                                    std::optional<int> filterSize) {
  const int m = moduleSizePixels;
  // One pixel of the border belongs to the inner region: a border of 2 with m = 12 gives 23, so a
  // 300-pixel picture is filtered from 23 to 276. Without a border this is -1 and the positive
  // branch returns the picture unchanged.
  const int off = borderOffsetModules * m - 1;
  int n = amount.value_or(bevelAll);
  Picture pic = npIm ? std::move(*npIm) : Picture(imaging::Mode::L, 2 * m, m, 1);
  if (m < 4) return pic;
  n = std::clamp(n, -m, m);
  if (n > 0) {
    const int r0 = off, r1 = pic.height - off, c0 = off, c1 = pic.width - off;
    if (r0 < 0 || r1 <= r0 || c1 <= c0) return pic;  // no inner region
    const int bands = pic.bands();
    Picture inner(pic.mode, c1 - c0, r1 - r0);
    for (int y = r0; y < r1; ++y)
      std::copy(pic.px(c0, y), pic.px(c1, y), inner.px(0, y - r0));
    for (int k = 0; k < n; ++k) inner = round_filter(inner, std::nullopt, filterSize, 110);
    for (int y = r0; y < r1; ++y) std::copy(inner.px(0, y - r0), inner.px(0, y - r0) + (c1 - c0) * bands, pic.px(c0, y));
  } else {
    for (int k = 0; k < -n; ++k) pic = round_filter(pic, std::nullopt, filterSize, 150);
  }
  return pic;
}

// Each pass mixes the picture half and half with its own 3 x 3 blur; the sign of antiAlias does
// not matter. At a straight edge between 0 and 255 the first pass gives 42 and 212.
Picture CodeRenderer::anti_alias(Picture npIm) {
  const int n = std::abs(antiAlias);
  for (int k = 0; k < n; ++k) {
    std::vector<uint8_t> F = npIm.data;
    imaging::window_mean(F, npIm.height, npIm.width, npIm.bands(), 3, 3, imaging::EdgeMode::Reflect);
    mean_with(npIm.data.data(), F.data(), F.size());
  }
  return npIm;
}

// Maps the largest value to 0 and zero to 255, so the scale is inverted. Negative input is first
// shifted up to start at 0, in the caller's matrix too: -1, 0, 3 become 0, 1, 4 and then 255, 191,
// 0.
Matrix<uint8_t> CodeRenderer::normalize_range(Matrix<double>& Q) {
  Matrix<uint8_t> out(Q.rows(), Q.cols());
  if (Q.data().empty()) return out;
  const double lo = *std::min_element(Q.data().begin(), Q.data().end());
  if (lo < 0)
    for (double& v : Q.data()) v -= lo;
  double M = *std::max_element(Q.data().begin(), Q.data().end());
  // A matrix of zeros would otherwise divide by zero; it comes out as 255 throughout.
  if (M == 0) M = 1;
  for (size_t i = 0; i < out.data().size(); ++i)
    out.data()[i] = static_cast<uint8_t>(255 - 255 * Q.data()[i] / M);
  return out;
}

}  // namespace coderender
