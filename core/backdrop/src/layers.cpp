/*
 * Keeps the two picture layers in step between the project settings and the working state, and
 * brings pictures into the RGBA form. Setting a layer writes the picture to its setting and
 * replaces the item in its slot; the item later reads that setting back and scales the picture on
 * request. Project loading takes the same path through the hooks that install registers. The
 * to_rgba functions all end in array_to_rgba, which works on a copy.
 */
#include <string>

#include "appconf/appconf.h"
#include "backdrop/backdrop.h"
#include "imaging/convert.h"
#include "tools/errors.h"
#include "tools/ids.h"

namespace backdrop {

PicturePtr array_to_rgba(const imaging::Picture& rgba) {
  if (rgba.mode != imaging::Mode::RGBA) throw tools::ValueError("array_to_rgba needs an RGBA picture");
  if (rgba.data.size() != static_cast<size_t>(rgba.width) * static_cast<size_t>(rgba.height) * 4)
    throw tools::ValueError("array_to_rgba: the picture's samples do not match its size");
  // Memory is freed as it goes here: nothing to reclaim before the copy.
  imaging::Picture a = rgba;
  for (size_t i = 0; i < a.data.size(); i += 4) {
    uint8_t* p = a.data.data() + i;
    // The OR is 0 only if all four samples are, so opaque black and a transparent (10, 0, 0, 0)
    // stay as they are.
    if ((p[0] | p[1] | p[2] | p[3]) == 0) p[0] = p[1] = p[2] = 255;
  }
  return imaging::share(std::move(a));
}

PicturePtr array_to_rgba(const imaging::Array& samples) {
  if (samples.dtype != imaging::DType::U8 || samples.shape.size() != 3 || samples.shape[2] != 4 ||
      samples.shape[0] < 0 || samples.shape[1] < 0 || samples.bytes.size() != samples.count())
    throw tools::ValueError("array_to_rgba needs a uint8 array of height x width x 4 samples");
  // The shape lists height first, the picture takes width first, hence the swapped indices.
  return array_to_rgba(imaging::Picture(imaging::Mode::RGBA, static_cast<int>(samples.shape[1]),
                                        static_cast<int>(samples.shape[0]), samples.bytes));
}

PicturePtr to_rgba(const imaging::Picture& pilIm) {
  if (pilIm.mode == imaging::Mode::RGBA) return array_to_rgba(pilIm);
  return array_to_rgba(imaging::convert(pilIm, imaging::Mode::RGBA));
}

PicturePtr to_rgba(const PicturePtr& pilIm) {
  if (!pilIm) throw tools::ValueError("to_rgba: no picture given");
  return to_rgba(*pilIm);
}

BackdropItem::BackdropItem(std::string appconfItem) : appconfItem(std::move(appconfItem)), ids(tools::new_ids()) {}

PicturePtr BackdropItem::get(int n) { return get(Size{n, n}); }

PicturePtr BackdropItem::get(Size size) {
  // The setting is read before the cache is consulted, so a cleared setting gives null even when a
  // scaled copy is still held.
  const tools::Value& v = appconf::qri().item(appconfItem);
  if (v.is_none()) return nullptr;
  const PicturePtr& p = v.as_picture();
  if (!p) return nullptr;
  // Size is the whole cache key. A new picture in the setting would go unnoticed at an unchanged
  // size, which is why set_layer makes a new item each time.
  if (cacheSize && *cacheSize == size) return cacheNpIm;
  // Pictures are never changed once shared, so the scaled picture itself
  // serves as the cached samples (it is the setting's picture when no
  // scaling was needed).
  PicturePtr scaled = rescale::resize_linear(p, size);
  // Both cache fields change only after scaling has succeeded, so a throw there leaves the old
  // pair matching.
  cacheNpIm = std::move(scaled);
  cacheSize = size;
  return cacheNpIm;
}

namespace {

PicturePtr set_layer(const PicturePtr& pilIm, const char* key, std::shared_ptr<BackdropItem>& slot) {
  appconf::qri().set_item(key, tools::Value(pilIm));
  // The item gets the same key that was just written. Without a picture the slot is emptied, so an
  // empty slot means no layer.
  slot = pilIm ? std::make_shared<BackdropItem>(key) : nullptr;
  return pilIm;
}

// appconf hands over the setting's value: a picture or none.
PicturePtr picture_of(const tools::Value& v) {
  if (v.is_none()) return nullptr;
  return v.as_picture();
}

}  // namespace

PicturePtr set_foreground(const PicturePtr& pilIm) { return set_layer(pilIm, "pilImFg", appconf::ws().backdropFg); }

PicturePtr set_background(const PicturePtr& pilIm) { return set_layer(pilIm, "pilImBg", appconf::ws().backdropBg); }

void install() {
  appconf::register_backdrop_hooks([](const tools::Value& v) { set_foreground(picture_of(v)); },
                                   [](const tools::Value& v) { set_background(picture_of(v)); });
}

}  // namespace backdrop
