// Automatic crop of an overlay picture: finds the picture's background colour
// from its corners and cuts the picture down to the box of its content.
#pragma once

#include <array>
#include <optional>

#include "imaging/types.h"

namespace imaging {

struct CropResult {
  // The content as a new RGBA picture; null when the picture has no content
  // (no pixels, or nothing but background).
  PicturePtr picture;
  // The background colour (red, green, blue), or none when the picture shows
  // no uniform opaque background (a transparent border or differing corners).
  std::optional<std::array<uint8_t, 3>> background;
};

// Content is every pixel with alpha above 0 that, when a background colour was
// found, is not near it (sum of the three absolute differences above 3).
// A transparent pixel on the border means a transparent background: the
// content is then every pixel with alpha above 0 and no colour is reported.
// Otherwise the background is the colour shared by at least two of the four
// corner pixels (first match in the order top-left, top-right, bottom-left,
// bottom-right). Pictures of any mode are taken as `convert` makes them RGBA.
CropResult crop_to_content(const Picture& pic);

// True when the colours differ by at most 3 summed over red, green and blue.
inline bool near_colour(const uint8_t* a, const uint8_t* b) {
  int d = 0;
  for (int k = 0; k < 3; ++k) d += a[k] > b[k] ? a[k] - b[k] : b[k] - a[k];
  return d <= 3;
}

}  // namespace imaging
