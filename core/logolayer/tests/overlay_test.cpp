#include "logolayer/logolayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "appconf/appconf.h"
#include "imaging/open.h"
#include "imaging/png_io.h"
#include "rasterfile/rasterfile.h"
#include "rescale/rescale.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"

using namespace logolayer;
using imaging::Mode;
using imaging::Picture;
using imaging::PicturePtr;

namespace {

// The design document as the overlay sees it: a version-5 code (37 modules)
// at the project's module size and border.
struct FakeDoc : appconf::DocumentBase, OverlayDocument {
  int n = 37;
  std::pair<int, int> get_size_pixels() override {
    const int ms = static_cast<int>(appconf::qr().attr("moduleSizePixels").as_int());
    const int bo = static_cast<int>(appconf::qr().attr("borderOffsetModules").as_int());
    return {n * ms, n * ms + 2 * bo * ms};
  }
};

struct OverlayTest : ::testing::Test {
  FakeDoc doc;
  void SetUp() override {
    appconf::new_project();
    appconf::qrI() = &doc;
    appconf::debug() = false;
  }
  void TearDown() override {
    appconf::ws().overlay = nullptr;
    appconf::qrI() = nullptr;
    appconf::debug() = false;
    appconf::new_project();
  }
  static void set(const char* k, tools::Value v) { appconf::qri().set_attr(k, std::move(v)); }
};

// An opaque picture of w x h framed by one transparent pixel, so the crop
// keeps exactly the w x h content and finds no background colour.
PicturePtr framed(int w, int h, std::array<uint8_t, 4> c = {200, 10, 10, 255}) {
  Picture p(Mode::RGBA, w + 2, h + 2, 0);
  for (int y = 1; y <= h; ++y)
    for (int x = 1; x <= w; ++x) std::copy(c.begin(), c.end(), p.px(x, y));
  return imaging::share(std::move(p));
}

// A white RGB picture with a black disc (ring when inner > 0) of radius r.
PicturePtr disc(int r, int inner = 0) {
  const int e = 2 * r + 11;
  Picture p(Mode::RGB, e, e, 255);
  const int c = e / 2;
  for (int y = 0; y < e; ++y)
    for (int x = 0; x < e; ++x) {
      const int d2 = (x - c) * (x - c) + (y - c) * (y - c);
      if (d2 <= r * r && d2 >= inner * inner) p.px(x, y)[0] = p.px(x, y)[1] = p.px(x, y)[2] = 0;
    }
  return imaging::share(std::move(p));
}

std::array<int, 4> box4(const Overlay& o) {
  return {o.box->x1, o.box->y1, o.box->x2.value(), o.box->y2.value()};
}

}  // namespace

TEST_F(OverlayTest, PlacementBoxes) {
  struct Case {
    int w, h, sizeX, posX, posY;
    std::array<int, 4> box;
  } cases[] = {
      {200, 100, 100, 0, 0, {196, 221, 296, 271}},
      {200, 100, 100, 0, 10, {196, 211, 296, 261}},   // positive y moves up
      {200, 100, 100, -10, 0, {186, 221, 286, 271}},
      {200, 100, -100, 0, 0, {196, 221, 296, 271}},   // the width's sign is dropped
      {200, 100, 101, 0, 0, {196, 221, 297, 272}},    // odd width: x1 = 246 - 50
      {300, 125, 100, 0, 0, {196, 225, 296, 267}},    // H = 41.67 -> 42
  };
  for (const auto& c : cases) {
    set("overlaySizeX", c.sizeX);
    set("overlayPosX", c.posX);
    set("overlayPosY", c.posY);
    Overlay o(framed(c.w, c.h));
    ASSERT_TRUE(o.npIm);
    EXPECT_EQ(o.npIm->width, 492);
    EXPECT_EQ(box4(o), c.box) << c.w << "x" << c.h << " size " << c.sizeX;
  }
}

TEST(FittedHeight, RoundsHalvesUpAndKeepsOnePixel) {
  EXPECT_EQ(fitted_height(5, 2, 1), 3);
  EXPECT_EQ(fitted_height(100, 300, 125), 42);
  // A very wide picture would round to 0 rows (and the resize would never end).
  EXPECT_EQ(fitted_height(100, 100000, 1), 1);
}

TEST_F(OverlayTest, VeryWidePictureStillPlaced) {
  set("overlaySizeX", 100);
  Overlay o(framed(3000, 1));
  ASSERT_TRUE(o.box);
  EXPECT_EQ(box4(o), (std::array<int, 4>{196, 246, 296, 247}));
  EXPECT_EQ(o.npIm->px(200, 246)[3], 255);
}

