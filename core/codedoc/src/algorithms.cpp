/*
 * Turns a picture of a code back into modules, 1 for dark, -1 for light and 0 for undecided, and
 * holds the small calculations around mask patterns. Project settings are first collected into one
 * ReadSettings; the picture reading then works from that record and its options alone, taking its
 * cut-off and sampling area from the two helpers before it. The alignment check compares cells in
 * the same 1/-1/0 coding. Nothing is kept between calls except constant tables built at first use.
 */
#include "codedoc/algorithms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "appconf/appconf.h"
#include "codedoc/worker.h"
#include "tools/errors.h"

namespace codedoc {

// Without a main window, or with one that is no WorkerHost, the cast gives null and the answer is
// false.
bool worker2_running() {
  auto* host = dynamic_cast<WorkerHost*>(appconf::guiMain());
  if (!host) return false;
  BackgroundWorker* w = host->backgroundThread();
  return w && w->worker2running();
}

const Matrix<int8_t>& ALIGNMENT_PATTERN() {
  static const Matrix<int8_t> P = [] {
    Matrix<int8_t> m(5, 5, 1);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) m(i, j) = -1;
    m(2, 2) = 1;
    return m;
  }();
  return P;
}

// c is both row and column of the window's centre, so only patterns on the main diagonal can be
// checked. An undecided cell (0) matches neither colour and counts as damage. P receives the
// window whatever the verdict, but stays untouched when the window leaves the matrix.
bool alignment_window_damaged(const Matrix<int8_t>& Q, int c, Matrix<int8_t>* P) {
  Matrix<int8_t> w(5, 5, 0);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const int r = c - 2 + i, k = c - 2 + j;
      if (r < 0 || k < 0 || r >= Q.rows() || k >= Q.cols())
        throw tools::IndexError("alignment pattern window outside the matrix");
      w(i, j) = Q(r, k);
    }
  const bool damaged = !(w == ALIGNMENT_PATTERN());
  if (P) *P = std::move(w);
  return damaged;
}

int max_pattern_points(int version) {
  static const int table[21] = {0,    1530, 1787, 2079, 2426,  2849,  3318,  3882,  4489,  5056, 5745,
                                6229, 7034, 7765, 8556, 9484, 10767, 11663, 12666, 14198, 15845};
  if (version < 1 || version > 40) throw tools::ValueError("no points limit for version " + std::to_string(version));
  if (version <= 20) return table[version];
  // Penalty points grow with the module count; scale the last tabled value.
  const long long n = 4LL * version + 17, n20 = 4LL * 20 + 17;
  // The added half divisor rounds to nearest. Version 40 has n = 177, so 15845 * 177² / 97² gives
  // 52759. The long long operands keep the product wide.
  return static_cast<int>((table[20] * n * n + n20 * n20 / 2) / (n20 * n20));
}

const std::string& filler_alphabet() {
  static const std::string s = [] {
    const std::string base = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    for (int i = 0; i < 15; ++i) out += base;
    return out;
  }();
  return s;
}

// Returns an index into trials, or -1 when there are none. With limit 2000 and (points, reserve)
// of (1800, 3), (1900, 5) and (2100, 9), the third drops out and index 1 wins on reserve.
int choose_pattern_trial(const std::vector<PatternTrial>& trials, int limit) {
  if (trials.empty()) return -1;
  std::vector<int> order(trials.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return trials[a].points < trials[b].points; });
  // The trial with the fewest points is a candidate even above the limit, so a non-empty list
  // always yields a choice.
  std::vector<int> cand{order[0]};
  for (size_t i = 1; i < order.size(); ++i)
    if (trials[order[i]].points <= limit) cand.push_back(order[i]);
  // Stability matters here: among equal reserves the trial with fewer points stays in front, then
  // the earlier one.
  std::stable_sort(cand.begin(), cand.end(),
                   [&](int a, int b) { return trials[a].ecReserve > trials[b].ecReserve; });
  return cand[0];
}

ReadSettings read_settings() {
  ReadSettings r;
  r.moduleSize = static_cast<int>(appconf::qr().attr("moduleSizePixels").as_int());
  r.border = static_cast<int>(appconf::qr().attr("borderOffsetModules").as_int());
  r.threshold = static_cast<int>(appconf::defaults().attr("threshold").as_int());
  r.fuzzy = static_cast<int>(appconf::defaults().attr("fuzzy").as_int());
  r.biasPercent = appconf::qri().attr("moduleThresholdBiasPercent").as_real();
  r.centerShrinkFactor = appconf::qri().attr("centerShrinkFactor").as_real();
  return r;
}

int biased_threshold(int threshold, double biasPercent) {
  // The cast drops the fraction: 128 with a bias of 10 percent gives 140.8, hence 140.
  return static_cast<int>(threshold * (100.0 + biasPercent) / 100.0);
}

int center_inset(int s, double factor) {
  if (!(factor > 0)) return 0;
  long c = std::lround(s / factor);
  // The upper bound leaves at least one pixel to read. For s = 10 and factor 3 the inset is 3 and
  // the middle 4 pixels count; for s = 4 and factor 1 it is cut from 4 to 1.
  return static_cast<int>(std::clamp<long>(c, 0, std::max(0, (s - 1) / 2)));
}

