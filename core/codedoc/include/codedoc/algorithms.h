// The document's computations that need no encoder or renderer: matrix turns
// and comparisons, the alignment-pattern test, the limits and choices of the
// mask-pattern optimisation and the module reading of pictures.
#pragma once

#include <array>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/types.h"

namespace codedoc {

using imaging::Matrix;

// A quarter turn of a square matrix: 1 counter-clockwise (the top row becomes
// the left column, read upwards), -1 clockwise, 2 or -2 a half turn, any other
// direction an unchanged copy.
template <class T>
Matrix<T> rotate_matrix(const Matrix<T>& Q, int direction = 1) {
  const int h = Q.rows(), w = Q.cols();
  if (h != w) throw std::invalid_argument("rotate_matrix needs a square matrix");
  auto ccw = [](const Matrix<T>& A) {
    const int n = A.rows();
    Matrix<T> R = A;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < A.cols(); ++x) R(n - 1 - x, y) = A(y, x);
    return R;
  };
  if (direction == 1) return ccw(Q);
  if (direction == 2 || direction == -2) return ccw(ccw(Q));
  if (direction == -1) {
    Matrix<T> R = Q;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) R(x, w - 1 - y) = Q(y, x);
    return R;
  }
  return Q;
}

// Where a code module (1 dark, 0 light) reads otherwise from a picture
// (1 dark, -1 light, 0 undecided); undecided modules are no mismatch.
template <class C, class I>
Matrix<uint8_t> mismatch_matrix(const Matrix<C>& codeQ, const Matrix<I>& imageQ) {
  Matrix<uint8_t> m(codeQ.rows(), codeQ.cols(), 0);
  for (size_t i = 0; i < m.data().size(); ++i) {
    const int d = static_cast<int>(imageQ.data()[i]) - static_cast<int>(codeQ.data()[i]);
    m.data()[i] = (d == -2 || d == 1) ? 1 : 0;
  }
  return m;
}
// The mismatches and every undecided module: the defects.
template <class C, class I>
Matrix<uint8_t> defect_matrix(const Matrix<C>& codeQ, const Matrix<I>& imageQ) {
  Matrix<uint8_t> m = mismatch_matrix(codeQ, imageQ);
  for (size_t i = 0; i < m.data().size(); ++i)
    if (imageQ.data()[i] == 0) m.data()[i] = 1;
  return m;
}

// The reference alignment pattern as an image module matrix.
const Matrix<int8_t>& ALIGNMENT_PATTERN();

// Whether the 5 x 5 window of Q about (c, c) differs from the reference
// anywhere (an undecided cell differs); the window is stored in P.
bool alignment_window_damaged(const Matrix<int8_t>& Q, int c, Matrix<int8_t>* P = nullptr);

// The most penalty points a mask pattern may have to compete, per version
// 1..40. Versions 21..40 follow version 20 in proportion to the module count.
int max_pattern_points(int version);

// The filler alphabet: 62 letters and digits, 15 times over.
const std::string& filler_alphabet();

// One code tried by the mask optimisation.
struct PatternTrial {
  int pattern = 0;
  std::shared_ptr<const Matrix<uint8_t>> Q;
  int ecReserve = 0;
  int points = 0;
  std::optional<bool> aPP;
  int variant = 0;
};
// The winner among trials made in trial order: the candidates are the code of
// fewest points and every code within the points limit; the largest reserve
// wins, then fewer points, then the earlier trial. Empty trials: -1.
int choose_pattern_trial(const std::vector<PatternTrial>& trials, int limit);

// --- reading modules from pictures -----------------------------------------

struct ReadSettings {
  int moduleSize = 12;
  int border = 2;
  int threshold = 153;
  int fuzzy = 53;
  double biasPercent = 0;
  double centerShrinkFactor = 8;
};
// The project's and the defaults' current values.
ReadSettings read_settings();

// Threshold after the bias, truncated.
int biased_threshold(int threshold, double biasPercent);
// Pixels left out on each side of a module's sampled centre: s / factor,
// rounded half away from zero. A factor of 0 (or below) means no inset, and
// the inset never leaves less than one pixel in the centre.
int center_inset(int moduleSize, double factor);
// 0.3 R + 0.59 G + 0.11 B as a float, truncated.
inline uint8_t grey_of(uint8_t r, uint8_t g, uint8_t b) {
  const float v = static_cast<float>(0.3 * r + 0.59 * g + 0.11 * b);
  return static_cast<uint8_t>(v);
}

// Composites a grey picture with alpha (2 channels) onto a grey canvas by its
// alpha, in place (the picture layers' blend).
using GreyBlend = std::function<void(imaging::Picture& canvas, const imaging::Picture& greyAlpha)>;

struct ReadOptions {
  bool blend = false;
  int bgValue = 0;
  // Forced modules, picture orientation, read in blend mode only.
  std::optional<Matrix<int>> forceQBlack;
  std::optional<Matrix<int>> forceQWhite;
  GreyBlend blendFn;
  // Blend mode: the picture is fully transparent outside pixel columns
  // x1..x2-1 and rows y1..y2-1 ({x1, y1, x2, y2}, quiet zone included).
  // Modules wholly outside then read from their ground alone, as the blend
  // of transparent pixels leaves it, without a pass over their pixels.
  std::optional<std::array<int, 4>> alphaBox;
};
// The modules of a rendered picture (RGB or RGBA, quiet zone included) in the
// document's orientation: 1 dark, -1 light, 0 undecided. A picture whose
// symbol area is not a whole number of modules fails with ValueError.
Matrix<int8_t> q_from_image(const imaging::Picture& npIm, const ReadSettings& rs, const ReadOptions& o = {});

}  // namespace codedoc
