// The preview's arithmetic without a display: zoom limits and texts, the
// cut a redraw makes at several zooms and scroll positions, the layout, the
// lightened picture and the window → picture → module conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/types.h"
#include "rescale/rescale.h"
#include "tools/errors.h"
#include "viewpane/geometry.h"

namespace {

using namespace viewpane;
using imaging::Mode;
using imaging::Picture;

TEST(Zoom, ClampAndText) {
  struct Case { double in; double z; const char* text; };
  for (const Case& c : {Case{0.5, 0.5, "50.00%"}, Case{20, 16, "1600.00%"}, Case{0.01, 0.0625, "6.25%"},
                        Case{0.125, 0.125, "12.50%"}, Case{16, 16, "1600.00%"}, Case{1.0 / 3, 1.0 / 3, "33.33%"}}) {
    EXPECT_DOUBLE_EQ(clamp_zoom(c.in), c.z) << c.in;
    EXPECT_EQ(zoom_text(clamp_zoom(c.in)), c.text) << c.in;
  }
}

TEST(Zoom, TypedTexts) {
  EXPECT_DOUBLE_EQ(*parse_zoom_text("12,5 %"), 0.125);
  EXPECT_DOUBLE_EQ(*parse_zoom_text("50.00%"), 0.5);
  EXPECT_DOUBLE_EQ(*parse_zoom_text("3000"), 30);  // clamped later by set_zoom
  EXPECT_DOUBLE_EQ(*parse_zoom_text(" 37 "), 0.37);
  EXPECT_FALSE(parse_zoom_text("abc"));
  EXPECT_FALSE(parse_zoom_text("1.2.3"));
  EXPECT_FALSE(parse_zoom_text(""));
  EXPECT_FALSE(parse_zoom_text("%"));
}

TEST(Zoom, EventsThatZoom) {
  EXPECT_TRUE(zoom_steps(4, 0, "", "").in);
  EXPECT_TRUE(zoom_steps(0, 120, "", "").in);
  EXPECT_TRUE(zoom_steps(0, 0, "+", "plus").in);
  EXPECT_TRUE(zoom_steps(0, 0, "", "plus").in);  // Control-plus has no character
  EXPECT_TRUE(zoom_steps(5, 0, "", "").out);
  EXPECT_TRUE(zoom_steps(0, -120, "", "").out);
  EXPECT_TRUE(zoom_steps(0, 0, "-", "minus").out);
  for (int d : {240, 1, -1, -240}) {
    auto s = zoom_steps(0, d, "", "");
    EXPECT_FALSE(s.in || s.out) << d;
  }
}

TEST(Zoom, AnchorKeepsThePicturePointUnderThePointer) {
  // A 1000 x 1000 picture at zoom 1 in a 400 x 300 window, pointer at (100, 50)
  // over picture pixel (300, 250); after zooming to 2 that pixel is at
  // 600 - 100 = 500 of the 2000-wide region.
  ZoomAnchor a{1000, 1000, std::make_pair(300, 250), std::make_pair(100, 50), 400, 300, 2.0, 400, 300, 2000, 2000};
  auto [fx, fy] = zoom_fractions(a);
  EXPECT_DOUBLE_EQ(fx, 500.0 / 2000);
  EXPECT_DOUBLE_EQ(fy, 450.0 / 2000);
  // The pointer outside the window: the picture's centre to the window's centre.
  a.winPoint = std::make_pair(-5, 10);
  std::tie(fx, fy) = zoom_fractions(a);
  EXPECT_DOUBLE_EQ(fx, (1000 - 200) / 2000.0);
  EXPECT_DOUBLE_EQ(fy, (1000 - 150) / 2000.0);
  // A picture point beyond the picture is clamped to its edge.
  a.winPoint = std::make_pair(399, 0);
  a.picPoint = std::make_pair(1500, -20);
  std::tie(fx, fy) = zoom_fractions(a);
  EXPECT_DOUBLE_EQ(fx, (2000 - 399) / 2000.0);
  EXPECT_DOUBLE_EQ(fy, 0.0);
  // A zoomed picture narrower than the window: fraction 0.
  ZoomAnchor small{100, 100, std::make_pair(10, 10), std::make_pair(10, 10), 400, 300, 2.0, 400, 300, 200, 200};
  EXPECT_EQ(zoom_fractions(small), std::make_pair(0.0, 0.0));
}

TEST(Layout, CentresAndScrolls) {
  struct Case { int w, h; double z; int cw, ch; Layout want; };
  const Case cases[] = {
      {400, 300, 1.0, 400, 300, {400, 300, 0, 0, 0, 0}},      // exactly the canvas
      {100, 500, 1.0, 401, 300, {100, 500, 150, 0, 0, 1}},    // narrower, taller; odd difference
      {492, 492, 0.5, 400, 300, {246, 246, 77, 27, 0, 0}},
      {492, 492, 0.0625, 400, 300, {30, 30, 185, 135, 0, 0}},  // 30.75 truncated
      {2172, 2172, 16, 600, 500, {34752, 34752, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    Layout l = layout(c.w, c.h, c.z, c.cw, c.ch);
    EXPECT_EQ(l.scrollW, c.want.scrollW);
    EXPECT_EQ(l.scrollH, c.want.scrollH);
    EXPECT_EQ(l.canXoff, c.want.canXoff);
    EXPECT_EQ(l.canYoff, c.want.canYoff);
    EXPECT_EQ(l.scrollableX, c.want.scrollableX);
    EXPECT_EQ(l.scrollableY, c.want.scrollableY);
  }
  Layout none = layout(-1, -1, 2.0, 300, 300);  // no picture: the 100 x 100 region stays
  EXPECT_EQ(none.scrollW, 100);
  EXPECT_EQ(none.canXoff, 100);
}

TEST(CutPlan, AtSeveralZoomsAndScrollPositions) {
  using K = CutPlan::Kind;
  struct Case { int W, H; Box vb; double z; K kind; IBox cut; IBox tk; int w, h; imaging::Filter f; };
  const Case cases[] = {
      {301, 301, {0, 0, 100, 100}, 1.0, K::Whole, {}, {}, 301, 301, imaging::NEAREST},
      {301, 301, {0, 0, 100, 100}, 0.5, K::Shrink, {}, {}, 151, 151, imaging::NEAREST},  // 150.5 rounds up
      {5, 7, {0, 0, 1, 1}, 0.0625, K::Shrink, {}, {}, 1, 1, imaging::NEAREST},  // never 0 pixels
      {500, 500, {0, 0, 400, 300}, 2, K::Enlarge, {0, 0, 209, 159}, {0, 0, 418, 318}, 418, 318, imaging::NEAREST},
      {1000, 1000, {100, 50, 700, 450}, 1.5, K::Enlarge, {55, 21, 479, 312}, {83, 32, 719, 468}, 636, 436,
       imaging::BILINEAR},
      {300, 300, {3000, 1000, 3600, 1500}, 16, K::Enlarge, {185, 60, 227, 96}, {2960, 960, 3632, 1536}, 672, 576,
       imaging::NEAREST},
      // The view's right edge at the end of the zoomed picture: cut at W, image ends at W × z.
      {300, 300, {4200, 0, 4800, 400}, 16, K::Enlarge, {260, 0, 300, 27}, {4160, 0, 4800, 432}, 640, 432,
       imaging::NEAREST},
      // A view box beyond the picture: nothing to show, no failure.
      {10, 10, {400, 400, 500, 500}, 4, K::Empty, {95, 95, 10, 10}, {}, 0, 0, imaging::NEAREST},
  };
  for (const Case& c : cases) {
    CutPlan p = plan_cut(c.W, c.H, c.vb, c.z);
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " at " << c.z);
    EXPECT_EQ(p.kind, c.kind);
    if (c.kind == K::Enlarge || c.kind == K::Empty) {
      EXPECT_EQ(p.cut, c.cut);
    }
    EXPECT_EQ(p.tkImBox, c.tk);
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
    if (c.kind == K::Enlarge) {
      EXPECT_EQ(p.filter, c.f);
    }
  }
  EXPECT_THROW(plan_cut(10, 10, {}, std::nan("")), tools::ValueError);
}

TEST(CutPlan, TheShownPictureIsBoundedByTheWindow) {
  // A version-40 design (2172 px) at 1600 % in a 600 x 500 window: the shown
  // image covers the window and the margins, never the 34752 px picture.
  for (double x0 : {0.0, 10000.0, 34152.0}) {
    CutPlan p = plan_cut(2172, 2172, {x0, 0, x0 + 600, 500}, 16);
    EXPECT_LE(p.width, 600 + 2 * viewMargin + 4 * 16);
    EXPECT_GE(p.width, 600);
    EXPECT_LE(p.height, 500 + 2 * viewMargin + 4 * 16);
  }
}

TEST(CutPlan, WholeNumberZoomsMakeBlocks) {
  Picture pic(Mode::RGB, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pic.px(x, y)[0] = static_cast<uint8_t>(x * 10 + y);
  auto ptr = imaging::share(pic);
  CutPlan p = plan_cut(4, 4, {0, 0, 8, 8}, 2);
  auto shown = view_picture(ptr, p);
  ASSERT_EQ(shown->width, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(shown->px(x, y)[0], (x / 2) * 10 + y / 2);
  EXPECT_EQ(view_picture(ptr, plan_cut(4, 4, {}, 1.0)), ptr);  // the very picture at 100 %
  EXPECT_EQ(view_picture(ptr, plan_cut(4, 4, {}, 0.0625))->width, 1);
}

TEST(CutPlan, BlockCopiesAreNearestSampling) {
  // Odd sizes and RGBA: the block copy must give the resampler's very pixels.
  Picture pic(Mode::RGBA, 37, 23);
  for (size_t i = 0; i < pic.data.size(); ++i) pic.data[i] = static_cast<uint8_t>(i * 7 + i / 5);
  auto ptr = imaging::share(pic);
  for (int z : {2, 3, 4, 16}) {
    const IBox box{3, 5, 30, 22};
    Picture want = *rescale::resize(imaging::share(crop(pic, box)), {27 * z, 17 * z}, imaging::NEAREST);
    EXPECT_EQ(enlarge_blocks(pic, box, z), want) << z;
  }
  CutPlan p = plan_cut(37, 23, {40, 20, 80, 60}, 4);
  EXPECT_EQ(*view_picture(ptr, p), *rescale::resize(imaging::share(crop(pic, p.cut)), {p.width, p.height},
                                                    imaging::NEAREST));
}

TEST(GrayOut, HalfwayToWhiteRoundedUp) {
  Picture rgb(Mode::RGB, 3, 2);
  const uint8_t in[] = {0, 1, 100, 128, 254, 255};
  const uint8_t want[] = {128, 128, 178, 192, 255, 255};
  for (int i = 0; i < 6; ++i) rgb.data[i] = in[i];
  Picture g = gray_out_picture(rgb);
  ASSERT_EQ(g.mode, Mode::RGBA);
  ASSERT_EQ(g.width, 3);
  for (int i = 0; i < 6; ++i) {
    int px = i / 3, band = i % 3;
    EXPECT_EQ(g.data[px * 4 + band], want[i]) << int(in[i]);
  }
  for (int p = 0; p < 6; ++p) EXPECT_EQ(g.data[p * 4 + 3], 255);
  Picture rgba(Mode::RGBA, 1, 1, 0);  // transparent black
  Picture h = gray_out_picture(rgba);
  EXPECT_EQ(h.data, (std::vector<uint8_t>{128, 128, 128, 128}));
  EXPECT_EQ(gray_out_picture(h).data, (std::vector<uint8_t>{192, 192, 192, 192}));
}

TEST(Export, RgbIfOpaque) {
  Picture opaque(Mode::RGBA, 2, 2, 255);
  auto o = imaging::share(opaque);
  auto r = rgb_if_opaque(opaque, o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->mode, Mode::RGB);
  Picture one = opaque;
  one.data[7] = 254;
  EXPECT_FALSE(rgb_if_opaque(one, imaging::share(one)));
  Picture rgb(Mode::RGB, 2, 2);
  EXPECT_FALSE(rgb_if_opaque(rgb, imaging::share(rgb)));
}

TEST(Positions, WindowToModuleAtTheQuietZoneEdges) {
  const int b = 2, s = 12;
  struct Case { int cx; int canXoff; double z; int picX; int modX; };
  const Case cases[] = {
      {35, 10, 0.5, 50, 2},
      {5, 10, 0.5, -10, -1},   // floor(-10/12) - 2 = -3, reported as -1
      {21, 10, 0.5, 22, -1},   // quiet zone, last pixel before the symbol
      {22, 10, 0.5, 24, 0},    // a boundary pixel belongs to the module right of it
      {-1, 0, 2, 0, -1},       // -0.5 truncated toward zero: picture column 0
      {276, 0, 1, 276, 21},    // right of a 21-module symbol: n, not clamped
      {275, 0, 1, 275, 20},
  };
  for (const Case& c : cases) {
    Pos p = window_to_image(c.cx, 0, c.canXoff, 0, c.z);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->first, c.picX) << c.cx;
    EXPECT_EQ(image_to_module(p, b, s)->first, c.modX) << c.cx;
  }
  EXPECT_FALSE(image_to_module(std::nullopt, b, s));
  EXPECT_FALSE(on_symbol(std::make_pair(-1, 3), 21));
  EXPECT_FALSE(on_symbol(std::make_pair(3, 21), 21));
  EXPECT_TRUE(on_symbol(std::make_pair(20, 0), 21));
  EXPECT_FALSE(on_symbol(std::nullopt, 21));
}

TEST(Positions, ModuleCornersAndCursor) {
  EXPECT_EQ(module_to_image(std::make_pair(0, 0), 2, 12, 1.0), std::make_optional(std::make_pair(24, 24)));
  // b 2, s 12, zoom 0.5, canvas offset (10, 0): module (3, 0) has corner (40, 12).
  auto corner = image_to_canvas(*module_to_image(std::make_pair(3, 0), 2, 12, 0.5), 1.0, 10, 0);
  EXPECT_EQ(corner, std::make_pair(40, 12));
  EXPECT_EQ(cursor_rect(corner, 12, 0.5), (Box{39, 11, 46.0, 18.0}));
  Box q = cursor_rect({100, 100}, 12, 0.25);
  EXPECT_DOUBLE_EQ(q.x1 - 100, 3.0);
  EXPECT_DOUBLE_EQ(q.x0, 99);
}

TEST(MiddleGround, SquareCutAtTheEdges) {
  imaging::Array a;
  a.dtype = imaging::DType::U8;
  a.shape = {40, 30};
  a.bytes.assign(1200, 7);
  // Module (0, 0) with b 2, s 12: rows and columns 24 to 35, cut at column 29.
  EXPECT_TRUE(mg_paint_array(a, {24, 24}, 12, 12, 0));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x)
      EXPECT_EQ(a.bytes[y * 30 + x], (y >= 24 && y < 36 && x >= 24) ? 0 : 7) << x << "," << y;
  EXPECT_FALSE(mg_paint_array(a, {30, 0}, 12, 12, 255));  // starts past the edge
  EXPECT_TRUE(mg_paint_array(a, {-12, -12}, 12, 12, 128));  // clamped to start at 0
  EXPECT_EQ(a.bytes[0], 128);
  EXPECT_EQ(a.bytes[11 * 30 + 11], 128);
  EXPECT_EQ(a.bytes[12 * 30], 7);
}

}  // namespace
