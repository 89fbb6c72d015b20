// Alignment patterns and forced modules painted exactly into a bitmap, and
// the healing of the alignment pattern nearest the overlay.
#include <algorithm>

#include "appconf/appconf.h"
#include "coderender/coderender.h"

namespace coderender {

namespace {

// Fills columns x1..x2-1, rows y1..y2-1 (clipped to the picture) with one
// pixel value of `planes` samples; an empty rectangle paints nothing.
void fill_rect(Picture& p, int x1, int y1, int x2, int y2, const uint8_t* value) {
  // Clipping first keeps the pointer arithmetic below inside the picture. A rectangle that is
  // turned inside out, as a large inset can do to a single module, ends at the emptiness test.
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, p.width), y2 = std::min(y2, p.height);
  if (x1 >= x2 || y1 >= y2) return;
  const int planes = p.bands();
  for (int y = y1; y < y2; ++y) {
    uint8_t* q = p.px(x1, y);
    for (int x = x1; x < x2; ++x, q += planes) std::copy(value, value + planes, q);
  }
}

// With the positions in ascending order these index pairs are the three finder corners; (n-1, n-1)
// is the corner that does get a pattern. For n = 2 that is the sole pair left, for n = 3 six of
// nine remain.
bool is_finder_pair(int i, int b, int n) {
  return (i == 0 && b == 0) || (i == n - 1 && b == 0) || (i == 0 && b == n - 1);
}

}  // namespace

// Paints nested squares from the outside in, each covering the middle of the one before. With
// 12-pixel modules, a border of 2 and a centre at (18, 6), the outer square spans x 216 to 275 and
// y 72 to 131. The sizes are the copies that settings_key() takes, so that must run first.
void CodeRenderer::draw_alignment_patterns(Picture& npIm, bool lastOnly) {
  const std::vector<int>& P = alignment_positions;
  const int n = static_cast<int>(P.size());
  if (n < 1) return;
  const int mods = modules();
  const int ms = moduleSizePixels, off = borderOffsetModules * ms;
  const int planes = npIm.bands();
  const int s = shrank();
  uint8_t dark[4] = {0, 0, 0, 0}, light[4] = {255, 255, 255, 255};
  // With four samples the last one is alpha, so dark has to be made opaque here; with fewer
  // samples the entry is not read.
  if (planes == 4) dark[3] = 255;

  for (int j = 0; j < n; ++j) {
    int b = n - 1 - j;
    for (int i = 0; i < n; ++i) {
      // Overwriting both indices jumps straight to the last pair, and the return further down ends
      // the loops after that one round.
      if (lastOnly) b = n - 1, i = n - 1;
      if (!is_finder_pair(i, b, n)) {
        const auto [cx, cy] = rotate_point_270(P[i], P[b], mods);
        const int x1 = (cx - 2) * ms + off, x2 = (cx + 3) * ms + off;
        const int y1 = (cy - 2) * ms + off, y2 = (cy + 3) * ms + off;
        // The dark square below is inset by s, so the strip around it must be lightened first or
        // old pixels would show there.
        if (s != 0) fill_rect(npIm, x1, y1, x2, y2, light);
        fill_rect(npIm, x1 + s, y1 + s, x2 - s, y2 - s, dark);
        fill_rect(npIm, x1 + ms, y1 + ms, x2 - ms, y2 - ms, light);
        fill_rect(npIm, x1 + 2 * ms, y1 + 2 * ms, x2 - 2 * ms, y2 - 2 * ms, dark);
      }
      if (lastOnly) return;
    }
  }
}

