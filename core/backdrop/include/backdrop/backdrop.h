// The picture layers of a design: the foreground ("Dark image") and the
// background ("Light image") picture, kept in the project settings
// (prj.qri.pilImFg, prj.qri.pilImBg) with one BackdropItem each in the
// working state, which hands the picture out at the size of the code picture.
// Also the conversion of loaded pictures to the RGBA form the layers expect.
#pragma once

#include <optional>
#include <string>

#include "imaging/types.h"
#include "rescale/rescale.h"
#include "tools/value.h"

namespace backdrop {

using imaging::PicturePtr;
using rescale::Size;

// A new RGBA picture: converted by the mode rules, then as array_to_rgba.
PicturePtr to_rgba(const imaging::Picture& pilIm);
PicturePtr to_rgba(const PicturePtr& pilIm);
// A new RGBA picture in which every pixel (0, 0, 0, 0) has become fully
// transparent white (255, 255, 255, 0); all others keep their samples.
// Takes an RGBA picture or a uint8 array of height x width x 4 samples.
PicturePtr array_to_rgba(const imaging::Picture& rgba);
PicturePtr array_to_rgba(const imaging::Array& samples);

// One layer. The picture itself stays in the settings: the item reads it
// whenever it has to scale it, and keeps the last scaled copy.
class BackdropItem {
 public:
  explicit BackdropItem(std::string appconfItem = "pilImFg");
  BackdropItem(const BackdropItem&) = delete;
  BackdropItem& operator=(const BackdropItem&) = delete;

  std::string appconfItem;         // "pilImFg" or "pilImBg", the key in prj.qri
  std::optional<Size> cacheSize;   // the size cacheNpIm was made for
  PicturePtr cacheNpIm;            // the picture at cacheSize; null before the first scaling
  std::string ids;                 // fresh for every item

  // The picture at n x n or at size, bilinear in halving steps; the very
  // same picture again while the size stays; null while the setting is none.
  PicturePtr get(int n);
  PicturePtr get(Size size);
};

// Store the picture (or none) in the setting and put a fresh item (or none)
// into the layer slot. Return the very picture given.
PicturePtr set_foreground(const PicturePtr& pilIm);
PicturePtr set_background(const PicturePtr& pilIm);

// Registers set_foreground and set_background with appconf, whose project
// loading calls them. Call once at start-up, before the first load.
void install();

}  // namespace backdrop
