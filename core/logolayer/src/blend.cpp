/*
 * Mixes a picture that carries alpha into a code image, or onto a plain colour in place, within a
 * box. The functions leave everything unchanged when the picture has neither four nor two bands or
 * the clipped box is empty, and the two that write a code image throw when the sizes differ. The
 * soft pair weighs samples by alpha in float arithmetic, while the masked pair only asks whether
 * alpha is zero.
 */
#include "blend.h"

#include <algorithm>

namespace logolayer::detail {

namespace {

struct Region {
  int x1, y1, x2, y2;
  bool empty() const { return x1 >= x2 || y1 >= y2; }
};

// A missing end counts as the picture's edge. A box beyond the picture comes out reversed, such as
// columns 500 to 492 at width 492, which empty() reports.
Region region(const Box& b, int width, int height) {
  Region r{std::max(b.x1, 0), std::max(b.y1, 0), std::min(b.x2.value_or(width), width),
           std::min(b.y2.value_or(height), height)};
  return r;
}

// Pictures with alpha: RGBA (4 samples) or grey and alpha (2).
bool has_alpha_layout(const imaging::Picture& p) { return p.bands() == 4 || p.bands() == 2; }

// Truncates, so the mixes add TRUNC_BIAS first: 127.6 stores 128, while an exact half such as
// 127.5 stores 127.
inline uint8_t store(float t) { return static_cast<uint8_t>(static_cast<int>(t)); }

void check_same_size(const imaging::Picture& a, const imaging::Picture& b) {
  if (a.width != b.width || a.height != b.height)
    throw tools::ValueError("blend: picture of " + std::to_string(b.width) + " x " + std::to_string(b.height) +
                            " pixels does not match the code image of " + std::to_string(a.width) + " x " +
                            std::to_string(a.height));
}

}  // namespace

void blend(imaging::Picture& code, const imaging::Picture& pic, const Box& box, bool light) {
  if (!has_alpha_layout(pic)) return;
  check_same_size(code, pic);
  const Region r = region(box, pic.width, pic.height);
  if (r.empty()) return;
  const int C = pic.bands(), K = code.bands();
  // Half strength doubles the divisor: an opaque pixel weighs 255 / 510 = 0.5, so white over black
  // stores 127.
  const float d = light ? 510.0f : 255.0f;
  for (int y = r.y1; y < r.y2; ++y) {
    for (int x = r.x1; x < r.x2; ++x) {
      const uint8_t* p = pic.px(x, y);
      uint8_t* c = code.px(x, y);
      // One float operation per statement, in this order: the result must
      // be bit-exact.
      float alpha = static_cast<float>(p[C - 1]);
      alpha = alpha / d;
      float beta = 1.0f - alpha;
      if (C == 4) {
        for (int k = 0; k < 3; ++k) {
          float t = static_cast<float>(c[k]) * beta;
          float u = static_cast<float>(p[k]) * alpha;
          t = t + u;
          t = t + TRUNC_BIAS;
          c[k] = store(t);
        }
        // Joins the two alphas as 1 - (1 - code) * (1 - picture): 128 over 128 gives 192, and an
        // opaque code pixel stays opaque.
        if (K == 4) {
          float t = static_cast<float>(c[3]) / 255.0f;
          t = t - 1.0f;
          t = t * beta;
          t = t + 1.0f;
          t = t * 255.0f;
          t = t + TRUNC_BIAS;
          c[3] = store(t);
        }
      } else {
        float t = static_cast<float>(c[0]) * beta;
        float u = static_cast<float>(p[0]) * alpha;
        t = t + u;
        t = t + TRUNC_BIAS;
        c[0] = store(t);
      }
    }
  }
}

void blend_masked(imaging::Picture& code, const imaging::Picture& pic, const Box& box, bool light) {
  if (!has_alpha_layout(pic)) return;
  check_same_size(code, pic);
  const Region r = region(box, pic.width, pic.height);
  if (r.empty()) return;
  const int C = pic.bands(), K = code.bands();
  for (int y = r.y1; y < r.y2; ++y) {
    for (int x = r.x1; x < r.x2; ++x) {
      const uint8_t* p = pic.px(x, y);
      if (p[C - 1] == 0) continue;
      uint8_t* c = code.px(x, y);
      if (C == 4) {
        // Any alpha above 0 counts in full here. Halving both samples before adding keeps the sum
        // within a byte: 255 and 255 give 254. With four bands, alpha is treated the same way.
        for (int k = 0; k < K; ++k)
          c[k] = light ? static_cast<uint8_t>((c[k] >> 1) + (p[k] >> 1)) : p[k];
      } else {
        c[0] = p[0];
      }
    }
  }
}

void blend_alpha(const Colour& bgColor, imaging::Picture& pic, const Box& box) {
  if (!has_alpha_layout(pic)) return;
  const Region r = region(box, pic.width, pic.height);
  if (r.empty()) return;
  const int C = pic.bands();
  // A fourth component of the colour is ignored, a shorter colour leaves the remaining samples
  // alone, and grey with alpha uses one component. The picture's alpha is never written.
  const int n = std::min<int>({static_cast<int>(bgColor.size()), 3, C - 1});
  float col[3];
  for (int k = 0; k < n; ++k) col[k] = static_cast<float>(bgColor[static_cast<size_t>(k)]);
  for (int y = r.y1; y < r.y2; ++y) {
    for (int x = r.x1; x < r.x2; ++x) {
      uint8_t* p = pic.px(x, y);
      float alpha = static_cast<float>(p[C - 1]);
      alpha = alpha / 255.0f;
      for (int k = 0; k < n; ++k) {
        float t = static_cast<float>(p[k]) - col[k];
        t = t * alpha;
        t = t + col[k];
        t = t + TRUNC_BIAS;
        p[k] = store(t);
      }
    }
  }
}

void blend_alpha_masked(const Colour& bgColor, imaging::Picture& pic, const Box& box) {
  if (!has_alpha_layout(pic)) return;
  const Region r = region(box, pic.width, pic.height);
  if (r.empty()) return;
  const int C = pic.bands();
  const int n = std::min<int>({static_cast<int>(bgColor.size()), 3, C - 1});
  uint8_t col[3];
  for (int k = 0; k < n; ++k) col[k] = store(static_cast<float>(bgColor[static_cast<size_t>(k)]));
  for (int y = r.y1; y < r.y2; ++y) {
    for (int x = r.x1; x < r.x2; ++x) {
      uint8_t* p = pic.px(x, y);
      // Only fully transparent pixels take the colour; an alpha of 1 already keeps the picture's
      // samples.
      if (p[C - 1] != 0) continue;
      for (int k = 0; k < n; ++k) p[k] = col[k];
    }
  }
}

}  // namespace logolayer::detail
