// Resizing of pictures: one resampling step, a chain of bilinear steps that
// never shrinks an axis by more than half at once, and the Resizer, which
// delivers one picture of the project settings at any size and reuses what
// it made before. Pictures are never changed: where no resampling is needed
// the very picture given comes back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "imaging/resize.h"
#include "imaging/types.h"

namespace rescale {

using imaging::PicturePtr;
using Filter = imaging::Filter;
inline constexpr Filter NEAREST = imaging::Filter::NEAREST;
inline constexpr Filter BILINEAR = imaging::Filter::BILINEAR;
inline constexpr Filter LINEAR = imaging::Filter::BILINEAR;

// (width, height) in pixels, width first.
struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

inline Size size_of(const imaging::Picture& p) { return {p.width, p.height}; }

// The next size of a halving chain from current towards target, per axis:
// the target when target·2 >= current, else ceil(current / 2).
Size ceil_size(Size current, Size target);

// One extent resampling onto size; always a new picture.
// Sizes below 1 pixel (and empty pictures) fail with ValueError.
PicturePtr resize(const PicturePtr& im, Size size, Filter pilFilter = NEAREST);

// Bilinear steps of ceil_size until the picture has size; im itself when it
// has it already.
PicturePtr resize_linear(const PicturePtr& im, Size size);

// One picture of prj.qri, at any size. Not copyable: the overlay keeps one.
class Resizer {
 public:
  // Takes the picture of prj.qri under imKey (KeyError for an unknown key;
  // ValueError for a picture without a fourth band).
  explicit Resizer(const std::string& imKey);
  Resizer(const Resizer&) = delete;
  Resizer& operator=(const Resizer&) = delete;

  PicturePtr im;                      // RGBA or null; never replaced
  std::optional<bool> transparency;   // some alpha below 255; none without im
  std::optional<bool> translucency;   // some alpha in 1..254; none without im
  PicturePtr lastSmoothIm;            // last result of a smooth resampling
  PicturePtr lastStepIm;              // picture of the last step before the target

  bool has_image() const { return im != nullptr; }
  std::optional<Size> get_size() const;
  // Bilinear halving chain with caches, or resize_nearest when
  // prj.qri.overlayAA is off. Null without a picture.
  PicturePtr resize_smooth(Size size);
  // Nearest-neighbour sampling, or a cached smooth picture of that size when
  // prj.qri.overlayAA is on. Caches nothing. Null without a picture.
  PicturePtr resize_nearest(Size size) const;
  // The window win of what resize_smooth({width, height}) returns, sample
  // for sample, made without the rest: the overlay cuts a logo placed far
  // wider than the code to the code's canvas. The steps before the last are
  // made whole (they are never larger than the held picture when the target
  // keeps its aspect ratio) and fill lastStepIm as resize_smooth does; the
  // result becomes lastSmoothIm only when the window is the whole picture.
  // The sides may exceed int (up to 2^48). Null without a picture.
  PicturePtr resize_smooth_window(int64_t width, int64_t height, const imaging::Window& win);

  void _reset_cache();
  // (transparency, translucency) of the fourth band; none for null.
  static std::optional<std::pair<bool, bool>> _analyse_alpha(const PicturePtr& pilIm);
};

}  // namespace rescale