TEST_F(OverlayTest, ClippedAtTheCanvasEdge) {
  // Shifted 30 pixels past the left edge: the first 30 columns are cut.
  set("overlaySizeX", 100);
  set("overlayPosX", -246 + 50 - 30);
  Picture p(Mode::RGBA, 102, 52, 0);
  for (int y = 1; y <= 50; ++y)
    for (int x = 1; x <= 100; ++x) p.px(x, y)[0] = static_cast<uint8_t>(x - 1), p.px(x, y)[3] = 255;
  Overlay o(imaging::share(std::move(p)));
  EXPECT_EQ(o.box->x1, 0);
  EXPECT_EQ(o.box->x2, 70);
  EXPECT_EQ(o.npIm->px(0, 246)[0], 30);
}

TEST(PasteClipped, EdgesAndOutside) {
  Picture canvas(Mode::RGBA, 492, 492, 0);
  Picture src(Mode::RGBA, 10, 10, 255);
  auto b = paste_clipped(canvas, src, {492, 5, 502, 15});
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (std::array<int, 4>{492, 5, 492, 15}));
  for (uint8_t v : canvas.data) ASSERT_EQ(v, 0);
  EXPECT_FALSE(paste_clipped(canvas, src, {493, 5, 503, 15}));
  EXPECT_FALSE(paste_clipped(canvas, src, {-20, 5, -10, 15}));
  auto c = paste_clipped(canvas, src, {-5, -5, 5, 5});
  EXPECT_EQ(*c, (std::array<int, 4>{0, 0, 5, 5}));
  EXPECT_EQ(canvas.px(4, 4)[3], 255);
  EXPECT_EQ(canvas.px(5, 5)[3], 0);
}

TEST_F(OverlayTest, WhollyOutsideGivesNullBoxAndStepsAreSkipped) {
  set("overlaySizeX", 50);
  set("overlayPosX", 2000);
  set("overlayOutlineAmount", 3);
  set("overlayBgTrans", "border");
  Overlay o(disc(10));
  EXPECT_TRUE(o.npIm);
  EXPECT_FALSE(o.box);
  Picture code(Mode::RGB, 492, 492, 77);
  o.merge(code, 1);
  for (uint8_t v : code.data) ASSERT_EQ(v, 77);
}

TEST_F(OverlayTest, FromConfig) {
  EXPECT_EQ(overlay_from_config(nullptr), nullptr);
  EXPECT_EQ(appconf::ws().overlay, nullptr);
  EXPECT_TRUE(appconf::qri().attr("pilImRgbaOl").is_none());

  PicturePtr src = disc(10);
  PicturePtr got = overlay_from_config(src);
  ASSERT_TRUE(got);
  EXPECT_NE(got, src);  // the cropped picture, not the one given
  EXPECT_EQ(got->width, 21);
  EXPECT_EQ(got->mode, Mode::RGBA);
  EXPECT_EQ(appconf::qri().attr("pilImRgbaOl").as_picture(), got);
  EXPECT_EQ(appconf::qri().attr("overlayBgCol"), tools::Value(tools::Tuple{255, 255, 255}));
  ASSERT_TRUE(appconf::ws().overlay);

  // A picture with nothing but background has no content: no overlay.
  EXPECT_EQ(overlay_from_config(imaging::share(Picture(Mode::RGB, 30, 30, 9))), nullptr);
  EXPECT_EQ(appconf::ws().overlay, nullptr);
  EXPECT_TRUE(appconf::qri().attr("pilImRgbaOl").is_none());
}

TEST_F(OverlayTest, InstallRegistersTheLoadHook) {
  install();
  auto ov = appconf::layer_hooks().make_overlay(tools::Value(framed(20, 10)));
  ASSERT_TRUE(ov);
  EXPECT_TRUE(ov->has_picture());
  auto none = appconf::layer_hooks().make_overlay(tools::Value());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_picture());
}

TEST_F(OverlayTest, SettingsKeyAndCurrency) {
  set("overlaySizeX", 100);
  Overlay o(framed(40, 20));
  EXPECT_TRUE(o.is_up_to_date());  // prepared by the constructor
  const std::string k = o.get_ids();
  set("overlayPosX", 5);
  EXPECT_FALSE(o.is_up_to_date());
  set("overlayPosX", 0);
  EXPECT_TRUE(o.is_up_to_date());
  EXPECT_EQ(o.get_ids(), k);
  appconf::qr().set_attr("moduleSizePixels", 10);  // a new code edge
  EXPECT_FALSE(o.is_up_to_date());
  o.prepare();
  EXPECT_EQ(o.npIm->width, 410);
  EXPECT_TRUE(o.is_up_to_date());

  // Another overlay with the same picture and settings has its own key.
  Overlay p(framed(40, 20));
  EXPECT_NE(p.get_ids(), o.get_ids());
}

