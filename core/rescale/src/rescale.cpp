/*
 * Scales pictures down by repeated halving, so that a bilinear step never skips over source
 * pixels, and serves one held picture at many sizes. The free functions run the chain statelessly.
 * Resizer adds two shared caches, the last smooth result and the picture one step before it, which
 * the smooth methods fill and the nearest one only reads. Each request tries the held picture,
 * then the caches, and resamples last. Results may be the cached pictures themselves, so callers
 * must not write to them.
 */
#include "rescale/rescale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "appconf/appconf.h"
#include "tools/errors.h"

namespace rescale {

namespace {

// Dereferences without a check: callers rule out null first.
Size size_of(const PicturePtr& p) { return {p->width, p->height}; }

// A halving chain never reaches a side below 1 (half of 1 rounded up is 1):
// refuse such targets instead of looping.
void check_target(Size size) {
  if (size.width < 1 || size.height < 1)
    throw tools::ValueError("cannot resize a picture to " + std::to_string(size.width) + " x " +
                            std::to_string(size.height) + " pixels: each side needs at least 1 pixel");
}

void check_picture(const PicturePtr& im) {
  if (!im) throw tools::ValueError("cannot resize: no picture given");
}

PicturePtr step(const PicturePtr& p, Size size, Filter f) {
  return imaging::share(imaging::resize_extent(*p, size.width, size.height, f));
}

// The window of a picture that already has the output size: the picture
// itself when the window is all of it.
PicturePtr cut(const PicturePtr& p, const imaging::Window& win) {
  // The window's 64-bit offsets fit int below, because resize_smooth_window has already checked
  // them against this picture's size.
  if (win == imaging::Window{0, 0, p->width, p->height}) return p;
  imaging::Picture out(p->mode, win.width, win.height);
  const size_t row = static_cast<size_t>(win.width) * p->bands();
  for (int y = 0; y < win.height; ++y) {
    const uint8_t* s = p->px(static_cast<int>(win.x), static_cast<int>(win.y) + y);
    std::copy(s, s + row, out.px(0, y));
  }
  return imaging::share(std::move(out));
}

// Compares in 64 bits, so an extent beyond int simply fails to match instead of being truncated
// into a false hit. Null never matches.
bool has_size(const PicturePtr& p, int64_t w, int64_t h) { return p && p->width == w && p->height == h; }

bool overlay_aa() { return appconf::qri().attr("overlayAA").truthy(); }

}  // namespace

Size ceil_size(Size current, Size target) {
  auto axis = [](int cur, int tgt) {
    // Doubling as double keeps targets above 2^30 from overflowing int. For 250 towards 100, 200 <
    // 250 gives 125; from there 200 >= 125 gives 100.
    if (tgt * 2.0 >= static_cast<double>(cur)) return tgt;
    return static_cast<int>(std::ceil(cur / 2.0));
  };
  return {axis(current.width, target.width), axis(current.height, target.height)};
}

PicturePtr resize(const PicturePtr& im, Size size, Filter pilFilter) {
  check_picture(im);
  check_target(size);
  return step(im, size, pilFilter);
}

PicturePtr resize_linear(const PicturePtr& im, Size size) {
  check_picture(im);
  // Tested before check_target, so an empty picture asked for its own size comes back instead of
  // failing.
  if (size_of(im) == size) return im;
  check_target(size);
  PicturePtr cur = im;
  while (size_of(cur) != size) cur = step(cur, ceil_size(size_of(cur), size), BILINEAR);
  return cur;
}

Resizer::Resizer(const std::string& imKey) {
  const tools::Value& v = appconf::qri().item(imKey);
  if (v.is_none()) return;
  PicturePtr p = v.as_picture();
  if (!p) return;
  auto flags = _analyse_alpha(p);  // fails before anything is kept
  im = std::move(p);
  _reset_cache();
  // flags holds a value here: _analyse_alpha returns none only for null, which was ruled out
  // above.
  transparency = flags->first;
  translucency = flags->second;
}

std::optional<Size> Resizer::get_size() const {
  if (!im) return std::nullopt;
  return size_of(im);
}

void Resizer::_reset_cache() {
  lastSmoothIm = nullptr;
  lastStepIm = nullptr;
}

std::optional<std::pair<bool, bool>> Resizer::_analyse_alpha(const PicturePtr& pilIm) {
  if (!pilIm) return std::nullopt;
  if (pilIm->bands() < 4)
    throw tools::ValueError(std::string("the picture has no alpha band (mode ") + imaging::mode_name(pilIm->mode) + ")");
  bool below = false, between = false;
  const size_t nb = static_cast<size_t>(pilIm->bands());
  for (size_t i = 3; i < pilIm->data.size(); i += nb) {
    const uint8_t a = pilIm->data[i];
    if (a < 255) {
      below = true;
      if (a > 0) {
        between = true;
        // One alpha in 1..254 settles both answers, so the scan can stop. An alpha of 0 settles
        // only the first: for 0, 1 the scan needs the second pixel to find translucency.
        break;
      }
    }
  }
  return std::pair{between || below, between};
}

PicturePtr Resizer::resize_smooth(Size size) {
  if (!overlay_aa()) return resize_nearest(size);
  if (!im) return nullptr;
  if (size_of(im) == size) return im;
  if (lastSmoothIm && size_of(lastSmoothIm) == size) return lastSmoothIm;
  if (lastStepIm && size_of(lastStepIm) == size) return lastStepIm;
  // Must precede the loop below, which would never end for a side below 1.
  check_target(size);

  // The step size: the last size of the chain before the target.
  Size stepSize = size_of(im);
  // For 400 towards 60 the sizes are 400, 200, 100, 60, leaving stepSize at 100. When one step
  // suffices, stepSize stays the held picture's own size.
  for (Size s = stepSize; s != size; s = ceil_size(s, size)) stepSize = s;

  // A cached step picture of the right size leaves a single resampling, as when 62 is asked for
  // after 60.
  PicturePtr cur = (lastStepIm && size_of(lastStepIm) == stepSize) ? lastStepIm : im;
  while (size_of(cur) != size) {
    if (size_of(cur) == stepSize) lastStepIm = cur;
    cur = step(cur, ceil_size(size_of(cur), size), BILINEAR);
  }
  lastSmoothIm = cur;
  return cur;
}

PicturePtr Resizer::resize_nearest(Size size) const {
  if (!im) return nullptr;
  if (size_of(im) == size) return im;
  PicturePtr source = im;
  if (overlay_aa()) {
    if (lastSmoothIm && size_of(lastSmoothIm) == size) return lastSmoothIm;
    if (lastStepIm && size_of(lastStepIm) == size) return lastStepIm;
    // Both sides must be strictly smaller, or sampling would enlarge a reduced picture and lose
    // detail. With a 100 x 100 step, 50 x 40 is taken from it but 50 x 150 from im.
    if (lastStepIm && size.width < lastStepIm->width && size.height < lastStepIm->height) source = lastStepIm;
  }
  return resize(source, size, NEAREST);
}

PicturePtr Resizer::resize_smooth_window(int64_t width, int64_t height, const imaging::Window& win) {
  if (!im) return nullptr;
  if (width < 1 || height < 1)
    throw tools::ValueError("cannot resize a picture to " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels: each side needs at least 1 pixel");
  // Subtracting from the extent avoids overflow in win.x + win.width. In a width of 10, a window 6
  // wide at 5 fails, since 5 > 4.
  if (win.x < 0 || win.y < 0 || win.width < 0 || win.height < 0 || win.x > width - win.width ||
      win.y > height - win.height)
    throw tools::ValueError("the window " + std::to_string(win.width) + " x " + std::to_string(win.height) + " at (" +
                            std::to_string(win.x) + ", " + std::to_string(win.y) + ") lies outside the picture of " +
                            std::to_string(width) + " x " + std::to_string(height) + " pixels");
  const bool all = win.x == 0 && win.y == 0 && win.width == width && win.height == height;
  // As resize_nearest with overlayAA off: one sampling of the held picture.
  if (!overlay_aa()) {
    if (has_size(im, width, height)) return cut(im, win);
    return imaging::share(imaging::resize_extent_window(*im, width, height, win, NEAREST));
  }
  // Same lookup order as resize_smooth, so both methods answer from the same picture.
  if (has_size(im, width, height)) return cut(im, win);
  if (has_size(lastSmoothIm, width, height)) return cut(lastSmoothIm, win);
  if (has_size(lastStepIm, width, height)) return cut(lastStepIm, win);

  // The chain of resize_smooth, per axis in 64 bits: a step is the target
  // when target·2 >= current, else ceil(current / 2).
  struct Side {
    int64_t w, h;
    bool operator==(const Side&) const = default;
  };
  auto axis = [](int64_t cur, int64_t tgt) -> int64_t {
    // Sides up to 2^48 and their doubles are exact in double, so this decides just as ceil_size
    // does.
    if (static_cast<double>(tgt) * 2.0 >= static_cast<double>(cur)) return tgt;
    return static_cast<int64_t>(std::ceil(static_cast<double>(cur) / 2.0));
  };
  const Side target{width, height};
  auto next = [&](Side s) { return Side{axis(s.w, width), axis(s.h, height)}; };
  Side stepSize{im->width, im->height};
  for (Side s = stepSize; s != target; s = next(s)) stepSize = s;

  PicturePtr cur = has_size(lastStepIm, stepSize.w, stepSize.h) ? lastStepIm : im;
  for (;;) {
    // Runs before the break, so the step picture is cached even when only a small window is made
    // from it.
    if (has_size(cur, stepSize.w, stepSize.h)) lastStepIm = cur;
    const Side n = next(Side{cur->width, cur->height});
    // The last step is left to the windowed resampling below, so the full target is never
    // allocated.
    if (n == target) break;
    // One axis can reach a huge target while the other is still halving: 400 x 400 towards
    // 5,000,000,000 x 100 needs a step of 5,000,000,000 x 200, which int cannot hold.
    if (n.w > INT32_MAX || n.h > INT32_MAX)
      throw tools::ValueError("cannot resize a picture to " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels: a step between is too large");
    cur = step(cur, {static_cast<int>(n.w), static_cast<int>(n.h)}, BILINEAR);
  }
  PicturePtr out = imaging::share(imaging::resize_extent_window(*cur, width, height, win, BILINEAR));
  // A partial window must stay out of the cache: lookups compare only sizes and would take it for
  // a whole picture of its own size.
  if (all) lastSmoothIm = out;
  return out;
}

}  // namespace rescale
