// The module bitmap: a module matrix painted as blocks of pixels, in the
// shaped style (view picture) or the coloured tile style (edit picture).
#include <algorithm>

#include "appconf/appconf.h"
#include "coderender/coderender.h"

namespace coderender {

namespace {

imaging::Mode mode_for_planes(int planes) {
  switch (planes) {
    case 1: return imaging::Mode::L;
    case 2: return imaging::Mode::LA;
    case 3: return imaging::Mode::RGB;
    case 4: return imaging::Mode::RGBA;
  }
  throw tools::ValueError("module_bitmap: planes must be 1 to 4, not " + std::to_string(planes));
}

}  // namespace

// Qin is in picture orientation, while the document's byte and finder tables are in symbol
// orientation and have to be turned before they share an index with it. Forcing and hiding change
// the module values first; painting then goes module by module, and the shaped style adds patterns
// and rounding at the end.
Picture CodeRenderer::module_bitmap(const Matrix<int>& Qin, const BitmapOptions& o) {
  // The tile branch indexes the bands matrix, which is filled only when showBands is set.
  if (!o.shapedModules && !o.showBands)
    throw tools::ValueError("module_bitmap: the tile style needs the byte bands (showBands)");
  Matrix<int> Q = Qin;
  const int n = Q.rows();
  const int s = moduleSizePixels;

  moduleTileSet.refresh_tiles(s);
  const Matrix<int> byteIndex = rotate_ccw(qrI->get_byte_index());
  Matrix<int> bands;
  if (o.showBands) bands = rotate_ccw(qrI->get_byte_bands());

  const auto fb = read_mask(appconf::qri().attr("forceQBlack"), n);
  const auto fw = read_mask(appconf::qri().attr("forceQWhite"), n);
  // Light is applied after dark, so a module set in both masks ends up light.
  if (o.applyForced) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (fb && (*fb)(i, j) == 1) Q(i, j) = 1;
        if (fw && (*fw)(i, j) == 1) Q(i, j) = 0;
      }
  }
  // The option is the switch and the member is the limit: with hideBytes at 3, codewords 0, 1 and
  // 2 are blanked. Modules without a codeword (-1) keep their value.
  if (o.hideBytes && hideBytes) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const int b = byteIndex(i, j);
        if (b >= 0 && b < hideBytes) Q(i, j) = 0;
      }
  }

  const int E = (n + 2 * borderOffsetModules) * s;
  const int planes = o.planes;
  // The shaped style paints no light modules, so they and the border keep this fill.
  Picture bm(mode_for_planes(planes), E, E, static_cast<uint8_t>(o.lightValue));

  // The dark-module tile: 1 inside the shape, painted black (0).
  const size_t rowBytes = static_cast<size_t>(s) * planes;
  Matrix<uint8_t> tile(s, s, 1);
  // A quick run keeps the full square and leaves shrankMod and bevelledMod as the last full run
  // set them.
  if (o.shapedModules && !o.quick) {
    auto [shrunk, shrank] = shrink_modules(tile);
    qrI->shrankMod = shrank;
    auto [bevelled, passes] = bevel_modules(shrunk);
    qrI->bevelledMod = passes;
    tile = std::move(bevelled);
  }

  // The tile as painted: 255 x (1 - v) in every plane.
  std::vector<uint8_t> painted(static_cast<size_t>(s) * s * planes);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x)
      std::fill_n(painted.data() + (static_cast<size_t>(y) * s + x) * planes, planes,
                  static_cast<uint8_t>(255 * (1 - tile(y, x))));

  const Matrix<int>& finder = qrI->get_finder_patterns();
  const int off = borderOffsetModules * s;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const int x0 = off + j * s, y0 = off + i * s;
      if (o.shapedModules) {
        // Same turn as rotate_ccw, without a copy: for n = 33, picture module (0, 0) reads
        // finder(0, 32). Finder modules become full black squares whatever Q, forcing or shrinking
        // say.
        if (finder(j, n - 1 - i) == 1) {
          for (int y = 0; y < s; ++y) std::fill_n(bm.px(x0, y0 + y), rowBytes, uint8_t{0});
        } else if (Q(i, j) != 0) {
          for (int y = 0; y < s; ++y)
            std::copy_n(painted.data() + static_cast<size_t>(y) * rowBytes, rowBytes, bm.px(x0, y0 + y));
        }
      } else {
        int band = bands(i, j);
        const int b = byteIndex(i, j);
        int parity;
        // The band is -1 here and would index outside the tile table.
        if (b == -1) {
          parity = 2;
          band = 0;
        } else {
          parity = b % 2;
        }
        // Any non-zero mask entry selects a force tile, even when applyForced is off and the value
        // itself stays unforced.
        int force = 2;
        if (fb && (*fb)(i, j) != 0) force = 1;
        if (fw && (*fw)(i, j) != 0) force = 0;
        const int v = Q(i, j) != 0 ? 1 : 0;
        const Picture& t = moduleTileSet.tile_table[v][band][parity][0][force];
        // Tiles have three planes; a bitmap of another plane count takes
        // the first planes, or repeats the last one.
        for (int y = 0; y < s; ++y) {
          uint8_t* p = bm.px(x0, y0 + y);
          const uint8_t* q = t.px(0, y);
          for (int x = 0; x < s; ++x, p += planes, q += 3)
            for (int k = 0; k < planes; ++k) p[k] = q[std::min(k, 2)];
        }
      }
    }
  }

  // Order matters: forced modules cover the first alignment pass, and the second pass draws over
  // them.
  if (o.shapedModules) {
    draw_alignment_patterns(bm);
    draw_forced_modules(bm);
    draw_alignment_patterns(bm, true);
  }
  if (o.shapedModules && !o.quick) bm = round_modules(std::move(bm));

  // A one-plane bitmap is returned as opaque RGBA; other plane counts are returned in their own
  // mode.
  if (planes == 1) {
    Picture out(imaging::Mode::RGBA, E, E);
    const size_t N = static_cast<size_t>(E) * E;
    for (size_t k = 0; k < N; ++k) {
      uint8_t* d = out.data.data() + 4 * k;
      d[0] = d[1] = d[2] = bm.data[k];
      d[3] = 255;
    }
    return out;
  }
  return bm;
}

// Matrix values are stored as they are, not scaled to 0 and 255; compose_layers looks for pixels
// equal to 1. With s = 10, pixel row 27 inside the border reads module row 2.
Picture CodeRenderer::modules_to_pixels(const Matrix<int>& Q) {
  const int s = moduleSizePixels, border = borderOffsetModules, off = border * s;
  const int n = Q.rows();
  const Matrix<int> R = rotate_ccw(Q);
  const int E = (n + 2 * border) * s;
  Picture out(imaging::Mode::L, E, E, 0);
  for (int r = 0; r < n * s; ++r)
    for (int c = 0; c < n * s; ++c) out.px(off + c, off + r)[0] = static_cast<uint8_t>(R(r / s, c / s));
  return out;
}

}  // namespace coderender