TEST_F(OverlayTest, NewOverlayWithoutPictureIsNeverCurrentBeforePrepare) {
  Overlay o(nullptr);
  EXPECT_EQ(o.ids, "None");
  EXPECT_FALSE(o.is_up_to_date());
  EXPECT_TRUE(appconf::qri().attr("overlayBgCol").is_none());
}

TEST_F(OverlayTest, NoPictureNoColourAndOutlineDoNotFail) {
  // A project loads an overlay without picture; the background and outline
  // steps have nothing to work on and are skipped.
  set("overlayOutlineAmount", 2);
  set("overlayBgTrans", "border");
  Overlay o(nullptr);
  EXPECT_NO_THROW(o.prepare());
  EXPECT_FALSE(o.npIm);
  EXPECT_TRUE(o.is_up_to_date());

  // With a picture but no background colour (transparent border), keying is
  // skipped; the outline still runs.
  set("overlaySizeX", 20);
  set("overlayBgTrans", "color");
  Overlay q(framed(20, 10));
  EXPECT_TRUE(appconf::qri().attr("overlayBgCol").is_none());
  EXPECT_FALSE(q.bgKeyed);
  EXPECT_EQ(q.box->x2.value() - q.box->x1, 24);
}

TEST_F(OverlayTest, ColorKeyingThreshold) {
  set("overlaySizeX", 3);
  set("overlayBgTrans", "color");
  // A 3 x 1 content row: (253,254,255) is near white, (252,254,255) is not.
  Picture p(Mode::RGB, 5, 3, 255);
  uint8_t a[3] = {253, 254, 255}, b[3] = {252, 254, 255}, k[3] = {0, 0, 0};
  std::copy(k, k + 3, p.px(1, 1));
  std::copy(a, a + 3, p.px(2, 1));
  std::copy(b, b + 3, p.px(3, 1));
  // The crop only keeps (252,..) and the black pixel; place by hand instead.
  Overlay o(imaging::share(p));
  ASSERT_TRUE(o.npIm);
  Picture& c = *o.npIm;
  // Key a hand-made region: enclosed near-white pixels go too.
  o.box = Box{10, 10, 13, 11};
  std::copy(k, k + 3, c.px(10, 10)), c.px(10, 10)[3] = 255;
  std::copy(a, a + 3, c.px(11, 10)), c.px(11, 10)[3] = 255;
  std::copy(b, b + 3, c.px(12, 10)), c.px(12, 10)[3] = 255;
  o.key_color_background(c, {255, 255, 255});
  EXPECT_EQ(c.px(10, 10)[3], 255);
  EXPECT_EQ(c.px(11, 10)[3], 0);
  EXPECT_EQ(c.px(12, 10)[3], 255);
  EXPECT_TRUE(o.bgKeyed);
}

TEST_F(OverlayTest, BorderKeyingKeepsEnclosedBackground) {
  // A ring: white outside it becomes transparent, white inside stays.
  set("overlaySizeX", 31);
  set("overlayBgTrans", "border");
  Overlay o(disc(15, 8));
  ASSERT_TRUE(o.bgKeyed);
  const auto b = box4(o);
  const int cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
  EXPECT_EQ(b[2] - b[0], 33);  // grown by the one-pixel frame
  const uint8_t* centre = o.npIm->px(cx, cy);
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[3], 255);  // enclosed white
  EXPECT_EQ(o.npIm->px(b[0], b[1])[3], 0);          // the frame
  EXPECT_EQ(o.npIm->px(b[0] + 2, b[1] + 2)[3], 0);  // outside corner
  EXPECT_EQ(o.npIm->px(cx, b[1] + 2)[3], 255);      // the ring itself
  EXPECT_EQ(o.npIm->px(cx, b[1] + 2)[0], 0);
}

