// The arithmetic of the preview, kept apart from Tk so that it can be checked
// without a display: zoom limits and texts, the layout of the zoomed picture
// in the canvas, the part of the picture a redraw cuts and enlarges, the
// conversions between window, picture, module and canvas positions, the
// lightened picture of a stale preview and the middle-ground brush.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "imaging/resize.h"
#include "imaging/types.h"

namespace viewpane {

inline constexpr double maxZoomPercent = 1600;
inline constexpr double minZoomPercent = 6.25;
// Screen pixels drawn beyond each side of the visible box (the redraw of a
// view step happens after the view moved; the margin only softens the edge).
inline constexpr int viewMargin = 16;

// A position in pixels or modules; an absent one is "no position".
using Pos = std::optional<std::pair<int, int>>;

// --- zoom ----------------------------------------------------------------------------

// z clamped to [minZoomPercent / 100, maxZoomPercent / 100].
double clamp_zoom(double z);
// The selector's text of z: z × 100 with two decimals and "%" ("50.00%").
std::string zoom_text(double z);
// The zoom a typed text asks for: its digits, points and commas (a comma
// read as a point) as a percentage, divided by 100. None when nothing
// readable is left ("abc", "1.2.3").
std::optional<double> parse_zoom_text(const std::string& text);

// What one zoom event asks for: wheel button 4 / delta 120 / "+" zoom in,
// button 5 / delta -120 / "-" zoom out. Any other event asks for nothing.
struct ZoomSteps {
  bool in = false;
  bool out = false;
};
ZoomSteps zoom_steps(int num, int delta, const std::string& character, const std::string& keysym);

// Where the view goes after a zoom step so that the picture point under
// the window point stays there (see ViewPane::_zoom).
struct ZoomAnchor {
  int picW = 0, picH = 0;   // picture size in picture pixels
  Pos picPoint;             // picture pixel under the pointer, before the zoom
  Pos winPoint;             // the pointer in window pixels, if any
  int cw = 0, ch = 0;       // canvas size before the zoom
  double zoom = 1;          // the new zoom factor
  int cw2 = 0, ch2 = 0;     // canvas size after the zoom (the root may have been re-fitted)
  int scrollW = 0, scrollH = 0;  // the new scroll region
};
// The (x, y) view fractions to move to; a negative one acts as 0.
std::pair<double, double> zoom_fractions(const ZoomAnchor& a);

// --- layout -------------------------------------------------------------------------------

struct Layout {
  int scrollW = 0, scrollH = 0;  // zoomed picture size, truncated
  int canXoff = 0, canYoff = 0;  // centring offsets of a picture smaller than the canvas
  int scrollableX = 0, scrollableY = 0;  // 1 while the zoomed picture is wider (taller)
};
// With no picture (picW < 0) the scroll size given is kept.
Layout layout(int picW, int picH, double zoom, int canW, int canH, int keepScrollW = 100, int keepScrollH = 100);

// --- the part a redraw shows -----------------------------------------------------------

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Box&) const = default;
};
struct IBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const IBox&) const = default;
};

// How get_tk_im turns the picture into the shown image.
struct CutPlan {
  enum class Kind {
    Whole,    // zoom 1: the picture itself
    Shrink,   // below 1: the whole picture brought to (width, height) by bilinear halving steps
    Enlarge,  // above 1: `cut` of the picture resampled to (width, height)
    Empty,    // above 1, but the view box lies beyond the picture: nothing to show
  };
  Kind kind = Kind::Whole;
  IBox cut;      // in picture pixels (Enlarge)
  IBox tkImBox;  // in zoomed-picture pixels; (0, 0, 0, 0) at and below 100 %
  int width = 0, height = 0;  // size of the shown image
  imaging::Filter filter = imaging::Filter::NEAREST;  // nearest for whole-number zooms, else linear
};
// W × H picture, the visible box in zoomed-picture pixels, zoom z. A z that
// is no number fails with ValueError. Below 100 % each side of the target is
// at least one pixel (6.25 % of a picture narrower than 8 pixels would be 0).
CutPlan plan_cut(int W, int H, const Box& viewBox, double z);

// The rectangle (left, top, right, bottom) of pic; the box must lie inside.
imaging::Picture crop(const imaging::Picture& pic, const IBox& box);
// The box of pic enlarged z times, every pixel a z × z block: the same
// picture as nearest sampling of the box onto z times its size.
imaging::Picture enlarge_blocks(const imaging::Picture& pic, const IBox& box, int z);
// The picture the plan shows (the very picture for Whole, null for Empty).
imaging::PicturePtr view_picture(const imaging::PicturePtr& pic, const CutPlan& plan);

// --- stale pictures and exports --------------------------------------------------------

// Every sample c (alpha too) becomes 255 - (255 - c) div 2, halfway to white
// rounded up; the result is RGBA.
imaging::Picture gray_out_picture(const imaging::Picture& pic);
// pilImage as RGB when `shown` has four bands whose alpha is 255 everywhere;
// null otherwise.
imaging::PicturePtr rgb_if_opaque(const imaging::Picture& shown, const imaging::PicturePtr& pilImage);
// The folder part of the absolute form of a file name.
std::string folder_of(const std::string& filename);

// --- positions ------------------------------------------------------------------------------

// Canvas position (canvasx/canvasy, truncated) to the picture pixel under it.
Pos window_to_image(int cx, int cy, int canXoff, int canYoff, double zoom);
// Picture pixel to module: floor(x / s) - b, -1 left of or above the symbol.
Pos image_to_module(const Pos& p, int borderOffsetModules, int moduleSizePixels);
// Top-left corner of a module in the picture zoomed by `zoom` (truncated).
Pos module_to_image(const Pos& m, int borderOffsetModules, int moduleSizePixels, double zoom);
std::pair<int, int> image_to_canvas(std::pair<int, int> p, double zoom, int canXoff, int canYoff);
// The module cursor's rectangle for the module whose canvas corner is (x0, y0).
Box cursor_rect(std::pair<int, int> canvasCorner, int moduleSizePixels, double zoom);
// Whether a module position lies on the symbol of n × n modules.
bool on_symbol(const Pos& m, int n);

// --- middle-ground brush ----------------------------------------------------------------

// Sets a (two-dimensional, indexed [row, column]) to `color` in the square
// of `w` × `h` pixels whose top-left corner is `corner`, cut at the edges.
// Returns whether it wrote anything. A negative corner coordinate starts at 0.
bool mg_paint_array(imaging::Array& a, std::pair<int, int> corner, int w, int h, double color);

}  // namespace viewpane
