// The four box blends the overlay needs (soft and masked, into a code image
// and onto a colour). They belong to the picture-layer library; until it is
// in the tree the overlay uses these, with the same arithmetic, and swaps to
// the library's functions when it arrives.
#pragma once

#include "imaging/types.h"
#include "logolayer/logolayer.h"

namespace logolayer::detail {

// The float nearest 127/255, added before every truncation to 8 bits.
inline const float TRUNC_BIAS = static_cast<float>(127.0 / 255.0);

void blend(imaging::Picture& npCodeIm, const imaging::Picture& npIm, const Box& box = {}, bool light = false);
void blend_masked(imaging::Picture& npCodeIm, const imaging::Picture& npIm, const Box& box = {},
                  bool light = false);
void blend_alpha(const Colour& bgColor, imaging::Picture& npIm, const Box& box = {});
void blend_alpha_masked(const Colour& bgColor, imaging::Picture& npIm, const Box& box = {});

}  // namespace logolayer::detail