Matrix<int8_t> q_from_image(const imaging::Picture& im, const ReadSettings& rs, const ReadOptions& o) {
  const int s = rs.moduleSize;
  const int bands = im.bands();
  if (s < 1) throw tools::ValueError("module size must be at least 1 pixel");
  if (bands < 3 || (o.blend && bands < 4))
    throw tools::ValueError(o.blend ? "reading in blend mode needs a picture with alpha"
                                    : "reading needs a picture with red, green and blue");
  const int border = s * rs.border;
  const int W = im.width - 2 * border, H = im.height - 2 * border;
  if (W <= 0 || W != H || W % s != 0)
    throw tools::ValueError("picture of " + std::to_string(im.width) + " x " + std::to_string(im.height) +
                            " pixels is no symbol of whole " + std::to_string(s) + "-pixel modules");
  const int n = W / s;
  const int thr = biased_threshold(rs.threshold, rs.biasPercent);
  const int c = center_inset(s, rs.centerShrinkFactor);
  const long long k = static_cast<long long>(s - 2 * c) * (s - 2 * c);

  // The modules whose pixels are read: all of them, or in blend mode with a
  // transparent surround those the box touches (rows i0..i1-1, columns j0..j1-1).
  int i0 = 0, i1 = n, j0 = 0, j1 = n;
  if (o.blend && o.alphaBox) {
    const auto& b = *o.alphaBox;
    // Box edges are picture pixels, right and bottom exclusive; the start rounds down and the end
    // up, so partly touched modules are included. With s = 10 and border 40, a box from 55 to 75
    // gives modules 1 to 3.
    auto first = [&](int p) { return p <= border ? 0 : std::min(n, (p - border) / s); };
    auto end = [&](int p) { return p <= border ? 0 : std::min(n, (p - border + s - 1) / s); };
    j0 = first(b[0]), i0 = first(b[1]), j1 = end(b[2]), i1 = end(b[3]);
    if (j1 <= j0 || i1 <= i0) i0 = i1 = j0 = j1 = 0;
  }
  const int x0 = j0 * s, y0 = i0 * s, RW = (j1 - j0) * s, RH = (i1 - i0) * s;

  imaging::Picture grey(imaging::Mode::L, RW, RH);
  for (int y = 0; y < RH; ++y) {
    const uint8_t* p = im.px(border + x0, border + y0 + y);
    uint8_t* g = grey.px(0, y);
    // Rendered pictures are runs of equal rows and of equal pixels: a row
    // like the one above copies its grey, a pixel like the one before takes
    // its grey.
    if (y > 0 && std::memcmp(p, im.px(border + x0, border + y0 + y - 1), static_cast<size_t>(RW) * bands) == 0) {
      std::memcpy(g, grey.px(0, y - 1), static_cast<size_t>(RW));
      continue;
    }
    // The starting colour and its grey belong together, so a row that opens with black needs no
    // conversion.
    uint8_t r = 0, gr = 0, b = 0, v = grey_of(0, 0, 0);
    for (int x = 0; x < RW; ++x, p += bands) {
      if (p[0] != r || p[1] != gr || p[2] != b) {
        r = p[0], gr = p[1], b = p[2];
        v = grey_of(r, gr, b);
      }
      g[x] = v;
    }
  }

  // The ground of a module in blend mode: painted where forced (light over
  // dark), else the background value.
  auto forced = [&](const std::optional<Matrix<int>>& mask, int i, int j) {
    // A module beyond the mask's size counts as not forced.
    return mask && i < mask->rows() && j < mask->cols() && (*mask)(i, j) == 1;
  };
  auto ground = [&](int i, int j) -> uint8_t {
    if (forced(o.forceQWhite, i, j)) return 255;
    if (forced(o.forceQBlack, i, j)) return 0;
    return static_cast<uint8_t>(o.bgValue);
  };
  if (o.blend) {
    imaging::Picture canvas(imaging::Mode::L, RW, RH, static_cast<uint8_t>(o.bgValue));
    for (int i = i0; i < i1; ++i)
      for (int j = j0; j < j1; ++j) {
        const uint8_t v = ground(i, j);
        // Only the inset square is painted, since the sums below read nothing else.
        if (v != o.bgValue)
          for (int y = c; y < s - c; ++y) std::fill_n(canvas.px((j - j0) * s + c, (i - i0) * s + y), s - 2 * c, v);
      }
    imaging::Picture ga(imaging::Mode::LA, RW, RH);
    for (int y = 0; y < RH; ++y) {
      const uint8_t* p = im.px(border + x0, border + y0 + y);
      uint8_t* q = ga.px(0, y);
      for (int x = 0; x < RW; ++x, p += bands, q += 2) {
        q[0] = grey.px(x, y)[0];
        q[1] = p[3];
      }
    }
    if (!o.blendFn) throw tools::ValueError("reading in blend mode needs the layers' blend");
    o.blendFn(canvas, ga);
    grey = std::move(canvas);
  }

  Matrix<int8_t> grid(n, n, 0);
  // Comparing sums with thresholds multiplied by the pixel count k avoids a division. With k = 16,
  // threshold 128 and fuzzy 10, a sum below 1888 is dark, from 2208 on light, and anything between
  // stays 0.
  const long long darkBelow = k * (thr - rs.fuzzy), lightFrom = k * (thr + rs.fuzzy);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      long long sum = 0;
      if (i >= i0 && i < i1 && j >= j0 && j < j1) {
        for (int y = c; y < s - c; ++y) {
          const uint8_t* g = grey.px((j - j0) * s + c, (i - i0) * s + y);
          for (int x = 0; x < s - 2 * c; ++x) sum += g[x];
        }
      } else {
        // Transparent pixels leave the ground exactly as it is.
        sum = k * ground(i, j);
      }
      if (sum < darkBelow) grid(i, j) = 1;
      if (sum >= lightFrom) grid(i, j) = -1;
    }
  // Up to here rows and columns are those of the picture, so the forced masks must come in picture
  // orientation too; only the result is turned.
  return rotate_matrix(grid, -1);
}

}  // namespace codedoc
