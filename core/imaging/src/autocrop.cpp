#include "imaging/autocrop.h"

#include <algorithm>

#include "imaging/convert.h"
#include "tools/errors.h"

namespace imaging {

namespace {

// The picture as RGBA by the one mode conversion every layer uses, so that
// any picture the program reads or writes (CMYK TIFF and JPEG included) can
// be cropped.
Picture as_rgba(const Picture& p) {
  if (p.mode == Mode::RGBA) return p;
  return convert(p, Mode::RGBA);
}

}  // namespace

CropResult crop_to_content(const Picture& src) {
  CropResult res;
  if (src.width <= 0 || src.height <= 0) return res;
  Picture p = as_rgba(src);
  const int W = p.width, H = p.height;

  bool transparentBorder = false;
  for (int x = 0; x < W && !transparentBorder; ++x)
    transparentBorder = p.px(x, 0)[3] == 0 || p.px(x, H - 1)[3] == 0;
  for (int y = 0; y < H && !transparentBorder; ++y)
    transparentBorder = p.px(0, y)[3] == 0 || p.px(W - 1, y)[3] == 0;

  if (!transparentBorder) {
    const uint8_t* c[4] = {p.px(0, 0), p.px(W - 1, 0), p.px(0, H - 1), p.px(W - 1, H - 1)};
    for (int i = 0; i < 4 && !res.background; ++i)
      for (int j = i + 1; j < 4; ++j)
        if (near_colour(c[i], c[j])) {
          res.background = std::array<uint8_t, 3>{c[i][0], c[i][1], c[i][2]};
          break;
        }
  }

  int x1 = W, y1 = H, x2 = -1, y2 = -1;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const uint8_t* q = p.px(x, y);
      if (q[3] == 0) continue;
      if (res.background && near_colour(q, res.background->data())) continue;
      x1 = std::min(x1, x), x2 = std::max(x2, x);
      y1 = std::min(y1, y), y2 = std::max(y2, y);
    }
  }
  if (x2 < 0) return res;  // nothing but background

  Picture out(Mode::RGBA, x2 - x1 + 1, y2 - y1 + 1);
  for (int y = y1; y <= y2; ++y)
    std::copy(p.px(x1, y), p.px(x1, y) + out.stride(), out.px(0, y - y1));
  res.picture = share(std::move(out));
  return res;
}

}  // namespace imaging
