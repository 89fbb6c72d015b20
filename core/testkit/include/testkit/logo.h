// The logo the overlay tests and benchmarks lay over codes.
#pragma once

#include <cmath>
#include <utility>

#include "imaging/types.h"

namespace testkit {

// A round logo of deep blue with a white ring, on transparent ground.
inline imaging::PicturePtr logo(int size) {
  imaging::Picture p(imaging::Mode::RGBA, size, size, 0);
  const double c = (size - 1) / 2.0, r = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dist = std::hypot(x - c, y - c);
      if (dist > r) continue;
      uint8_t* q = p.px(x, y);
      const bool ring = dist > r * 0.55 && dist < r * 0.7;
      q[0] = ring ? 255 : 20, q[1] = ring ? 255 : 40, q[2] = ring ? 255 : 140, q[3] = 255;
    }
  return imaging::share(std::move(p));
}

}  // namespace testkit