TEST_F(OverlayTest, BorderKeyingJoinsTheBottomLeftCorner) {
  // Top-left and bottom-left background are separated by a dark bar; the
  // bottom-right pixel is dark, so the bottom-left region joins the seed.
  Overlay o(nullptr);
  o.overlayBgCol = tools::Tuple{255, 255, 255};
  Picture c(Mode::RGBA, 6, 5, 255);
  const char* rows[] = {"..X...", "..X...", "XXXXXX", "....XX", "....XX"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      if (rows[y][x] == 'X') c.px(x, y)[0] = c.px(x, y)[1] = c.px(x, y)[2] = 0;
  o.box = Box{0, 0, 6, 5};
  o.key_border_background(c);
  const char* want[] = {"00X111", "00X111", "XXXXXX", "0000XX", "0000XX"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const int expect = want[y][x] == '0' ? 0 : 255;
      EXPECT_EQ(c.px(x, y)[3], expect) << x << "," << y;
    }
}

TEST_F(OverlayTest, BorderKeyingSeedsFromTheBorderWhenOriginIsPicture) {
  // The picture's own pixel at the origin: the background must still go and
  // the picture stay, not the other way round.
  Overlay o(nullptr);
  o.overlayBgCol = tools::Tuple{255, 255, 255};
  Picture c(Mode::RGBA, 5, 4, 255);
  const char* rows[] = {"XX...", "XX...", ".....", "..XX."};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      if (rows[y][x] == 'X') c.px(x, y)[0] = c.px(x, y)[1] = c.px(x, y)[2] = 0;
  o.box = Box{0, 0, 5, 4};
  o.key_border_background(c);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(c.px(x, y)[3], rows[y][x] == 'X' ? 255 : 0) << x << "," << y;
  EXPECT_TRUE(o.bgKeyed);

  // No background anywhere on the border: nothing is keyed.
  Overlay q(nullptr);
  q.overlayBgCol = tools::Tuple{255, 255, 255};
  Picture d(Mode::RGBA, 3, 3, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) d.px(x, y)[3] = 200;
  d.px(1, 1)[0] = d.px(1, 1)[1] = d.px(1, 1)[2] = 255;
  q.box = Box{0, 0, 3, 3};
  q.key_border_background(d);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.px(x, y)[3], 200);
  EXPECT_FALSE(q.bgKeyed);
}

TEST_F(OverlayTest, BorderKeyingOfAPictureClippedAtTheTopLeft) {
  // Through prepare: a disc pushed past the top-left corner of the canvas.
  set("overlaySizeX", 41);
  set("overlayPosX", -240);
  set("overlayPosY", 240);
  set("overlayBgTrans", "border");
  Overlay o(disc(20));
  ASSERT_TRUE(o.box);
  EXPECT_EQ(o.box->x1, 0);
  EXPECT_EQ(o.box->y1, 0);
  const Picture& c = *o.npIm;
  int dark = 0;
  for (int y = 0; y < *o.box->y2; ++y)
    for (int x = 0; x < *o.box->x2; ++x) {
      const uint8_t* p = c.px(x, y);
      if (p[0] == 0) {
        ++dark;
        EXPECT_EQ(p[3], 255);
      }
      if (p[0] == 255) {
        EXPECT_EQ(p[3], 0) << x << "," << y;
      }
    }
  EXPECT_GT(dark, 100);
}

TEST_F(OverlayTest, OutlineIsACityBlockRing) {
  set("overlaySizeX", 10);
  set("overlayBgTrans", "color");
  set("overlayOutlineAmount", 2);
  set("overlayOutlineColor", "black");
  Picture p(Mode::RGB, 20, 20, 255);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) p.px(x, y)[0] = 40, p.px(x, y)[1] = 50, p.px(x, y)[2] = 60;
  Overlay o(imaging::share(std::move(p)));
  const Picture& c = *o.npIm;
  // The square sits at 241..250; the opaque area is every pixel within
  // city-block distance 2 of it.
  auto dist = [](int v) { return v < 241 ? 241 - v : v > 250 ? v - 250 : 0; };
  for (int y = 230; y < 262; ++y)
    for (int x = 230; x < 262; ++x) {
      const int d = dist(x) + dist(y);
      const uint8_t* q = c.px(x, y);
      ASSERT_EQ(q[3], d <= 2 ? 255 : 0) << x << "," << y;
      if (d == 1 || d == 2) {
        EXPECT_EQ(std::vector<int>(q, q + 3), (std::vector<int>{0, 0, 0}));
      }
      if (d == 0) {
        EXPECT_EQ(q[0], 40);
      }
    }
}

TEST_F(OverlayTest, OutlineOfATranslucentPictureWithoutKeying) {
  // Translucent and not keyed: one pass less (none for width 1), and every
  // partly transparent pixel becomes opaque, mixed with the outline colour.
  set("overlaySizeX", 4);
  set("overlayOutlineAmount", 1);
  Picture p(Mode::RGBA, 6, 3, 0);
  for (int x = 1; x <= 4; ++x) p.px(x, 1)[3] = 255;
  p.px(2, 1)[3] = 128;  // black at alpha 128
  Overlay o(imaging::share(std::move(p)));
  EXPECT_TRUE(o.translucency.value());
  EXPECT_TRUE(appconf::qri().attr("overlayBgCol").is_none());  // so "auto" gives white
  const Picture& c = *o.npIm;
  const uint8_t* q = c.px(245, 246);  // x1 = 246 - 2 = 244, second pixel
  EXPECT_EQ(q[0], 127);
  EXPECT_EQ(q[3], 255);
  EXPECT_EQ(c.px(244, 246)[0], 0);
  EXPECT_EQ(c.px(244, 245)[3], 0);  // no dilation
  EXPECT_EQ(c.px(243, 246)[3], 0);
}

