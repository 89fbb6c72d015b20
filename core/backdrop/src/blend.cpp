/*
 * Mixes a picture into a code image, or onto a solid colour, by the picture's last channel, its
 * alpha. The four public functions run in the same order: leave at once unless the picture has 2
 * or 4 channels, check the input, cut the box to the picture, then walk the remaining rows. All
 * checks come before the first write, so a call that throws leaves both pictures as they were.
 * Overloads taking a settings value turn it into plain numbers and pass it on. No state is kept
 * between calls.
 */
#include "backdrop/blend.h"

#include <algorithm>
#include <string>

#include "tools/errors.h"

namespace backdrop {

// Stops the build if the literal and the float quotient ever part, since every rounded result
// depends on this exact value.
static_assert(TRUNC_BIAS == 127.0f / 255.0f);

namespace {

using imaging::Picture;

// A box after cutting, half open: x2 and y2 are the first column and row left out.
struct Region {
  int x1, y1, x2, y2;
  bool empty() const { return x1 >= x2 || y1 >= y2; }
};

// Too large an end is cut but a negative one throws. On a 6 x 5 picture the box (1, 2, 4, 99)
// becomes columns 1 to 3 and rows 2 to 4. A start beyond the edge gives an empty region, which
// callers must test before asking for pixel pointers.
Region region_of(const Box& b, int width, int height) {
  auto neg = [](const std::optional<int>& v) { return v && *v < 0; };
  if (neg(b.x1) || neg(b.y1) || neg(b.x2) || neg(b.y2)) throw tools::ValueError("blend: box entries must not be negative");
  return {std::min(b.x1.value_or(0), width), std::min(b.y1.value_or(0), height), std::min(b.x2.value_or(width), width),
          std::min(b.y2.value_or(height), height)};
}

// The loops step through raw sample pointers, so the buffer must really hold width x height x
// channels. The product is formed in size_t to keep large pictures from overflowing int.
void check_samples(const Picture& p) {
  if (p.width < 0 || p.height < 0 ||
      p.data.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * p.bands())
    throw tools::ValueError("blend: the picture's samples do not match its size");
}

// Shapes that blend and blend_masked take: C = 4 with a code image of 3 or 4
// channels, C = 2 with a grey one, both of one size.
void check_pair(const Picture& code, const Picture& pic) {
  check_samples(code);
  check_samples(pic);
  if (code.width != pic.width || code.height != pic.height)
    throw tools::ValueError("blend: the picture (" + std::to_string(pic.width) + " x " + std::to_string(pic.height) +
                            ") and the code image (" + std::to_string(code.width) + " x " +
                            std::to_string(code.height) + ") differ in size");
  const int cc = code.bands();
  if (pic.bands() == 4 && cc != 3 && cc != 4)
    throw tools::ValueError("blend: an RGBA picture needs a code image of 3 or 4 channels");
  if (pic.bands() == 2 && cc != 1) throw tools::ValueError("blend: a grey-and-alpha picture needs a grey code image");
}

// The first three components as floats; n must not exceed the colour channels.
std::vector<float> colour_list(const std::vector<double>& bgColor, const Picture& pic) {
  std::vector<float> col;
  // Components after the third are skipped unchecked. The negated test also turns away NaN, for
  // which both comparisons are false.
  for (size_t k = 0; k < bgColor.size() && k < 3; ++k) {
    if (!(bgColor[k] >= 0.0 && bgColor[k] <= 255.0)) throw tools::ValueError("blend: colour components lie in 0..255");
    col.push_back(static_cast<float>(bgColor[k]));
  }
  if (static_cast<int>(col.size()) > pic.bands() - 1)
    throw tools::ValueError("blend: the colour has more components than the picture has colour channels");
  return col;
}

std::vector<double> components(const tools::Value& v) {
  const std::vector<tools::Value>* items = nullptr;
  if (v.is(tools::Kind::Tuple)) items = &v.as_tuple().items;
  else if (v.is(tools::Kind::List)) items = &v.as_list();
  else throw tools::TypeError(std::string("a colour is a tuple or list of numbers, not ") + v.kind_name());
  std::vector<double> out;
  for (const tools::Value& c : *items) out.push_back(c.as_real());
  return out;
}

// Cuts towards zero, so callers that want rounding add TRUNC_BIAS first. The value must already
// lie within 0 to 255 after the cut.
inline uint8_t store(float t) { return static_cast<uint8_t>(static_cast<int>(t)); }

}  // namespace

void blend(Picture& npCodeIm, const Picture& npIm, const Box& box, bool light) {
  const int C = npIm.bands();
  if (C != 4 && C != 2) return;
  check_pair(npCodeIm, npIm);
  const Region r = region_of(box, npIm.width, npIm.height);
  if (r.empty()) return;
  // Light halves the weight: at alpha 255 the picture counts 255/510 = 0.5, so white over black
  // gives 127.5, stored as 127.
  const float d = light ? 510.0f : 255.0f;
  const int cc = npCodeIm.bands();
  for (int y = r.y1; y < r.y2; ++y) {
    const uint8_t* p = npIm.px(r.x1, y);
    uint8_t* c = npCodeIm.px(r.x1, y);
    // The two pointers advance by their own channel counts, which differ for an RGBA picture over
    // an RGB code image.
    for (int x = r.x1; x < r.x2; ++x, p += C, c += cc) {
      const float alpha = static_cast<float>(p[C - 1]) / d;
      const float beta = 1.0f - alpha;
      if (C == 4) {
        for (int k = 0; k < 3; ++k) {
          float t = static_cast<float>(c[k]) * beta;
          t = t + static_cast<float>(p[k]) * alpha;
          t = t + TRUNC_BIAS;
          c[k] = store(t);
        }
        if (cc == 4) {
          // Computes 1 - (1 - code alpha)·(1 - α) in steps. Code alpha 128 under picture alpha 128
          // gives about 191.75, stored as 192.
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
        t = t + static_cast<float>(p[0]) * alpha;
        t = t + TRUNC_BIAS;
        c[0] = store(t);
      }
    }
  }
}

void blend_masked(Picture& npCodeIm, const Picture& npIm, const Box& box, bool light) {
  const int C = npIm.bands();
  if (C != 4 && C != 2) return;
  check_pair(npCodeIm, npIm);
  const Region r = region_of(box, npIm.width, npIm.height);
  if (r.empty()) return;
  const int cc = npCodeIm.bands();
  for (int y = r.y1; y < r.y2; ++y) {
    const uint8_t* p = npIm.px(r.x1, y);
    uint8_t* c = npCodeIm.px(r.x1, y);
    for (int x = r.x1; x < r.x2; ++x, p += C, c += cc) {
      // Alpha is just a switch here: 1 replaces the code pixel as fully as 255 does.
      if (p[C - 1] == 0) continue;
      if (C == 2) {
        c[0] = p[0];  // light has no effect on grey pictures
      } else if (!light) {
        for (int k = 0; k < cc; ++k) c[k] = p[k];
      } else {
        // Halving each side before adding keeps the sum within 8 bits, but drops both low bits:
        // 201 and 3 give 100 + 1 = 101. In an RGBA code image the alpha is averaged too.
        for (int k = 0; k < cc; ++k) c[k] = static_cast<uint8_t>((c[k] >> 1) + (p[k] >> 1));
      }
    }
  }
}

void blend_alpha(const std::vector<double>& bgColor, Picture& npIm, const Box& box) {
  const int C = npIm.bands();
  if (C != 4 && C != 2) return;
  check_samples(npIm);
  // Runs before the region test, so a bad colour throws even when the box is empty.
  const std::vector<float> col = colour_list(bgColor, npIm);
  const Region r = region_of(box, npIm.width, npIm.height);
  if (r.empty()) return;
  const size_t n = col.size();
  for (int y = r.y1; y < r.y2; ++y) {
    uint8_t* p = npIm.px(r.x1, y);
    for (int x = r.x1; x < r.x2; ++x, p += C) {
      const float alpha = static_cast<float>(p[C - 1]) / 255.0f;
      for (size_t k = 0; k < n; ++k) {
        // With colour 255, value 0 and alpha 128 this goes -255, -128, 127, and 127 is stored.
        // Channels from n on are not touched.
        float t = static_cast<float>(p[k]) - col[k];
        t = t * alpha;
        t = t + col[k];
        t = t + TRUNC_BIAS;
        p[k] = store(t);
      }
    }
  }
}

void blend_alpha(const tools::Value& bgColor, Picture& npIm, const Box& box) {
  blend_alpha(components(bgColor), npIm, box);
}

void blend_alpha_masked(const std::vector<double>& bgColor, Picture& npIm, const Box& box) {
  const int C = npIm.bands();
  if (C != 4 && C != 2) return;
  check_samples(npIm);
  const std::vector<float> col = colour_list(bgColor, npIm);
  const Region r = region_of(box, npIm.width, npIm.height);
  if (r.empty()) return;
  std::vector<uint8_t> fill;
  // No bias is added here, so 10.9 becomes 10.
  for (float f : col) fill.push_back(store(f));
  for (int y = r.y1; y < r.y2; ++y) {
    uint8_t* p = npIm.px(r.x1, y);
    for (int x = r.x1; x < r.x2; ++x, p += C)
      if (p[C - 1] == 0) std::copy(fill.begin(), fill.end(), p);
  }
}

void blend_alpha_masked(const tools::Value& bgColor, Picture& npIm, const Box& box) {
  blend_alpha_masked(components(bgColor), npIm, box);
}

}  // namespace backdrop
