#include "imaging/autocrop.h"

#include <algorithm>

#include "tools/errors.h"

namespace imaging {

namespace {

// The picture as RGBA (grey spread to three channels, missing alpha 255).
Picture as_rgba(const Picture& p) {
  if (p.mode == Mode::RGBA) return p;
  const int bands = p.bands();
  if (p.mode != Mode::L && p.mode != Mode::LA && p.mode != Mode::RGB)
    throw tools::ValueError(std::string("crop_to_content: unsupported picture mode ") + mode_name(p.mode));
  Picture out(Mode::RGBA, p.width, p.height);
  const size_t n = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* s = p.data.data() + i * bands;
    uint8_t* d = out.data.data() + i * 4;
    if (p.mode == Mode::RGB) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    } else {
      d[0] = d[1] = d[2] = s[0];
      d[3] = p.mode == Mode::LA ? s[1] : 255;
    }
  }
  return out;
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