TEST_F(OverlayTest, OutlineColours) {
  Overlay o(nullptr);
  o.overlayOutlineColor = "white";
  EXPECT_EQ(o.outline_color(), (Colour{255, 255, 255, 255}));
  o.overlayOutlineColor = "black";
  EXPECT_EQ(o.outline_color(), (Colour{0, 0, 0, 255}));
  o.overlayOutlineColor = "auto";
  EXPECT_EQ(o.outline_color(), (Colour{255, 255, 255, 255}));
  o.overlayBgCol = tools::Tuple{1, 2, 3};
  EXPECT_EQ(o.outline_color(), (Colour{1, 2, 3}));
}

TEST_F(OverlayTest, UnchangedSettingsLeaveTheCanvasAlone) {
  set("overlaySizeX", 20);
  Overlay o(framed(20, 10));
  o.npIm->px(0, 0)[0] = 99;
  o.prepare();
  EXPECT_EQ(o.npIm->px(0, 0)[0], 99);

  // Size 0 drops the canvas, and with it the key it was current for: back at
  // the earlier size the canvas is built again, not taken as current.
  const std::string before = o.ids;
  set("overlaySizeX", 0);
  o.prepare();
  EXPECT_FALSE(o.npIm);
  EXPECT_NE(o.ids, before);
  EXPECT_FALSE(o.is_up_to_date());
  set("overlaySizeX", 20);
  EXPECT_FALSE(o.is_up_to_date());
  o.prepare();
  ASSERT_TRUE(o.npIm);
  EXPECT_EQ(o.ids, before);
  EXPECT_EQ(o.npIm->px(0, 0)[0], 0);  // a new canvas: the change made to the old one is gone
  int opaque = 0;
  for (int y = 0; y < o.npIm->height; ++y)
    for (int x = 0; x < o.npIm->width; ++x) opaque += o.npIm->px(x, y)[3] == 255;
  EXPECT_EQ(opaque, 20 * 10);
}

