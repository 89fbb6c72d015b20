// Extent resampling: the whole source picture mapped linearly onto an output
// size. Written here rather than taken from a library because the rounding is
// fixed: threshold tests downstream depend on the exact samples.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/types.h"

namespace imaging {

enum class Filter {
  NEAREST,   // the source pixel that contains the sample point
  BILINEAR,  // the four source pixel centres around it, per band
};
inline constexpr Filter NEAREST = Filter::NEAREST;
inline constexpr Filter BILINEAR = Filter::BILINEAR;
inline constexpr Filter LINEAR = Filter::BILINEAR;

// Output pixel (x, y) samples the source at ((x + 0.5)·w/W, (y + 0.5)·h/H).
// NEAREST takes source column ((2x + 1)·w) div (2W), computed in integers.
// BILINEAR interpolates in double between the pixel centres around that
// point, the border pixel repeated beyond the edge, every band on its own
// (alpha included, no premultiplication), rounded once to the nearest
// integer (halves up). No averaging over areas. The result has the source's
// mode. Fails with ValueError for an empty source or an output side below 1.
Picture resize_extent(const Picture& src, int width, int height, Filter filter);

// A part of an output: columns x .. x + width - 1, rows y .. y + height - 1.
// The output it lies in may be larger than int can count.
struct Window {
  int64_t x = 0;
  int64_t y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Window&) const = default;
};

// The window win of resize_extent(src, width, height, filter), every sample
// computed exactly as the whole resampling computes it, without making the
// rest: a picture placed far larger than the canvas it is cut to costs the
// canvas's memory, not its own. The window must lie inside the output, whose
// sides may go up to 2^48 pixels. Fails with ValueError otherwise.
Picture resize_extent_window(const Picture& src, int64_t width, int64_t height, const Window& win, Filter filter);

// BILINEAR per output position along one axis: the two source indices
// around the sample point (the border repeated) and the weight of the second.
struct BilinearTap {
  int a, b;
  double f;
};
std::vector<BilinearTap> bilinear_taps(int src, int dst);

}  // namespace imaging
