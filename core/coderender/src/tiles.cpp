#include "coderender/tiles.h"

#include <algorithm>

namespace coderender {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Base colours: dark modules in dark shades, light ones in light shades; the
// two bytes classes and the two bands tinted apart so that a designer can
// tell codewords and their placement columns; function modules (no codeword)
// black and white.
Rgb base_colour(int value, int band, int parity) {
  if (parity == 2) return value ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  static const Rgb dark[2][2] = {{{20, 30, 90}, {10, 60, 110}}, {{20, 80, 30}, {50, 90, 20}}};
  static const Rgb light[2][2] = {{{200, 210, 250}, {215, 230, 255}}, {{205, 245, 205}, {230, 250, 200}}};
  return value ? dark[parity][band] : light[parity][band];
}

}  // namespace

void ModuleTileSet::refresh_tiles(int s) {
  if (s == size_ && !tile_table[0][0][0].empty()) return;
  size_ = s;
  const int inset = std::max(1, s / 4);
  for (int v = 0; v < 2; ++v)
    for (int band = 0; band < 2; ++band)
      for (int parity = 0; parity < 3; ++parity) {
        auto& slot = tile_table[v][band][parity];
        slot.assign(1, {});
        for (int force = 0; force < 3; ++force) {
          Tile t(imaging::Mode::RGB, s, s);
          const Rgb c = base_colour(v, band, parity);
          for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
              uint8_t* p = t.px(x, y);
              p[0] = c.r, p[1] = c.g, p[2] = c.b;
              // Forced modules carry a centre mark: orange for forced light,
              // magenta for forced dark.
              const bool centre = x >= inset && y >= inset && x < s - inset && y < s - inset;
              if (centre && force == 0) p[0] = 255, p[1] = 150, p[2] = 0;
              if (centre && force == 1) p[0] = 200, p[1] = 0, p[2] = 200;
            }
          slot[0][force] = std::move(t);
        }
      }
}

}  // namespace coderender
