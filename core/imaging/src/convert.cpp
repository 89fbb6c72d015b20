/*
 * Changes 8-bit pictures between modes and takes them apart, reassembles, fills and overlays them,
 * sample by sample on interleaved data. Functions that take a picture first compare its sample
 * count with its size, since the later loops index by width, height and bands without bounds
 * checks. Conversion goes through one RGBA pixel: the source mode is widened to it, then the
 * target mode is taken from it. Pasting uses that conversion to bring the pasted picture into the
 * target's mode, and is the one operation here that changes a picture in place.
 */
#include "imaging/convert.h"

#include <algorithm>
#include <string>

#include "tools/errors.h"

namespace imaging {

namespace {

// One pixel as RGBA, by the rules of `convert`.
inline void to_rgba_px(Mode m, const uint8_t* s, uint8_t* o) {
  switch (m) {
    case Mode::L: o[0] = o[1] = o[2] = s[0]; o[3] = 255; break;
    case Mode::LA: o[0] = o[1] = o[2] = s[0]; o[3] = s[1]; break;
    case Mode::RGB: o[0] = s[0]; o[1] = s[1]; o[2] = s[2]; o[3] = 255; break;
    case Mode::RGBA: o[0] = s[0]; o[1] = s[1]; o[2] = s[2]; o[3] = s[3]; break;
    case Mode::CMYK:
      // Ink and black add up and are capped at 255 before inverting, so 200 with black 100 gives 0
      // instead of wrapping round.
      for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(255 - std::min(255, s[k] + s[3]));
      o[3] = 255;
      break;
  }
}

// The fields of a picture are public, so its size and data can drift apart after construction.
// Negative sides are tested first because the cast to size_t would turn them into huge values.
void check_size(const Picture& p, const char* what) {
  if (p.width < 0 || p.height < 0 ||
      p.data.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * p.bands())
    throw tools::ValueError(std::string(what) + ": the picture's samples do not match its size");
}

}  // namespace

// Going to a mode without alpha drops the alpha sample; colours are not blended with a background.
Picture convert(const Picture& src, Mode to) {
  check_size(src, "convert");
  if (src.mode == to) return src;
  Picture out(to, src.width, src.height);
  const size_t n = static_cast<size_t>(src.width) * static_cast<size_t>(src.height);
  const int sb = src.bands(), ob = out.bands();
  const uint8_t* s = src.data.data();
  uint8_t* o = out.data.data();
  uint8_t px[4] = {0, 0, 0, 255};  // every mode below fills it; -O3 cannot see that
  for (size_t i = 0; i < n; ++i, s += sb, o += ob) {
    // Grey stays grey: no round trip through a colour.
    if (src.mode == Mode::L || src.mode == Mode::LA) {
      px[0] = px[1] = px[2] = s[0];
      px[3] = src.mode == Mode::LA ? s[1] : 255;
    } else {
      to_rgba_px(src.mode, s, px);
    }
    switch (to) {
      case Mode::L: o[0] = luma(px[0], px[1], px[2]); break;
      case Mode::LA: o[0] = luma(px[0], px[1], px[2]); o[1] = px[3]; break;
      case Mode::RGB: o[0] = px[0]; o[1] = px[1]; o[2] = px[2]; break;
      case Mode::RGBA: o[0] = px[0]; o[1] = px[1]; o[2] = px[2]; o[3] = px[3]; break;
      case Mode::CMYK:
        // Black stays 0 and the inks carry everything. RGB therefore survives a trip through CMYK
        // exactly, but CMYK does not survive one through RGB: (200, 0, 0, 100) comes back as (255,
        // 100, 100, 0).
        o[0] = static_cast<uint8_t>(255 - px[0]);
        o[1] = static_cast<uint8_t>(255 - px[1]);
        o[2] = static_cast<uint8_t>(255 - px[2]);
        o[3] = 0;
        break;
    }
  }
  return out;
}

Picture band(const Picture& src, int k) {
  check_size(src, "band");
  if (k < 0 || k >= src.bands())
    throw tools::ValueError("band " + std::to_string(k) + " does not exist in a picture of mode " + mode_name(src.mode));
  Picture out(Mode::L, src.width, src.height);
  const size_t n = out.data.size();
  const int nb = src.bands();
  // Band 3 of pixel 2 in an RGBA picture is sample 2 · 4 + 3 = 11.
  for (size_t i = 0; i < n; ++i) out.data[i] = src.data[i * nb + k];
  return out;
}

Picture merge(Mode mode, const std::vector<Picture>& bands) {
  if (static_cast<int>(bands.size()) != channels(mode))
    throw tools::ValueError(std::string("mode ") + mode_name(mode) + " needs " + std::to_string(channels(mode)) +
                            " bands, not " + std::to_string(bands.size()));
  // The count check above guarantees a first band, as every mode has at least one.
  const int w = bands[0].width, h = bands[0].height;
  for (const Picture& b : bands) {
    check_size(b, "merge");
    if (b.mode != Mode::L || b.width != w || b.height != h)
      throw tools::ValueError("merge needs L pictures of one size");
  }
  Picture out(mode, w, h);
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  const size_t nb = bands.size();
  for (size_t k = 0; k < nb; ++k)
    for (size_t i = 0; i < n; ++i) out.data[i * nb + k] = bands[k].data[i];
  return out;
}

Picture filled(Mode mode, int width, int height, const std::vector<uint8_t>& colour) {
  if (static_cast<int>(colour.size()) != channels(mode))
    throw tools::ValueError(std::string("a colour of mode ") + mode_name(mode) + " has " +
                            std::to_string(channels(mode)) + " samples");
  // Tested here so that the caller gets a ValueError; the Picture constructor would throw
  // std::invalid_argument.
  if (width < 0 || height < 0) throw tools::ValueError("a picture cannot have a negative size");
  Picture out(mode, width, height);
  for (size_t i = 0; i < out.data.size(); i += colour.size())
    std::copy(colour.begin(), colour.end(), out.data.begin() + static_cast<std::ptrdiff_t>(i));
  return out;
}

void paste(Picture& dst, const Picture& src, int x, int y, const Picture* mask) {
  check_size(dst, "paste");
  check_size(src, "paste");
  if (mask) {
    check_size(*mask, "paste");
    if (mask->mode != Mode::L || mask->width != src.width || mask->height != src.height)
      throw tools::ValueError("paste: the mask must be an L picture of the pasted picture's size");
  }
  Picture conv;
  const Picture* s = &src;
  if (src.mode != dst.mode) {
    conv = convert(src, dst.mode);
    s = &conv;
  }
  // Clips to the target: a picture 10 wide pasted at x = -3 into one 5 wide covers columns 0 to 4,
  // read from source column 3 onwards.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(dst.width, x + src.width), y1 = std::min(dst.height, y + src.height);
  const int nb = dst.bands();
  for (int ty = y0; ty < y1; ++ty) {
    const uint8_t* sp = s->px(x0 - x, ty - y);
    uint8_t* dp = dst.px(x0, ty);
    if (!mask) {
      std::copy(sp, sp + static_cast<size_t>(x1 - x0) * nb, dp);
      continue;
    }
    const uint8_t* mp = mask->px(x0 - x, ty - y);
    for (int tx = x0; tx < x1; ++tx, ++mp)
      for (int k = 0; k < nb; ++k, ++sp, ++dp) {
        // Adding 127 rounds to the nearest integer: source 200 over 100 with mask 128 gives 38427
        // / 255 = 150. Mask 255 yields exactly the source and 0 leaves the target as it was. Alpha
        // is mixed like any other band.
        const unsigned m = *mp;
        *dp = static_cast<uint8_t>((*sp * m + *dp * (255u - m) + 127u) / 255u);
      }
  }
}

}  // namespace imaging
