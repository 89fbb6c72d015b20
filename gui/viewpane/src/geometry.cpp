/*
 * Does the arithmetic behind the pane as free functions that hold no state and touch no widget.
 * Drawing uses layout for scroll size and offsets, plan_cut for the part to cut and view_picture
 * for its pixels. Pointer positions go from canvas to picture to module, and back again for the
 * cursor rectangle. The picture functions leave their input unchanged, while mg_paint_array writes
 * into the array it is given.
 */
#include "viewpane/geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "imaging/convert.h"
#include "rescale/rescale.h"
#include "tools/errors.h"

namespace viewpane {

namespace {

// Integer part, as a Python int() of a float.
int trunc_int(double v) { return static_cast<int>(std::trunc(v)); }
// Halves away from zero.
int round_int(double v) { return static_cast<int>(std::lround(v)); }
// Rounds towards minus infinity, where the division operator rounds towards zero: -3 and 10 give
// quotient 0 with remainder -3, and the differing signs bring it down to -1.
int floor_div(int a, int b) {
  int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

double clamp_zoom(double z) {
  if (z < minZoomPercent / 100) z = minZoomPercent / 100;
  if (z > maxZoomPercent / 100) z = maxZoomPercent / 100;
  return z;
}

std::string zoom_text(double z) {
  // to_chars: the user's locale must not turn the point into a comma.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, z * 100.0, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr) + "%";
}

std::optional<double> parse_zoom_text(const std::string& text) {
  std::string kept;
  // strchr also finds the terminating zero of its string, hence the second test; signs, blanks and
  // the percent sign are dropped.
  for (char c : text)
    if (std::strchr("0123456789.,", c) && c != '\0') kept += c == ',' ? '.' : c;
  if (kept.empty()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(kept.data(), kept.data() + kept.size(), v, std::chars_format::fixed);
  // The whole kept text must be one number: "12,5 %" is kept as 12.5 and gives 0.125, while
  // "1.000,5" becomes 1.000.5, stops at the second point and gives nullopt.
  if (r.ec != std::errc() || r.ptr != kept.data() + kept.size() || !std::isfinite(v)) return std::nullopt;
  return v / 100;
}

ZoomSteps zoom_steps(int num, int delta, const std::string& character, const std::string& keysym) {
  ZoomSteps s;
  s.in = num == 4 || delta == 120 || character == "+" || keysym == "plus";
  s.out = num == 5 || delta == -120 || character == "-" || keysym == "minus";
  return s;
}

std::pair<double, double> zoom_fractions(const ZoomAnchor& a) {
  const double W = std::round(a.picW * a.zoom), H = std::round(a.picH * a.zoom);
  double px = 0, py = 0;
  if (a.picPoint) {
    px = std::clamp(a.picPoint->first, 0, a.picW);
    py = std::clamp(a.picPoint->second, 0, a.picH);
  }
  double x = 0, y = 0;
  // Without a pointer position, or with one outside the canvas, the middle of the picture is aimed
  // at the middle of the window.
  const bool inside = a.winPoint && a.picPoint && a.winPoint->first >= 0 && a.winPoint->second >= 0 &&
                      a.winPoint->first < a.cw && a.winPoint->second < a.ch;
  if (!inside) {
    px = a.picW / 2.0;
    py = a.picH / 2.0;
    x = a.cw / 2.0;
    y = a.ch / 2.0;
  } else {
    x = a.winPoint->first;
    y = a.winPoint->second;
    if (W <= a.cw) {
      px = W / 2;
      x = a.cw / 2.0;
    }
    if (H <= a.ch) {
      py = H / 2;
      y = a.ch / 2.0;
    }
  }
  // Puts picture point px under window position x: point 100 at zoom 2, x 50 and scroll width 800
  // give (200 - 50) / 800 = 0.1875, a left edge at 150. An axis that fits the window stays at 0,
  // which also avoids dividing by a zero scroll size.
  const double fx = a.cw2 >= a.scrollW ? 0.0 : (px * a.zoom - x) / a.scrollW;
  const double fy = a.ch2 >= a.scrollH ? 0.0 : (py * a.zoom - y) / a.scrollH;
  return {fx, fy};
}

Layout layout(int picW, int picH, double zoom, int canW, int canH, int keepScrollW, int keepScrollH) {
  Layout l;
  l.scrollW = keepScrollW;
  l.scrollH = keepScrollH;
  // A negative width stands for no picture; the scroll size passed in is then kept.
  if (picW >= 0) {
    l.scrollW = trunc_int(picW * zoom);
    l.scrollH = trunc_int(picH * zoom);
  }
  if (canW > l.scrollW) l.canXoff = (canW - l.scrollW) / 2;
  if (canH > l.scrollH) l.canYoff = (canH - l.scrollH) / 2;
  l.scrollableX = canW < l.scrollW ? 1 : 0;
  l.scrollableY = canH < l.scrollH ? 1 : 0;
  return l;
}

CutPlan plan_cut(int W, int H, const Box& vb, double z) {
  CutPlan p;
  if (z == 1) {
    p.kind = CutPlan::Kind::Whole;
    p.width = W;
    p.height = H;
    return p;
  }
  if (z < 1) {
    p.kind = CutPlan::Kind::Shrink;
    p.width = std::max(1, round_int(W * z));
    p.height = std::max(1, round_int(H * z));
    return p;
  }
  if (!(z > 1)) throw tools::ValueError("zoom factor is not a number");
  const double m = viewMargin;
  // The view box is in zoomed pixels, so dividing by z gives source pixels. The margin and one
  // more source pixel on each side come before the clamping, so that truncation leaves no edge
  // uncovered.
  int left = trunc_int((vb.x0 - m) / z) - 1;
  int top = trunc_int((vb.y0 - m) / z) - 1;
  int right = trunc_int(std::ceil((vb.x1 + m) / z) + 1);
  int bottom = trunc_int(std::ceil((vb.y1 + m) / z) + 1);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > W) right = W;
  if (bottom > H) bottom = H;
  p.cut = {left, top, right, bottom};
  if (right <= left || bottom <= top) {
    p.kind = CutPlan::Kind::Empty;
    return p;
  }
  p.kind = CutPlan::Kind::Enlarge;
  // Both edges are rounded and the size is their difference, so the cut lies where the fully
  // enlarged picture would have it: source 10 to 21 at 1.5 covers 15 to 32, 17 pixels.
  p.tkImBox = {round_int(left * z), round_int(top * z), round_int(right * z), round_int(bottom * z)};
  p.width = p.tkImBox.x1 - p.tkImBox.x0;
  p.height = p.tkImBox.y1 - p.tkImBox.y0;
  p.filter = std::fmod(z, 1.0) != 0 ? imaging::Filter::BILINEAR : imaging::Filter::NEAREST;
  return p;
}

imaging::Picture crop(const imaging::Picture& pic, const IBox& b) {
  if (b.x0 < 0 || b.y0 < 0 || b.x1 > pic.width || b.y1 > pic.height || b.x1 < b.x0 || b.y1 < b.y0)
    throw tools::ValueError("crop box lies outside the picture");
  imaging::Picture out(pic.mode, b.x1 - b.x0, b.y1 - b.y0);
  const size_t rowBytes = out.stride();
  for (int y = 0; y < out.height; ++y)
    if (rowBytes) std::memcpy(out.px(0, y), pic.px(b.x0, b.y0 + y), rowBytes);
  return out;
}

imaging::Picture enlarge_blocks(const imaging::Picture& pic, const IBox& cut, int z) {
  if (cut.x0 < 0 || cut.y0 < 0 || cut.x1 > pic.width || cut.y1 > pic.height || cut.x1 <= cut.x0 || cut.y1 <= cut.y0 ||
      z < 1)
    throw tools::ValueError("enlarge box lies outside the picture");
  const int bands = pic.bands();
  imaging::Picture out;
  out.mode = pic.mode;
  out.width = (cut.x1 - cut.x0) * z;
  out.height = (cut.y1 - cut.y0) * z;
  // Rows are appended to reserved room: the picture is never zero-filled first.
  const size_t rowBytes = out.stride();
  out.data.reserve(rowBytes * static_cast<size_t>(out.height));
  std::vector<uint8_t> row(rowBytes);
  // Each source row is widened once and then appended z times: pixels A B at z 3 give AAABBB in
  // three rows.
  for (int sy = cut.y0; sy < cut.y1; ++sy) {
    uint8_t* d = row.data();
    const uint8_t* s = pic.px(cut.x0, sy);
    for (int sx = cut.x0; sx < cut.x1; ++sx, s += bands)
      for (int k = 0; k < z; ++k, d += bands) std::memcpy(d, s, static_cast<size_t>(bands));
    for (int k = 0; k < z; ++k) out.data.insert(out.data.end(), row.begin(), row.end());
  }
  return out;
}

imaging::PicturePtr view_picture(const imaging::PicturePtr& pic, const CutPlan& plan) {
  switch (plan.kind) {
    case CutPlan::Kind::Whole: return pic;
    case CutPlan::Kind::Shrink: return rescale::resize_linear(pic, {plan.width, plan.height});
    case CutPlan::Kind::Enlarge:
      if (plan.filter == imaging::Filter::NEAREST) {
        // A whole-number zoom: nearest sampling makes every picture pixel a
        // z × z block, which is copied instead of sampled pixel by pixel.
        const int z = plan.width / (plan.cut.x1 - plan.cut.x0);
        if (z * (plan.cut.x1 - plan.cut.x0) == plan.width && z * (plan.cut.y1 - plan.cut.y0) == plan.height)
          return imaging::share(enlarge_blocks(*pic, plan.cut, z));
      }
      return rescale::resize(imaging::share(crop(*pic, plan.cut)), {plan.width, plan.height}, plan.filter);
    case CutPlan::Kind::Empty: return nullptr;
  }
  return nullptr;
}

imaging::Picture gray_out_picture(const imaging::Picture& pic) {
  imaging::Picture light = pic;
  // Each byte moves half of its distance to 255: 0 becomes 128, 255 stays. This works on a copy,
  // so other holders of the picture do not see it.
  for (auto& c : light.data) c = static_cast<uint8_t>(255 - (255 - c) / 2);
  if (light.mode == imaging::Mode::RGBA) return light;
  if (light.mode == imaging::Mode::CMYK) throw tools::ValueError("a CMYK picture cannot be greyed out");
  return imaging::convert(light, imaging::Mode::RGBA);
}

imaging::PicturePtr rgb_if_opaque(const imaging::Picture& shown, const imaging::PicturePtr& pilImage) {
  if (shown.bands() != 4 || shown.mode != imaging::Mode::RGBA) return nullptr;
  const size_t n = static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height);
  // One pixel with alpha below 255 is enough for null, and the caller then keeps the alpha
  // channel. The test reads shown, the conversion takes pilImage.
  for (size_t i = 0; i < n; ++i)
    if (shown.data[i * 4 + 3] != 255) return nullptr;
  return imaging::share(imaging::convert(*pilImage, imaging::Mode::RGB));
}

std::string folder_of(const std::string& filename) {
  return std::filesystem::absolute(std::filesystem::path(filename)).parent_path().string();
}

Pos window_to_image(int cx, int cy, int canXoff, int canYoff, double zoom) {
  return std::make_pair(trunc_int((cx - canXoff) / zoom), trunc_int((cy - canYoff) / zoom));
}

Pos image_to_module(const Pos& p, int b, int s) {
  if (!p) return std::nullopt;
  // With 4 border modules of 10 pixels, pixel 57 lies in step 5 and so in column 1. Positions in
  // the left or top border become -1; past the far edge the number runs on and on_symbol rejects
  // it.
  int col = floor_div(p->first, s) - b;
  int row = floor_div(p->second, s) - b;
  if (col < 0) col = -1;
  if (row < 0) row = -1;
  return std::make_pair(col, row);
}

Pos module_to_image(const Pos& m, int b, int s, double zoom) {
  if (!m) return std::nullopt;
  // The way back, to a module's top left corner: column 1 with that border at zoom 0.5 gives (1 +
  // 4) * 10 * 0.5 = 25.
  return std::make_pair(trunc_int(static_cast<double>((m->first + b) * s) * zoom),
                        trunc_int(static_cast<double>((m->second + b) * s) * zoom));
}

std::pair<int, int> image_to_canvas(std::pair<int, int> p, double zoom, int canXoff, int canYoff) {
  return {trunc_int(p.first * zoom + canXoff), trunc_int(p.second * zoom + canYoff)};
}

Box cursor_rect(std::pair<int, int> c, int s, double zoom) {
  return {static_cast<double>(c.first - 1), static_cast<double>(c.second - 1), c.first + s * zoom,
          c.second + s * zoom};
}

bool on_symbol(const Pos& m, int n) {
  return m && m->first >= 0 && m->second >= 0 && m->first < n && m->second < n;
}

namespace {
// Integers narrower than 64 bits go through long long, so the fraction is cut off and the low
// bytes are kept: 300.7 as U8 is 300, then 44. memcpy is used because p need not be aligned for
// the wider types.
void store_element(imaging::Array& a, size_t i, double v) {
  uint8_t* p = a.bytes.data() + i * imaging::dtype_size(a.dtype);
  switch (a.dtype) {
    case imaging::DType::Bool: *p = v != 0 ? 1 : 0; break;
    case imaging::DType::U8: *p = static_cast<uint8_t>(static_cast<long long>(v)); break;
    case imaging::DType::I8: *p = static_cast<uint8_t>(static_cast<int8_t>(static_cast<long long>(v))); break;
    case imaging::DType::I16: { auto x = static_cast<int16_t>(static_cast<long long>(v)); std::memcpy(p, &x, 2); break; }
    case imaging::DType::I32: { auto x = static_cast<int32_t>(static_cast<long long>(v)); std::memcpy(p, &x, 4); break; }
    case imaging::DType::I64: { auto x = static_cast<int64_t>(v); std::memcpy(p, &x, 8); break; }
    case imaging::DType::F32: { auto x = static_cast<float>(v); std::memcpy(p, &x, 4); break; }
    case imaging::DType::F64: std::memcpy(p, &v, 8); break;
  }
}
}  // namespace

bool mg_paint_array(imaging::Array& a, std::pair<int, int> corner, int w, int h, double color) {
  if (a.shape.size() != 2) throw tools::ValueError("the middle-ground array is not two-dimensional");
  const long long rows = a.shape[0], cols = a.shape[1];
  long long x0 = std::max(0, corner.first), y0 = std::max(0, corner.second);
  // The brush is clipped at the far edges: 10 wide at column 95 of 100 fills 95 to 99. False means
  // that nothing was written.
  long long x1 = x0 + w, y1 = y0 + h;
  if (x1 > cols) x1 = cols;
  if (y1 > rows) y1 = rows;
  if (x1 <= x0 || y1 <= y0) return false;
  for (long long y = y0; y < y1; ++y)
    for (long long x = x0; x < x1; ++x) store_element(a, static_cast<size_t>(y * cols + x), color);
  return true;
}

}  // namespace viewpane
