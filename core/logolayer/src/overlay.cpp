/*
 * Turns a logo into a square transparent canvas as large as the code picture with its border, and
 * blends that canvas into code images. The constructor crops the logo and stores it in the
 * settings; prepare() compares the settings key and, when it differs, places the logo, keys its
 * background and adds the outline, in that order. These steps read the copies of the settings that
 * settings_key() takes, not the settings themselves. They share npIm, box and bgKeyed, and merge()
 * later uses the result as it stands.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "appconf/appconf.h"
#include "backdrop/blend.h"
#include "imaging/autocrop.h"
#include "imaging/filters.h"
#include "imaging/png_io.h"
#include "logolayer/logolayer.h"
#include "rescale/rescale.h"
#include "tools/ids.h"

namespace logolayer {

namespace {

using imaging::Picture;

// The cast also gives null when no document is set, so both cases end in the same error.
OverlayDocument& document() {
  auto* doc = dynamic_cast<OverlayDocument*>(appconf::qrI());
  if (!doc) throw tools::AttributeError("the overlay needs a design document (appconf qrI) for its code size");
  return *doc;
}

int int_or_zero(const tools::Value& v) { return v.is_none() ? 0 : static_cast<int>(v.as_int()); }

// Far beyond what the program stores (its controls scaled by a module size
// change 1 -> 99 give sizes up to 495,098 and shifts up to 9,899,901), and
// small enough that no placement arithmetic can overflow.
constexpr int64_t kMaxPlacement = int64_t{1} << 30;

// A size or shift of the placement, 0 for none, in 64 bits.
int64_t placement(const tools::Value& v, const char* name) {
  const int64_t n = v.is_none() ? 0 : v.as_int();
  // Comparing with both limits, instead of taking an absolute value, also refuses the smallest
  // 64-bit number, which could not be negated later.
  if (n < -kMaxPlacement || n > kMaxPlacement)
    throw tools::ValueError(std::string("the logo's ") + name + " " + std::to_string(n) + " is beyond " +
                            std::to_string(kMaxPlacement) + " pixels");
  return n;
}

// No value means that no colour is known, which the callers must tell apart from black.
std::optional<Colour> colour_of(const tools::Value& v) {
  if (v.is_none()) return std::nullopt;
  Colour c;
  if (v.is(tools::Kind::Tuple)) {
    for (const auto& x : v.as_tuple().items) c.push_back(static_cast<int>(x.as_int()));
  } else {
    for (const auto& x : v.as_list()) c.push_back(static_cast<int>(x.as_int()));
  }
  return c;
}

// Sum of the absolute red, green and blue differences is at most 3.
inline bool near(const uint8_t* p, const Colour& c) {
  // Alpha takes no part. Against white, (253,254,255) differs by 3 and is near, while
  // (252,254,255) differs by 4 and is not.
  int d = 0;
  for (int k = 0; k < 3 && k < static_cast<int>(c.size()); ++k) d += std::abs(static_cast<int>(p[k]) - c[k]);
  return d <= 3;
}

// The ends are exclusive. For a box beyond the canvas w() or h() can be zero or negative, so test
// them before sizing a matrix.
struct Rect {
  int x1, y1, x2, y2;
  int w() const { return x2 - x1; }
  int h() const { return y2 - y1; }
};

// The box as a rectangle clipped to the canvas.
Rect rect_of(const Box& b, const Picture& p) {
  return {std::max(b.x1, 0), std::max(b.y1, 0), std::min(b.x2.value_or(p.width), p.width),
          std::min(b.y2.value_or(p.height), p.height)};
}

backdrop::Box to_backdrop(const Box& b) { return {b.x1, b.y1, b.x2, b.y2}; }

std::vector<double> to_colour(const Colour& c) { return std::vector<double>(c.begin(), c.end()); }

// The colour belongs to the picture: left behind, it would still steer keying and the automatic
// outline colour.
void clear_picture_settings() {
  appconf::qri().set_attr("pilImRgbaOl", tools::Value());
  appconf::qri().set_attr("overlayBgCol", tools::Value());
}

}  // namespace

int64_t fitted_height(int64_t W, int w, int h) {
  // The leading 1.0 forces floating point; 100 / 300 in integers would already be 0. The picture's
  // width must not be 0.
  const double H = 1.0 * W / w * h;
  return std::max<int64_t>(1, std::llround(H));
}

Overlay::Overlay(imaging::PicturePtr pilImSrc) : overlayId(tools::new_ids()) {
  // On this path ids stays "None" and resizer stays null, so the first prepare() does not take the
  // overlay for current.
  if (!pilImSrc) {
    clear_picture_settings();
    return;
  }
  imaging::CropResult crop = imaging::crop_to_content(*pilImSrc);
  if (!crop.picture) {  // nothing but background: no picture to place
    clear_picture_settings();
    return;
  }
  // The crop is stored first because the resizer is given the setting's name, not the picture. The
  // background colour must also be set before prepare(), which copies it into the key.
  appconf::qri().set_attr("pilImRgbaOl", crop.picture);
  resizer = std::make_unique<rescale::Resizer>("pilImRgbaOl");
  if (crop.background) {
    const auto& c = *crop.background;
    appconf::qri().set_attr("overlayBgCol", tools::Tuple{int(c[0]), int(c[1]), int(c[2])});
  } else {
    appconf::qri().set_attr("overlayBgCol", tools::Value());
  }
  prepare(false);
}

// Defined here because the header only declares Resizer, and destroying the unique_ptr needs the
// complete type.
Overlay::~Overlay() = default;

bool Overlay::has_picture() const { return resizer && resizer->has_image(); }

// Besides building the key, each call refreshes the members the later steps read. Even a mere
// is_up_to_date() therefore changes what soft_edges() sees in overlayAA. It throws when there is
// no design document.
std::string Overlay::settings_key() {
  std::vector<std::string> key{"o" + overlayId};
  const tools::DotDict& q = appconf::qri();
  auto take = [&](const char* name, tools::Value& copy) {
    copy = q.attr(name);
    tools::append_ids(copy, key);
  };
  take("overlayAA", overlayAA);
  take("overlayOutlineColor", overlayOutlineColor);
  take("overlayBgCol", overlayBgCol);
  take("overlayBgTrans", overlayBgTrans);
  take("overlayOutlineAmount", overlayOutlineAmount);
  take("overlaySizeX", overlaySizeX);
  take("overlayPosX", overlayPosX);
  take("overlayPosY", overlayPosY);
  // The edge with border is the canvas size, so a new module size or border makes the canvas
  // outdated too.
  sizePixels = document().get_size_pixels().second;
  tools::append_ids(tools::Value(*sizePixels), key);
  return key[0];
}

bool Overlay::is_up_to_date() {
  // Kept so that prepare() can store this key as ids once its steps are done.
  currentIds = settings_key();
  return *currentIds == ids;
}

bool Overlay::soft_edges() const {
  // Keying leaves only alpha 0 and 255 in the box, so blending softly would gain nothing. A
  // picture with hard holes only is soft just when overlayAA is on; flags not yet set count as
  // false.
  return !bgKeyed && transparency.value_or(false) && (translucency.value_or(false) || overlayAA.truthy());
}

// Needs the copies taken by settings_key(). Without a picture or with size 0 it returns early and
// leaves the earlier canvas and box as they are.
void Overlay::scale_and_place() {
  if (!has_picture()) return;
  const int s = sizePixels.value_or(0);
  const rescale::Size src = *resizer->get_size();
  // The size and the shift as the settings hold them, in 64 bits: a logo may
  // be placed hundreds of times wider than the canvas (and a tall one taller
  // than int counts); only the part on the canvas is ever made.
  const int64_t sizeX = placement(overlaySizeX, "size");
  const int64_t W = sizeX < 0 ? -sizeX : sizeX;
  if (W < 1) return;
  const int64_t H = fitted_height(W, src.width, src.height);
  const int64_t c = s / 2;
  // Both halves are cut to whole pixels: on a canvas of 492, a width of 101 starts at 246 - 50 =
  // 196 and ends at 297.
  int64_t x1 = c - W / 2, y1 = c - H / 2;
  int64_t x2 = x1 + W, y2 = y1 + H;
  const int64_t px = placement(overlayPosX, "x position"), py = placement(overlayPosY, "y position");
  x1 += px, x2 += px;
  // Rows count downwards, so subtracting makes a positive shift move the logo up.
  y1 -= py, y2 -= py;
  // The box clipped as paste_clipped clips it; the window is the part of the
  // scaled picture that falls inside.
  std::optional<std::array<int, 4>> placed;
  // The comparisons are strict, so a logo that just touches an edge counts as placed with an empty
  // box, and only one beyond it gets none.
  if (!(x1 > s || y1 > s || x2 < 0 || y2 < 0))
    placed = std::array<int, 4>{static_cast<int>(std::max<int64_t>(x1, 0)), static_cast<int>(std::max<int64_t>(y1, 0)),
                                static_cast<int>(std::min<int64_t>(x2, s)), static_cast<int>(std::min<int64_t>(y2, s))};
  imaging::Window win;
  // The window's origin counts from the scaled picture's own corner: with x1 = -30 and W = 100 it
  // starts at column 30 and is 70 wide.
  if (placed) win = {(*placed)[0] - x1, (*placed)[1] - y1, (*placed)[2] - (*placed)[0], (*placed)[3] - (*placed)[1]};
  imaging::PicturePtr pic;
  if (win.width > 0 && win.height > 0) pic = resizer->resize_smooth_window(W, H, win);
  transparency = resizer->transparency;
  translucency = resizer->translucency;
  // The new canvas is swapped in at the end, so an error on the way leaves the earlier npIm in
  // place.
  auto canvas = std::make_shared<Picture>(imaging::Mode::RGBA, s, s, 0);
  if (pic) paste_clipped(*canvas, *pic, *placed);
  if (placed)
    box = Box{(*placed)[0], (*placed)[1], (*placed)[2], (*placed)[3]};
  else
    box.reset();
  npIm = std::move(canvas);
}

std::optional<std::array<int, 4>> paste_clipped(Picture& target, const Picture& src, const std::array<int, 4>& tb) {
  std::array<int, 4> b = tb;
  const int tw = target.width, th = target.height;
  if (b[0] > tw || b[1] > th) return std::nullopt;
  if (b[2] < 0 || b[3] < 0) return std::nullopt;
  if (src.width != tb[2] - tb[0] || src.height != tb[3] - tb[1])
    throw tools::ValueError("paste_clipped: the picture does not have the size of its box");
  // left and top count the columns and rows cut off at the start, while right and bottom are zero
  // or negative. A 10 x 10 source at {-5, -5, 5, 5} has left = 5, so 10 + 0 - 5 = 5 columns are
  // copied.
  int left = 0, top = 0, right = 0, bottom = 0;
  if (b[0] < 0) left = -b[0], b[0] = 0;
  if (b[1] < 0) top = -b[1], b[1] = 0;
  if (b[2] > tw) right = tw - b[2], b[2] = tw;
  if (b[3] > th) bottom = th - b[3], b[3] = th;
  const int K = target.bands();
  if (src.bands() != K) throw tools::ValueError("paste_clipped: the picture and the target differ in bands");
  const int cols = src.width + right - left;
  for (int r = 0; r < src.height + bottom - top; ++r) {
    // A box starting exactly at the right edge has no columns left; its clipped box is still
    // returned.
    if (cols <= 0) break;
    const uint8_t* s = src.px(left, top + r);
    std::copy(s, s + static_cast<size_t>(cols) * K, target.px(b[0], b[1] + r));
  }
  return b;
}

// Stops at the canvas edges, so a box already at column 0 grows only on its other sides. The steps
// after it work inside the box alone and rely on this extra room.
void Overlay::grow_box(int amount) {
  if (!npIm || !box) return;
  Box& b = *box;
  b.x1 = std::max(0, b.x1 - amount);
  b.y1 = std::max(0, b.y1 - amount);
  b.x2 = std::min(b.x2.value_or(npIm->width) + amount, npIm->width);
  b.y2 = std::min(b.y2.value_or(npIm->height) + amount, npIm->height);
}

void Overlay::prepare(bool useSetup) {
  // With useSetup the canvas is rebuilt without a comparison, from the copies already taken; the
  // settings are read only if no key was ever made.
  if (!useSetup) {
    if (is_up_to_date()) return;
  } else if (!currentIds) {
    is_up_to_date();  // the copies must exist before the steps read them
  }
  if (overlaySizeX.is_none() || overlaySizeX.as_int() == 0) {
    // The canvas is gone: no key may count it as current any more, or the
    // size's return to its earlier value would find nothing to merge.
    npIm.reset();
    ids = "None";
    return;
  }
  scale_and_place();
  // The new canvas has the picture's own alpha again. A flag left over from the last run would
  // make soft_edges() choose hard edges in the blend below.
  bgKeyed = false;
  // Without a canvas or with the picture wholly outside, there is nothing the
  // background and outline steps could work on.
  const bool placed = npIm && box;
  const auto bgCol = colour_of(overlayBgCol);
  if (placed && !overlayBgTrans.is_none()) {
    const std::string mode = overlayBgTrans.is(tools::Kind::Text) ? overlayBgTrans.as_text() : "";
    // The keying steps need the background colour found by the crop.
    if ((mode == "border" || mode == "color") && bgCol) {
      // The extra pixel of empty canvas becomes a frame in the background colour and links
      // background areas around the logo. The blend must come before the keying, which compares
      // colours only and would see the transparent pixels as black.
      grow_box(1);
      blend_alpha(*bgCol, *npIm);
      if (mode == "border")
        key_border_background(*npIm);
      else
        key_color_background(*npIm, *bgCol);
      if (appconf::debug()) imaging::write_png("result_overlay_prepare.png", *npIm);
    }
  }
  const int outline = int_or_zero(overlayOutlineAmount);
  if (placed && outline != 0) {
    // Growing makes room for the outline, painting puts its colour beneath the transparent pixels,
    // and only then does the dilation make them opaque and visible.
    grow_box(outline);
    paint_outline(*npIm);
    dilate_alpha(*npIm, outline);
  }
  // Stored last: if a step throws, ids keeps its earlier value and the new settings do not pass as
  // done.
  ids = currentIds.value_or(ids);
}

Colour Overlay::outline_color() const {
  const std::string c = overlayOutlineColor.is(tools::Kind::Text) ? overlayOutlineColor.as_text() : "";
  if (c == "white") return {255, 255, 255, 255};
  if (c == "black") return {0, 0, 0, 255};
  // Reached for "auto" and for any other text or value; white is the fallback when the crop found
  // no background colour.
  if (auto bg = colour_of(overlayBgCol)) return *bg;
  return {255, 255, 255, 255};
}

void Overlay::paint_outline(Picture& canvas) { blend_alpha(outline_color(), canvas); }

void Overlay::blend_alpha(const Colour& bgColor, Picture& canvas) {
  if (!box) return;
  if (soft_edges())
    backdrop::blend_alpha(to_colour(bgColor), canvas, to_backdrop(*box));
  else
    backdrop::blend_alpha_masked(to_colour(bgColor), canvas, to_backdrop(*box));
}

void Overlay::key_border_background(Picture& canvas, std::pair<int, int> origin) {
  if (!box) return;
  const auto bg = colour_of(overlayBgCol);
  if (!bg) return;
  const Rect r = rect_of(*box, canvas);
  if (r.w() <= 0 || r.h() <= 0) return;
  imaging::Matrix<uint8_t> nearMap(r.h(), r.w(), 0);
  for (int y = 0; y < r.h(); ++y)
    for (int x = 0; x < r.w(); ++x) nearMap(y, x) = near(canvas.px(r.x1 + x, r.y1 + y), *bg);

  // The seed: the origin when it is background, else the first background
  // pixel of the border (the top-left may be the picture itself when it is
  // clipped at the canvas edge). No background on the border: key nothing.
  int oy = std::clamp(origin.first, 0, r.h() - 1), ox = std::clamp(origin.second, 0, r.w() - 1);
  if (!nearMap(oy, ox)) {
    bool found = false;
    auto probe = [&](int y, int x) {
      if (!found && nearMap(y, x)) oy = y, ox = x, found = true;
    };
    // The first hit wins, in the order top row, left column, right column, bottom row.
    for (int x = 0; x < r.w(); ++x) probe(0, x);
    for (int y = 0; y < r.h(); ++y) probe(y, 0);
    for (int y = 0; y < r.h(); ++y) probe(y, r.w() - 1);
    for (int x = 0; x < r.w(); ++x) probe(r.h() - 1, x);
    if (!found) return;
  }

  const imaging::Matrix<int32_t> lab = imaging::label_regions(nearMap);
  // The region at the bottom-right corner, or else at the bottom-left, is removed as well, which
  // catches background that the picture cuts off from the seed. If both corners are picture,
  // corner stays 0.
  int32_t corner = 0;
  if (nearMap(r.h() - 1, r.w() - 1))
    corner = lab(r.h() - 1, r.w() - 1);
  else if (nearMap(r.h() - 1, 0))
    corner = lab(r.h() - 1, 0);
  const int32_t seed = lab(oy, ox);
  for (int y = 0; y < r.h(); ++y)
    for (int x = 0; x < r.w(); ++x) {
      const int32_t l = lab(y, x);
      // Label 0 marks the picture's pixels; without the first test they would match a corner of 0
      // and vanish.
      const bool background = l != 0 && (l == seed || l == corner);
      canvas.px(r.x1 + x, r.y1 + y)[3] = background ? 0 : 255;
    }
  bgKeyed = true;
}

void Overlay::key_color_background(Picture& canvas, const Colour& bgColor) {
  if (!box) return;
  const Rect r = rect_of(*box, canvas);
  for (int y = r.y1; y < r.y2; ++y)
    for (int x = r.x1; x < r.x2; ++x) {
      uint8_t* p = canvas.px(x, y);
      // Looks at each pixel by itself, so background enclosed by the picture goes too, unlike with
      // border keying. Partly transparent pixels end up fully opaque or fully transparent.
      p[3] = near(p, bgColor) ? 0 : 255;
    }
  bgKeyed = true;
}

void Overlay::dilate_alpha(Picture& canvas, int iterations) {
  if (iterations < 1) return;
  // The partly transparent rim turns opaque below and stands for one pass. At width 1 no dilation
  // remains, but the last loop still runs.
  if (translucency.value_or(false) && !bgKeyed) --iterations;
  if (!box) return;
  const Rect r = rect_of(*box, canvas);
  if (r.w() <= 0 || r.h() <= 0) return;
  imaging::Matrix<uint8_t> mask(r.h(), r.w(), 0);
  for (int y = 0; y < r.h(); ++y)
    for (int x = 0; x < r.w(); ++x) mask(y, x) = canvas.px(r.x1 + x, r.y1 + y)[3] > 0;
  // The cross spreads by city-block distance: two passes reach a pixel 2 to the right or 1 right
  // and 1 down, but not 2 right and 1 down.
  if (iterations >= 1) mask = imaging::binary_dilation_cross(mask, iterations);
  for (int y = 0; y < r.h(); ++y)
    for (int x = 0; x < r.w(); ++x) canvas.px(r.x1 + x, r.y1 + y)[3] = mask(y, x) ? 255 : 0;
}

void Overlay::merge(Picture& npCodeIm, int mode) {
  // Modes other than 2, 0 and 3 included, merge at full strength.
  const bool light = mode == 2;
  if (!npIm) return;
  if (light) {
    blend(npCodeIm, true);
  } else {
    blend(npCodeIm);
    if (appconf::debug()) imaging::write_png("result_overlay_prepare_merge.png", npCodeIm);
  }
}

void Overlay::blend(Picture& npCodeIm, bool light) {
  if (!box || !npIm) return;
  if (soft_edges())
    backdrop::blend(npCodeIm, *npIm, to_backdrop(*box), light);
  else
    backdrop::blend_masked(npCodeIm, *npIm, to_backdrop(*box), light);
}

imaging::PicturePtr overlay_from_config(imaging::PicturePtr pilImSrc) {
  if (pilImSrc) {
    auto ov = std::make_shared<Overlay>(std::move(pilImSrc));
    // An overlay without content is dropped here, so ws.overlay is either null or has a picture.
    // The constructor has already stored the crop that is returned.
    if (ov->has_picture()) {
      appconf::ws().overlay = std::move(ov);
      return appconf::qri().attr("pilImRgbaOl").as_picture();
    }
  }
  appconf::ws().overlay = nullptr;
  appconf::qri().set_attr("pilImRgbaOl", tools::Value());
  return nullptr;
}

void install() {
  // Unlike overlay_from_config, the hook returns an Overlay object even for none; has_picture() is
  // then false.
  appconf::register_overlay_hook([](const tools::Value& v) {
    return std::make_shared<Overlay>(v.is_none() ? imaging::PicturePtr() : v.as_picture());
  });
}

}  // namespace logolayer
