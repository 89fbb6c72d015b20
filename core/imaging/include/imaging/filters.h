// Exact array filters: the window mean (separable, integer division after
// each axis pass for 8-bit samples), binary dilation with the 3 x 3 cross and
// labelling of 4-connected regions. Library box filters round differently and
// would move threshold results, so these are written out here.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/types.h"

namespace imaging {

// Samples beyond the edge: a fixed value, or the array mirrored with the edge
// sample repeated (... s1 s0 | s0 s1 ... s(k-1) | s(k-1) s(k-2) ...).
enum class EdgeMode { Constant, Reflect };

// Window mean over an interleaved array of rows x cols x chans samples, every
// channel by itself: first down the rows (window size0), then along the
// columns (window size1). A window of size n covers i - n/2 ... i + n - n/2 - 1;
// sizes 0 and 1 leave their axis alone. 8-bit samples store each pass's mean
// with the fraction dropped. Works in place.
void window_mean(std::vector<uint8_t>& data, int rows, int cols, int chans, int size0, int size1,
                 EdgeMode edge, uint8_t cval = 0);
// The same for real samples; means stay real.
void window_mean(std::vector<double>& data, int rows, int cols, int chans, int size0, int size1,
                 EdgeMode edge, double cval = 0.0);

// Binary dilation with the cross (the pixel and its four edge neighbours),
// repeated `iterations` times; outside the array counts as false. Non-zero is
// true; the result holds 0 and 1.
Matrix<uint8_t> binary_dilation_cross(const Matrix<uint8_t>& mask, int iterations = 1);

// Numbers the 4-connected regions of the non-zero samples from 1 upwards, in
// the raster order of their first pixel; zero samples get 0. `count`, when
// given, receives the number of regions.
Matrix<int32_t> label_regions(const Matrix<uint8_t>& mask, int* count = nullptr);

}  // namespace imaging