TEST_F(OverlayTest, DebugPictures) {
  const auto dir = std::filesystem::temp_directory_path() / ("overlay_dbg_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  appconf::debug() = true;
  set("overlaySizeX", 20);
  {
    Overlay o(framed(20, 10));  // no background mode: no file
    EXPECT_FALSE(std::filesystem::exists("result_overlay_prepare.png"));
    Picture code(Mode::RGB, 492, 492, 0);
    o.merge(code, 2);
    EXPECT_FALSE(std::filesystem::exists("result_overlay_prepare_merge.png"));
    o.merge(code, 1);
    EXPECT_TRUE(std::filesystem::exists("result_overlay_prepare_merge.png"));
  }
  set("overlayBgTrans", "border");
  Overlay o(disc(10));
  EXPECT_TRUE(std::filesystem::exists("result_overlay_prepare.png"));
  EXPECT_EQ(imaging::read_png("result_overlay_prepare.png").mode, Mode::RGBA);
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

TEST_F(OverlayTest, SoftEdgeRule) {
  struct Case {
    bool keyed, transp, transl, aa, soft;
  } cases[] = {
      {true, true, true, true, false},    {false, false, false, true, false},
      {false, true, false, false, false}, {false, true, false, true, true},
      {false, true, true, false, true},
  };
  Overlay o(nullptr);
  for (const auto& c : cases) {
    o.bgKeyed = c.keyed, o.transparency = c.transp, o.translucency = c.transl, o.overlayAA = c.aa;
    EXPECT_EQ(o.soft_edges(), c.soft);
  }
}

TEST_F(OverlayTest, MergeStrengths) {
  Overlay o(nullptr);
  o.npIm = std::make_shared<Picture>(Mode::RGBA, 4, 1, 0);
  o.box = Box{0, 0, 4, 1};
  Picture& c = *o.npIm;
  const uint8_t px[4][4] = {{10, 20, 30, 1}, {255, 255, 255, 255}, {255, 255, 255, 255}, {9, 9, 9, 0}};
  for (int x = 0; x < 4; ++x) std::copy(px[x], px[x] + 4, c.px(x, 0));
  o.transparency = false;  // hard
  auto code = [] {
    Picture p(Mode::RGBA, 4, 1, 0);
    p.px(1, 0)[0] = 0, p.px(2, 0)[0] = 255, p.px(3, 0)[0] = 50;
    return p;
  };
  for (int mode : {0, 1, 3}) {
    Picture k = code();
    o.merge(k, mode);
    EXPECT_EQ(std::vector<int>(k.px(0, 0), k.px(0, 0) + 4), (std::vector<int>{10, 20, 30, 1}));
    EXPECT_EQ(k.px(3, 0)[0], 50);  // alpha 0 leaves the code alone
  }
  Picture k = code();
  o.merge(k, 2);
  EXPECT_EQ(k.px(1, 0)[0], 127);
  EXPECT_EQ(k.px(2, 0)[0], 254);

  // Soft at half strength: an opaque pixel gives the mean.
  o.transparency = true, o.translucency = true;
  Picture s = code();
  o.merge(s, 2);
  EXPECT_EQ(s.px(1, 0)[0], 127);
  EXPECT_EQ(s.px(2, 0)[0], 255);

  // No canvas: nothing happens.
  o.npIm.reset();
  Picture n = code();
  o.merge(n, 1);
  EXPECT_EQ(n, code());
}

namespace {

// Logos in the files the program itself writes (a CMYK TIFF, here with the
// upper-case ending that goes through the picture layer) and in a CMYK JPEG
// made by ImageMagick: each becomes an overlay like any RGB logo.
class LogoFileTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    dir = testkit::temp_folder();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    OverlayTest::TearDown();
  }
  std::filesystem::path dir;
};

TEST_F(LogoFileTest, CmykTiffAndCmykJpegLogosBecomeOverlays) {
  const std::string tif = (dir / "logo.TIF").string();
  rasterfile::save_cmyk_tiff(*disc(10), tif, 300);
  PicturePtr fromTiff = imaging::share(imaging::open_picture(tif));
  ASSERT_EQ(fromTiff->mode, Mode::CMYK);
  PicturePtr got = overlay_from_config(fromTiff);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->mode, Mode::RGBA);
  EXPECT_EQ(got->width, 21);  // the disc alone: white paper is the background
  EXPECT_EQ(appconf::qri().attr("overlayBgCol"), tools::Value(tools::Tuple{255, 255, 255}));
  ASSERT_TRUE(appconf::ws().overlay);
  set("overlaySizeX", 100);
  appconf::ws().overlay->prepare();
  ASSERT_TRUE(appconf::ws().overlay->npIm);
  const uint8_t* centre = appconf::ws().overlay->npIm->px(246, 246);
  EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{0, 0, 0, 255}));

  ASSERT_TRUE(testkit::have("convert")) << "ImageMagick is not installed";
  const std::string jpg = (dir / "logo.jpg").string();
  ASSERT_EQ(std::system(("convert -size 41x31 xc:white -fill black -draw 'circle 20,15 20,5' -colorspace CMYK "
                         "-quality 95 '" + jpg + "' 2>/dev/null").c_str()),
            0);
  PicturePtr fromJpeg = imaging::share(imaging::open_picture(jpg));
  ASSERT_EQ(fromJpeg->mode, Mode::CMYK);
  got = overlay_from_config(fromJpeg);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->mode, Mode::RGBA);
  EXPECT_LT(got->width, 41);  // cut down to the disc
  EXPECT_GT(got->width, 15);
}

}  // namespace

namespace {

// A w x h logo inside a one-pixel transparent frame, its samples scrambled;
// alpha is 255, only 0 and 255, or anything, as asked.
enum class Alpha { opaque, binary, translucent };
PicturePtr scrambled_logo(int w, int h, Alpha a) {
  Picture p(Mode::RGBA, w + 2, h + 2, 0);
  uint32_t v = 88172645u;
  auto next = [&] {
    v ^= v << 13, v ^= v >> 17, v ^= v << 5;
    return static_cast<uint8_t>(v >> 24);
  };
  for (int y = 1; y <= h; ++y)
    for (int x = 1; x <= w; ++x) {
      uint8_t* q = p.px(x, y);
      q[0] = next(), q[1] = next(), q[2] = next();
      const uint8_t r = next();
      // The logo's own border stays opaque, so the crop keeps all of it.
      const bool edge = x == 1 || y == 1 || x == w || y == h;
      q[3] = a == Alpha::opaque || edge ? 255 : a == Alpha::binary ? (r < 100 ? 0 : 255) : r;
    }
  return imaging::share(std::move(p));
}

// The canvas and box as placing the whole resized logo pic gives them: pic
// pasted at the centre plus the shift.
struct Placed {
  Picture canvas;
  std::optional<std::array<int, 4>> box;
};
Placed placed_whole(const Picture& pic, int s, int px, int py) {
  const int W = pic.width, H = pic.height;
  const int x1 = s / 2 - W / 2 + px, y1 = s / 2 - H / 2 - py;
  Placed out{Picture(Mode::RGBA, s, s, 0), std::nullopt};
  out.box = paste_clipped(out.canvas, pic, {x1, y1, x1 + W, y1 + H});
  return out;
}

// Where two canvases first differ, or "" when they are equal.
std::string first_difference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.mode != b.mode) return "the pictures differ in size or mode";
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int k = 0; k < a.bands(); ++k)
        if (a.px(x, y)[k] != b.px(x, y)[k])
          return "pixel " + std::to_string(x) + "," + std::to_string(y) + " band " + std::to_string(k) + ": " +
                 std::to_string(a.px(x, y)[k]) + " instead of " + std::to_string(b.px(x, y)[k]);
  return "";
}

}  // namespace

