// Mode conversion, bands, fills and pasting: the picture operations the
// layers and the scan check are written in. The integer formulas are fixed
// so that results match across the program.
#pragma once

#include <vector>

#include "imaging/types.h"

namespace imaging {

// The grey value of a colour, (299R + 587G + 114B) div 1000.
inline uint8_t luma(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((299u * r + 587u * g + 114u * b) / 1000u);
}

// A new picture of the mode given, converted by these rules:
// - to L: RGB/RGBA by `luma` (alpha dropped), LA drops alpha, CMYK through RGB;
// - to LA: grey as for L, alpha kept from LA/RGBA, else 255;
// - to RGB/RGBA: grey v becomes (v, v, v); alpha kept from LA/RGBA, else 255;
//   CMYK gives R = 255 - min(255, C + K) (and G, B from M, Y);
// - to CMYK: C = 255 - R, M = 255 - G, Y = 255 - B, K = 0 (alpha dropped).
// The same mode gives a copy.
Picture convert(const Picture& src, Mode to);

// Band k as an L picture.
Picture band(const Picture& src, int k);
// One picture of the mode given from L pictures of equal size, one per band.
// ValueError when the count or the sizes do not fit.
Picture merge(Mode mode, const std::vector<Picture>& bands);

// A new picture whose every pixel holds `colour` (one sample per band).
Picture filled(Mode mode, int width, int height, const std::vector<uint8_t>& colour);

// Pastes src into dst with its top-left corner at (x, y); parts outside dst
// are clipped. src is converted to dst's mode first. With a mask (an L
// picture of src's size) every band becomes
// (s·m + d·(255 - m) + 127) div 255, else src replaces dst.
void paste(Picture& dst, const Picture& src, int x = 0, int y = 0, const Picture* mask = nullptr);

}  // namespace imaging
