/*
 * Turns the symbol's module matrix into an RGB picture, starting from an all-white image and
 * blackening one square per dark module.
 */
#include "draw.h"

namespace symbolcode {

imaging::Picture draw_symbol_image(const SymbolCode& symbol) {
  constexpr int size = 10, border = 4;
  if (!symbol.Q) throw tools::MyException("draw_symbol_image: the symbol has not been built");
  const int n = symbol.get_edge_length_modules();
  // A version 1 symbol has 21 modules per edge, giving (21 + 8) * 10 = 290 pixels.
  const int side = (n + 2 * border) * size;
  imaging::Picture im(imaging::Mode::RGB, side, side, 255);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      if (!(*symbol.Q)(r, c)) continue;
      // The square covers x .. x + 9 and y .. y + 9: corners exclusive.
      const int x = (c + border) * size, y = (r + border) * size;
      for (int yy = y; yy < y + size; ++yy)
        for (int xx = x; xx < x + size; ++xx) {
          uint8_t* p = im.px(xx, yy);
          p[0] = p[1] = p[2] = 0;
        }
    }
  return im;
}

}  // namespace symbolcode
