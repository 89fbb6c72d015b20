#include "rescale/rescale.h"

#include <cmath>
#include <string>

#include "appconf/appconf.h"
#include "tools/errors.h"

namespace rescale {

namespace {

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

bool overlay_aa() { return appconf::qri().attr("overlayAA").truthy(); }

}  // namespace

Size ceil_size(Size current, Size target) {
  auto axis = [](int cur, int tgt) {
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
  check_target(size);

  // The step size: the last size of the chain before the target.
  Size stepSize = size_of(im);
  for (Size s = stepSize; s != size; s = ceil_size(s, size)) stepSize = s;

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
    if (lastStepIm && size.width < lastStepIm->width && size.height < lastStepIm->height) source = lastStepIm;
  }
  return resize(source, size, NEAREST);
}

}  // namespace rescale