TEST_F(OverlayTest, PlacingOnlyThePartOnTheCanvasGivesTheWholePlacement) {
  // Logos opaque, with hard holes, translucent and tall; widths that shrink
  // in several halving steps, odd and even, up to twice the canvas; centred,
  // partly off every edge and corner, touching an edge from outside, just
  // past it, and far outside; smooth and nearest.
  struct Logo {
    int w, h;
    Alpha a;
  } logos[] = {{23, 17, Alpha::opaque}, {20, 11, Alpha::binary}, {16, 16, Alpha::translucent}, {3, 12, Alpha::opaque}};
  const int widths[] = {1, 2, 5, 6, 33, 100, 101, 491, 492, 493, 1001};
  const int s = 492, c = 246;
  for (const Logo& l : logos) {
    set("overlaySizeX", 100);
    Overlay o(scrambled_logo(l.w, l.h, l.a));
    ASSERT_TRUE(o.has_picture());
    const PicturePtr crop = appconf::qri().attr("pilImRgbaOl").as_picture();
    const int64_t cropH = crop->height;
    for (bool aa : {true, false}) {
      set("overlayAA", aa);
      for (int W : widths) {
        set("overlaySizeX", W);
        const int H = static_cast<int>(fitted_height(W, crop->width, crop->height));
        // The whole logo at that size, by the smooth resize of a Resizer of its own.
        const Picture whole = *rescale::Resizer("pilImRgbaOl").resize_smooth({W, H});
        const std::pair<int, int> shifts[] = {
            {0, 0},       {-300, 0},   {300, 0},     {0, 300},     {0, -300},         {-240, 240},
            {230, -230},  {600, 0},    {0, -900},    {s - (c - W / 2), 0},             // x1 = s: touching
            {s - (c - W / 2) + 1, 0},                                                  // x1 = s + 1: outside
            {-W - (c - W / 2), 0},     {-W - (c - W / 2) - 1, 0},                      // x2 = 0, x2 = -1
            {0, (c - H / 2) + H},      {0, (c - H / 2) + H + 1},                       // y2 = 0, y2 = -1
        };
        for (auto [px, py] : shifts) {
          set("overlayPosX", px);
          set("overlayPosY", py);
          o.settings_key();
          o.scale_and_place();
          const Placed want = placed_whole(whole, s, px, py);
          const std::string what = std::to_string(l.w) + "x" + std::to_string(cropH) + " at " + std::to_string(W) +
                                   (aa ? " smooth" : " nearest") + ", shift " + std::to_string(px) + "," +
                                   std::to_string(py);
          ASSERT_TRUE(o.npIm) << what;
          ASSERT_EQ(o.box.has_value(), want.box.has_value()) << what;
          if (want.box) {
            ASSERT_EQ(box4(o), *want.box) << what;
          }
          if (!(*o.npIm == want.canvas)) FAIL() << what << ": " << first_difference(*o.npIm, want.canvas);
          ASSERT_EQ(o.transparency, o.resizer->transparency) << what;
          ASSERT_EQ(o.translucency, o.resizer->translucency) << what;
        }
      }
    }
    // The flags are the logo's, whatever part of it is shown.
    EXPECT_EQ(o.transparency, l.a != Alpha::opaque);
    EXPECT_EQ(o.translucency, l.a == Alpha::translucent);
    o.bgKeyed = false;
    o.overlayAA = false;
    EXPECT_EQ(o.soft_edges(), l.a == Alpha::translucent);
  }
}

