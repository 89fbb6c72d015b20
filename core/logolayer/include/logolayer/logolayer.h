// The overlay picture (a logo) laid over the code: the cropped picture lives
// in prj.qri.pilImRgbaOl, the Overlay builds from it a canvas as large as the
// code picture, removes the picture's background, draws an outline and merges
// the canvas into code images. A settings key keeps the canvas current.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/types.h"
#include "tools/errors.h"
#include "tools/value.h"

namespace rescale {
class Resizer;
}

namespace logolayer {

// What the overlay needs of the design document. The document implements it
// (besides appconf::DocumentBase) and is found through appconf::qrI().
class OverlayDocument {
 public:
  virtual ~OverlayDocument() = default;
  // (code edge without border, code edge with border) in pixels.
  virtual std::pair<int, int> get_size_pixels() = 0;
};

// Raised by nobody here; the document and the panes catch it.
class OverlayTooLargeError : public tools::Exception {
 public:
  OverlayTooLargeError() = default;
  std::string class_name() const override { return "OverlayTooLargeError"; }
};

// A rectangle of pixels: columns x1 .. x2-1, rows y1 .. y2-1. An end without
// value is the array's edge.
struct Box {
  int x1 = 0;
  int y1 = 0;
  std::optional<int> x2;
  std::optional<int> y2;
  bool operator==(const Box&) const = default;
};

// A colour as a list of 8-bit components (red, green, blue, maybe alpha).
using Colour = std::vector<int>;

class Overlay {
 public:
  // With a picture: crops it, stores the crop in prj.qri.pilImRgbaOl and the
  // background colour in prj.qri.overlayBgCol, and prepares the canvas.
  // Without one, or when the crop finds no content, the overlay holds no
  // picture (both settings none).
  explicit Overlay(imaging::PicturePtr pilImSrc);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // --- state -------------------------------------------------------------
  std::shared_ptr<imaging::Picture> npIm;  // the canvas, RGBA, or null
  std::optional<Box> box = Box{};          // null: placed wholly outside
  std::optional<bool> transparency;
  std::optional<bool> translucency;
  std::string ids = "None";
  std::optional<std::string> currentIds;
  std::unique_ptr<rescale::Resizer> resizer;
  bool bgKeyed = false;
  // Identity of this overlay in its settings key: a new picture with
  // unchanged settings still gives a new key.
  const std::string overlayId;

  // Copies of the prj.qri settings of the same names, taken by settings_key.
  tools::Value overlayAA, overlayOutlineColor, overlayBgCol, overlayBgTrans, overlayOutlineAmount,
      overlaySizeX, overlayPosX, overlayPosY;
  std::optional<int> sizePixels;

  // --- settings key --------------------------------------------------------
  std::string get_ids() { return settings_key(); }
  std::string settings_key();
  bool is_up_to_date();

  // --- placement -----------------------------------------------------------
  // A new canvas with the resized picture placed on it. Only the part of the
  // resized picture that falls on the canvas is made, so a logo far larger
  // than the code costs no more than the canvas.
  void scale_and_place();
  void grow_box(int amount = 1);
  bool has_picture() const;
  // The soft-edge rule: blended by alpha (true) or copied by mask (false).
  bool soft_edges() const;

  // --- preparation ---------------------------------------------------------
  void prepare(bool useSetup = false);
  Colour outline_color() const;
  void paint_outline(imaging::Picture& canvas);
  void blend_alpha(const Colour& bgColor, imaging::Picture& canvas);
  // Makes the background that touches the box's border transparent and the
  // rest opaque. The seed is the pixel at origin (row, column inside the box)
  // when it is near the background colour, else the first such pixel of the
  // box's border; with none there, nothing is keyed.
  void key_border_background(imaging::Picture& canvas, std::pair<int, int> origin = {0, 0});
  void key_color_background(imaging::Picture& canvas, const Colour& bgColor);
  void dilate_alpha(imaging::Picture& canvas, int iterations = 1);

  // --- merge -----------------------------------------------------------------
  // Full strength, or half strength when mode is 2. Call prepare() first.
  void merge(imaging::Picture& npCodeIm, int mode);
  void blend(imaging::Picture& npCodeIm, bool light = false);
};

// Sets ws.overlay from a picture (a new Overlay; the result is the cropped
// picture) or clears it and prj.qri.pilImRgbaOl for null or a picture
// without content (result null).
imaging::PicturePtr overlay_from_config(imaging::PicturePtr pilImSrc);

// Copies the source picture into the target at the box, clipped at the
// target's edges; the clipped box, or null when the box lies wholly outside.
// The source must have exactly the box's size.
std::optional<std::array<int, 4>> paste_clipped(imaging::Picture& npCodeIm, const imaging::Picture& npIm,
                                                const std::array<int, 4>& targetBox);

// The fitted height of a picture w x h shown W pixels wide: W / w x h with
// halves away from zero, at least 1 pixel (a very wide picture would give 0).
// A tall picture shown very wide gives more rows than int counts.
int64_t fitted_height(int64_t W, int w, int h);

// Registers the overlay constructor with appconf's project loading.
void install();

}  // namespace logolayer