// Touches just the modules that belong to an alignment pattern (entries of A that are not
// negative). An entry counts when it is exactly 1; a 2 paints nothing.
void CodeRenderer::draw_forced_modules(Picture& npIm) {
  const tools::Value& vb = appconf::qri().attr("forceQBlack");
  const tools::Value& vw = appconf::qri().attr("forceQWhite");
  if (vb.is_none() && vw.is_none()) return;
  const Matrix<int> A = qrI->get_alignment_patterns();
  const int mods = modules();
  const int ms = moduleSizePixels, off = borderOffsetModules * ms;
  const int s = shrank();
  // read_mask() throws on a mask smaller than the symbol, which keeps the indexing in the loops
  // below in range.
  const auto fb = read_mask(vb, mods);
  const auto fw = read_mask(vw, mods);
  if (qrI->iForceQWhite) qrI->iForceQWhite->prep();
  if (qrI->iForceQBlack) qrI->iForceQBlack->prep();

  const uint8_t dark[4] = {0, 0, 0, 0}, light[4] = {255, 255, 255, 255};
  for (int j = 0; j < mods; ++j)
    for (int i = 0; i < mods; ++i) {
      if (A(j, i) < 0) continue;
      const int x1 = off + i * ms, y1 = off + j * ms, x2 = x1 + ms, y2 = y1 + ms;
      if (fb && (*fb)(j, i) == 1) {
        if (s != 0) fill_rect(npIm, x1, y1, x2, y2, light);
        fill_rect(npIm, x1 + s, y1 + s, x2 - s, y2 - s, dark);
      }
      // Painted after the dark square, so a module marked in both masks ends light.
      if (fw && (*fw)(j, i) == 1) fill_rect(npIm, x1, y1, x2, y2, light);
    }
}

// Repaints the light ring and dark centre module of one pattern, in place, and returns the same
// picture. The pattern's outer dark ring is left as it is.
Picture& CodeRenderer::heal_alignment_pattern(Picture& pilIm) {
  const std::vector<int>& P = alignment_positions;
  const int n = static_cast<int>(P.size());
  if (!appconf::debug() && !appconf::ws().overlay) return pilIm;
  if (n < 3) return pilIm;
  const int mods = modules();
  const int ms = moduleSizePixels, off = borderOffsetModules * ms;
  // A missing position counts as 0, as the overlay itself places it.
  auto pos = [](const char* key) {
    const tools::Value& v = appconf::qri().attr(key);
    return v.is_none() ? 0 : static_cast<int>(v.as_int());
  };
  // The overlay's offset counts from the middle of the symbol with y pointing up, hence the minus.
  // N leaves out the border, as do the module centres it is compared with.
  const int N = ms * mods, half = N / 2;
  const int xo = half + pos("overlayPosX"), yo = half - pos("overlayPosY");
  const auto [X, W] = rotate_point_90(xo, yo, N);

  std::optional<long long> best;
  int bi = 0, bb = 0;
  for (int j = 0; j < n; ++j) {
    const int b = n - 1 - j;
    for (int i = 0; i < n; ++i) {
      const long long d = distance_squared<long long>(P[i] * ms + ms / 2, P[b] * ms + ms / 2, X, W);
      // The strict comparison keeps the first pair on a tie. Finder pairs are skipped before best
      // is set, and since n is at least 3 some other pair is always found.
      if (!best || d < *best) {
        if (is_finder_pair(i, b, n)) continue;
        best = d, bi = i, bb = b;
      }
    }
  }
  const auto [cx, cy] = rotate_point_270(P[bi], P[bb], mods);
  const int x1 = (cx - 2) * ms + off, y1 = (cy - 2) * ms + off;
  const int x2 = (cx + 3) * ms + off, y2 = (cy + 3) * ms + off;
  uint8_t dark[4] = {0, 0, 0, 255}, light[4] = {255, 255, 255, 255};
  if (pilIm.mode != imaging::Mode::RGB && pilIm.mode != imaging::Mode::RGBA)
    throw tools::ValueError(std::string("heal_alignment_pattern: an RGB or RGBA picture is needed, not ") +
                            imaging::mode_name(pilIm.mode));
  fill_rect(pilIm, x1 + ms, y1 + ms, x2 - ms, y2 - ms, light);
  fill_rect(pilIm, x1 + 2 * ms, y1 + 2 * ms, x2 - 2 * ms, y2 - 2 * ms, dark);
  return pilIm;
}

}  // namespace coderender