namespace {

// A 2-column logo: column 0 red, column 1 green, row r's blue r % 256.
PicturePtr two_columns(int h) {
  Picture p(Mode::RGBA, 4, h + 2, 0);
  for (int y = 1; y <= h; ++y) {
    const uint8_t b = static_cast<uint8_t>((y - 1) % 256);
    const uint8_t left[4] = {255, 0, b, 255}, right[4] = {0, 255, b, 255};
    std::copy(left, left + 4, p.px(1, y));
    std::copy(right, right + 4, p.px(2, y));
  }
  return imaging::share(std::move(p));
}

std::vector<int> pixel(const Picture& p, int x, int y) { return std::vector<int>(p.px(x, y), p.px(x, y) + 4); }

}  // namespace

TEST_F(OverlayTest, LogoHundredsOfTimesWiderThanTheCanvas) {
  // 495,098 pixels wide (the design options pane's largest size after a
  // module size change 1 -> 99): only the 492 x 492 pixels on the canvas are
  // made. A 2 x 10,000 logo is then 2,475,490,000 rows tall, more than int
  // counts; the canvas shows the rows around its middle, 4,999 and 5,000.
  set("overlayAA", false);
  set("overlaySizeX", 495098);
  Overlay o(two_columns(10000));
  ASSERT_EQ(appconf::qri().attr("pilImRgbaOl").as_picture()->height, 10000);
  ASSERT_TRUE(o.box);
  EXPECT_EQ(box4(o), (std::array<int, 4>{0, 0, 492, 492}));
  EXPECT_EQ(pixel(*o.npIm, 0, 0), (std::vector<int>{255, 0, 4999 % 256, 255}));
  EXPECT_EQ(pixel(*o.npIm, 245, 245), (std::vector<int>{255, 0, 4999 % 256, 255}));
  EXPECT_EQ(pixel(*o.npIm, 246, 245), (std::vector<int>{0, 255, 4999 % 256, 255}));
  EXPECT_EQ(pixel(*o.npIm, 245, 246), (std::vector<int>{255, 0, 5000 % 256, 255}));
  EXPECT_EQ(pixel(*o.npIm, 491, 491), (std::vector<int>{0, 255, 5000 % 256, 255}));

  // Its right edge 100 pixels into the canvas: x2 = 246 - 247549 + 495098 + px.
  set("overlayPosX", 100 - 247795);
  o.prepare();
  EXPECT_EQ(box4(o), (std::array<int, 4>{0, 0, 100, 492}));
  EXPECT_EQ(pixel(*o.npIm, 99, 300), (std::vector<int>{0, 255, 5000 % 256, 255}));
  EXPECT_EQ(o.npIm->px(100, 300)[3], 0);

  // Smooth, with the background keyed by colour and an outline: every step
  // works on the canvas's part alone.
  set("overlayAA", true);
  set("overlayPosX", 0);
  set("overlayBgTrans", "color");
  appconf::qri().set_attr("overlayBgCol", tools::Tuple{255, 255, 255});
  set("overlayOutlineAmount", 3);
  o.prepare();
  EXPECT_EQ(box4(o), (std::array<int, 4>{0, 0, 492, 492}));
  EXPECT_TRUE(o.bgKeyed);
  for (int y = 0; y < 492; y += 7)
    for (int x = 0; x < 492; x += 7) ASSERT_EQ(o.npIm->px(x, y)[3], 255) << x << "," << y;
  Picture code(Mode::RGB, 492, 492, 0);
  o.merge(code, 1);
  // The canvas lies between the two columns' centres, a quarter million
  // pixels away on either side: nearly their mean, redder on the left.
  EXPECT_EQ(pixel(*o.npIm, 10, 10), (std::vector<int>{128, 127, 4999 % 256, 255}));
  EXPECT_EQ(pixel(*o.npIm, 480, 10), (std::vector<int>{127, 128, 4999 % 256, 255}));
  EXPECT_EQ(code.px(10, 10)[0], 128);

  // Wholly outside at the largest shift the program stores.
  set("overlayPosX", 9899901);
  o.prepare();
  EXPECT_FALSE(o.box);
  for (size_t i = 3; i < o.npIm->data.size(); i += 4) ASSERT_EQ(o.npIm->data[i], 0);

  // The hidden overlay's negative size places the same picture.
  set("overlayPosX", 0);
  set("overlayBgTrans", tools::Value());
  set("overlayOutlineAmount", 0);
  set("overlayAA", false);
  set("overlaySizeX", -495098);
  o.prepare();
  EXPECT_EQ(pixel(*o.npIm, 245, 246), (std::vector<int>{255, 0, 5000 % 256, 255}));

  // Far beyond anything stored (2^30 + 1): refused, not wrapped round.
  set("overlaySizeX", (int64_t{1} << 30) + 1);
  EXPECT_THROW(o.prepare(), tools::ValueError);
  set("overlaySizeX", 100);
  set("overlayPosY", INT64_MIN);
  EXPECT_THROW(o.prepare(), tools::ValueError);
}
