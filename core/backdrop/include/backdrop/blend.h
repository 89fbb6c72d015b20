// Blending a picture with an alpha channel into a code image, or onto a solid
// colour, in place and only inside a box. Pictures here are the caller's own
// working copies (never a shared PicturePtr): the first argument of blend and
// blend_masked, the picture of blend_alpha and blend_alpha_masked change.
//
// Picture channels: RGBA (4) or grey and alpha (LA, 2); a picture with another
// channel count is ignored without a word. An RGBA picture goes with an RGB
// or RGBA code image, a grey-and-alpha picture with a grey (L) one. Both have
// the same size. Calls outside these shapes fail with ValueError.
//
// The float steps are fixed, one 32-bit operation each and in this order:
// results must match bit for bit wherever they are compared.
#pragma once

#include <optional>
#include <vector>

#include "imaging/types.h"
#include "tools/value.h"

namespace backdrop {

// The float nearest to 127/255, added before every float result is cut to
// 8 bits: rounds to nearest, a half down (127.5 is stored as 127).
inline constexpr float TRUNC_BIAS = 0.49803921580314636f;

// Columns x1 to x2 - 1 and rows y1 to y2 - 1; an end without value is the
// edge, an end beyond the edge counts as the edge.
struct Box {
  std::optional<int> x1, y1, x2, y2;
};

// code = code·(1 - α) + picture·α, α = alpha/255 (alpha/510 with light);
// an RGBA code image's alpha becomes that of the picture laid over it.
void blend(imaging::Picture& npCodeIm, const imaging::Picture& npIm, const Box& box = {}, bool light = false);
// Where the picture's alpha is not 0: code = picture, with light
// (code >> 1) + (picture >> 1) (RGBA pictures only), every code channel.
void blend_masked(imaging::Picture& npCodeIm, const imaging::Picture& npIm, const Box& box = {}, bool light = false);
// Colour channels k < n: picture = colour + (picture - colour)·alpha/255; alpha unchanged.
// The first three components of bgColor serve (n = their count).
void blend_alpha(const std::vector<double>& bgColor, imaging::Picture& npIm, const Box& box = {});
void blend_alpha(const tools::Value& bgColor, imaging::Picture& npIm, const Box& box = {});
// Where alpha is exactly 0: colour channels k < n take the colour (truncated).
void blend_alpha_masked(const std::vector<double>& bgColor, imaging::Picture& npIm, const Box& box = {});
void blend_alpha_masked(const tools::Value& bgColor, imaging::Picture& npIm, const Box& box = {});

}  // namespace backdrop
