/*
 * Checks finished pictures pixel by pixel: stacking of layers, logo blending, repainting of an
 * alignment pattern, and whether styled codes still decode. Tests that go straight to
 * compose_layers or heal_alignment_pattern first run settings_key, which refreshes the renderer's
 * own copies of the settings; the full renders to_rgba_image and to_rgb_image are called without
 * it. Overlay, backdrops and project settings are shared state that use() leaves alone, so a test
 * that renders repeatedly has to reset what its previous render set.
 */
#include "backdrop/backdrop.h"
#include "fixture.h"
#include "imaging/convert.h"
#include "logolayer/logolayer.h"

using namespace coderender;
using imaging::Matrix;
using imaging::Mode;
using imaging::Picture;

namespace {

// A small logo: a dark red square with a white ring, on a transparent frame.
imaging::PicturePtr logo(int edge = 40) {
  // The frame adds one transparent pixel on each side, so the default picture is 42 x 42. The ring
  // is four pixels wide, 1..4 and 37..40 for an edge of 40, and leaves the dark red middle that
  // the tests sample.
  Picture p(Mode::RGBA, edge + 2, edge + 2, 0);
  for (int y = 1; y <= edge; ++y)
    for (int x = 1; x <= edge; ++x) {
      uint8_t* q = p.px(x, y);
      const bool ring = x < 5 || y < 5 || x > edge - 4 || y > edge - 4;
      q[0] = ring ? 255 : 160, q[1] = ring ? 255 : 20, q[2] = ring ? 255 : 30, q[3] = 255;
    }
  return imaging::share(std::move(p));
}

// v fills the alpha of a four-plane picture too: 255 gives opaque white, 0 gives transparent
// black.
Picture grey_bitmap(int E, uint8_t v, int planes) {
  return Picture(planes == 3 ? Mode::RGB : Mode::RGBA, E, E, v);
}

}  // namespace

TEST_F(RenderFixture, ComposeWithEveryFlagOff) {
  r->settings_key();
  // module_bitmap is handed the matrix already turned to picture orientation, whereas
  // to_rgba_image gets doc->sym.Q unturned.
  Picture b = r->module_bitmap(rotate_ccw(doc->sym.Q), {.shapedModules = 1, .planes = 1});
  EXPECT_EQ(r->compose_layers(b), b);
}

TEST_F(RenderFixture, ForegroundAndBackgroundLayers) {
  r->settings_key();
  // Foreground: red 90 everywhere but one pixel of red 255; background blue.
  Picture fg(Mode::RGBA, 348, 348, 0);
  // Samples are interleaved, so i is red and i + 3 is alpha. Over black, 90 * 200 / 255 is 70.6,
  // hence the 71 expected below; 255 * 200 / 255 gives the 200.
  for (size_t i = 0; i < fg.data.size(); i += 4) fg.data[i] = 90, fg.data[i + 3] = 200;
  fg.px(10, 10)[0] = 255;
  Picture bg(Mode::RGBA, 348, 348, 0);
  for (size_t i = 0; i < bg.data.size(); i += 4) bg.data[i + 2] = 230, bg.data[i + 3] = 255;
  backdrop::set_foreground(imaging::share(fg));
  backdrop::set_background(imaging::share(bg));
  Picture b = grey_bitmap(348, 255, 4);
  for (int x = 0; x < 20; ++x) b.px(x, 10)[0] = b.px(x, 10)[1] = b.px(x, 10)[2] = 0;
  // Grey 100 must fall in neither the dark nor the light mask, so neither layer may touch it.
  b.px(30, 30)[0] = b.px(30, 30)[1] = b.px(30, 30)[2] = 100;
  Picture c = r->compose_layers(b, {.withForeground = 1, .withBackground = 1});
  auto px = [&](int x, int y) { return std::vector<int>(c.px(x, y), c.px(x, y) + 4); };
  // Dark: the foreground laid over the dark module by its alpha, opaque.
  EXPECT_EQ(px(5, 10), (std::vector<int>{71, 0, 0, 255}));
  // A foreground red of 255 is still a dark module: the masks come from the bitmap.
  EXPECT_EQ(px(10, 10), (std::vector<int>{200, 0, 0, 255}));
  EXPECT_EQ(px(100, 100), (std::vector<int>{0, 0, 230, 255})); // light: background
  EXPECT_EQ(px(30, 30), (std::vector<int>{100, 100, 100, 255}));  // grey keeps its code samples
  // Switched off, or empty slots: unchanged.
  EXPECT_EQ(r->compose_layers(b), b);
  backdrop::set_foreground(nullptr);
  backdrop::set_background(nullptr);
  EXPECT_EQ(r->compose_layers(b, {.withForeground = 1, .withBackground = 1}), b);
}

TEST_F(RenderFixture, LayersEnterTheKey) {
  const std::string base = r->settings_key();
  auto pic = imaging::share(Picture(Mode::RGBA, 10, 10, 255));
  backdrop::set_foreground(pic);
  const std::string k = r->settings_key();
  EXPECT_NE(k, base);
  backdrop::set_foreground(pic);  // a new item: a new id
  EXPECT_NE(r->settings_key(), k);
  backdrop::set_foreground(nullptr);
  // An emptied slot has to give back the very first key, so a past layer may leave no trace in it.
  EXPECT_EQ(r->settings_key(), base);
  backdrop::set_background(pic);
  EXPECT_NE(r->settings_key(), base);
  backdrop::set_background(nullptr);
}

TEST_F(RenderFixture, DefectMarks) {
  r->settings_key();
  Matrix<int> D(25, 25, 0);
  D(0, 0) = 1;  // symbol (0, 0): picture row 24, column 0
  doc->defects = D;
  Picture b(Mode::RGB, 348, 348, 0);
  for (int y = 0; y < 348; ++y)
    for (int x = 0; x < 348; ++x) b.px(x, y)[0] = b.px(x, y)[1] = b.px(x, y)[2] = (x / 12) % 2 ? 255 : 0;
  Picture c = r->compose_layers(b, {.markDefects = 1});
  EXPECT_EQ(doc->defectCalls, 1);
  // Two border modules of 12 pixels make 24. The counter-clockwise turn puts symbol cell (0, 0) in
  // row 24, so y0 = 24 + 288 = 312.
  const int x0 = 24, y0 = 24 + 24 * 12;
  for (int y = 0; y < 348; ++y)
    for (int x = 0; x < 348; ++x) {
      const uint8_t* p = c.px(x, y);
      const uint8_t* q = b.px(x, y);
      const bool in = x >= x0 && x < x0 + 12 && y >= y0 && y < y0 + 12;
      if (!in) {
        ASSERT_TRUE(std::equal(q, q + 3, p)) << x << "," << y;
      } else {
        const int v = q[0];
        // A mark is an even blend with (150, 50, 50), computed in integer halves.
        ASSERT_EQ(p[0], v / 2 + 75);
        ASSERT_EQ(p[1], v / 2 + 25);
        ASSERT_EQ(p[2], v / 2 + 25);
      }
    }
  // Black becomes (75, 25, 25); the block at x0 is column 2 of the stripes: black.
  EXPECT_EQ(c.px(x0, y0)[0], 75);

  // Quick with a defect matrix present: no marks and no analysis.
  Picture q = r->compose_layers(b, {.markDefects = 1, .quick = true});
  EXPECT_EQ(q, b);
  EXPECT_EQ(doc->defectCalls, 1);

  // Quick before any analysis: it runs and marks.
  use(2);
  // use(2) built a new document with no stored defect matrix and defectCalls back at 0, so the
  // count of 1 below belongs to this quick call alone.
  r->settings_key();
  doc->defects = D;
  Picture q2 = r->compose_layers(b, {.markDefects = 1, .quick = true});
  EXPECT_EQ(doc->defectCalls, 1);
  EXPECT_EQ(q2.px(x0, y0)[0], 75);

  // No view picture yet: no matrix, no marks.
  use(2);
  r->settings_key();
  EXPECT_EQ(r->compose_layers(b, {.markDefects = 1}), b);
}

TEST_F(RenderFixture, AntiAliasAndOverlaySwitches) {
  r->settings_key();
  Picture b = grey_bitmap(348, 0, 4);
  // White on the left and black on the right give one edge at x = 174 for the smoothing to change;
  // a flat picture would come back equal and prove nothing.
  for (int x = 0; x < 174; ++x)
    for (int y = 0; y < 348; ++y) b.px(x, y)[0] = b.px(x, y)[1] = b.px(x, y)[2] = 255;
  // Recorded antiAlias 0, or quick: no smoothing.
  EXPECT_EQ(r->compose_layers(b, {.withAntiAlias = 1}), b);
  set("antiAlias", 1);
  // compose_layers picks up the new antiAlias value through this call. The overlay size further
  // down is changed without a new key and still takes effect.
  r->settings_key();
  EXPECT_EQ(r->compose_layers(b, {.withAntiAlias = 1, .quick = true}), b);
  EXPECT_NE(r->compose_layers(b, {.withAntiAlias = 1}), b);

  set("overlaySizeX", 60);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo());
  Picture full = r->compose_layers(b, {.overlayMode = 1, .withAntiAlias = 0});
  EXPECT_EQ(full.px(174, 174)[0], 160);
  // Mode 2 blends at half strength, 160 / 2 = 80 over black, where mode 1 above shows the logo's
  // full 160.
  Picture half = r->compose_layers(grey_bitmap(348, 0, 3), {.overlayMode = 2});
  EXPECT_EQ(half.px(174, 174)[0], 80);
  set("overlaySizeX", 0);
  EXPECT_EQ(r->compose_layers(b, {.overlayMode = 1}), b);
  set("overlaySizeX", 60);
  EXPECT_EQ(r->compose_layers(b, {.overlayMode = 0}), b);
}

TEST_F(RenderFixture, EditPictureCarriesTheOverlayAtHalfStrength) {
  set("overlaySizeX", 60);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo());
  auto e = r->to_rgb_image(doc->sym.Q);
  ASSERT_EQ(e->width, 348);
  // The middle of the 348-pixel picture lies in the logo's red centre. The tile below may hold any
  // value, so only bounds can be checked: red is at least 160 / 2 = 80, green at most 20 / 2 + 127
  // = 137.
  const uint8_t* p = e->px(174, 174);
  // Half of the tile below plus half of (160, 20, 30).
  EXPECT_GE(p[0], 80);
  EXPECT_LE(p[1], 10 + 127);
}

// --- healing ------------------------------------------------------------------

namespace {
::testing::AssertionResult filled(const Picture& p, int x1, int y1, int x2, int y2, uint8_t v) {
  // x2 and y2 are excluded. Only the first three samples are compared, so alpha goes unchecked and
  // RGB and RGBA both work.
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x)
      for (int k = 0; k < 3; ++k)
        if (p.px(x, y)[k] != v) return ::testing::AssertionFailure() << x << "," << y << " = " << int(p.px(x, y)[k]);
  return ::testing::AssertionSuccess();
}
}  // namespace

TEST_F(RenderFixture, HealingVersion7) {
  use(7);
  r->settings_key();
  set("overlaySizeX", 60);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo());
  struct Case {
    tools::Value posX, posY;
    // Boxes are {x1, y1, x2, y2} in pixels: dark is the pattern's centre module, light the 3 x 3
    // modules around it. Symbol position 22 plus 2 border modules gives 24 * 12 = 288. The second
    // case uses positions 38 and 6, x = 480 and y = 96, so a positive posY points up. The third
    // expects column 22 instead of 6, because the turned symbol has a finder in its lower left
    // corner.
    std::array<int, 4> light, dark;
  } cases[] = {
      {0, 0, {276, 276, 312, 312}, {288, 288, 300, 300}},
      {200, 200, {468, 84, 504, 120}, {480, 96, 492, 108}},
      {-200, -200, {276, 468, 312, 504}, {288, 480, 300, 492}},
      {tools::Value(), tools::Value(), {276, 276, 312, 312}, {288, 288, 300, 300}},  // none counts as 0
  };
  // Version 7 has 45 modules a side, plus 2 border modules at both ends.
  const int E = 49 * 12;
  for (const auto& c : cases) {
    set("overlayPosX", c.posX);
    set("overlayPosY", c.posY);
    Picture p(Mode::RGB, E, E, 128);
    Picture& out = r->heal_alignment_pattern(p);
    EXPECT_EQ(&out, &p);
    EXPECT_TRUE(filled(p, c.dark[0], c.dark[1], c.dark[2], c.dark[3], 0));
    EXPECT_TRUE(filled(p, c.light[0], c.light[1], c.light[2], c.dark[1], 255));
    EXPECT_TRUE(filled(p, c.light[0], c.dark[3], c.light[2], c.light[3], 255));
    EXPECT_TRUE(filled(p, c.light[0], c.light[1], c.dark[0], c.light[3], 255));
    int changed = 0;
    // The starting 128 is neither painted colour, so red alone is enough to count repainted
    // pixels; the total confines the repaint to three modules by three.
    for (size_t i = 0; i < p.data.size(); i += 3) changed += p.data[i] != 128;
    EXPECT_EQ(changed, 36 * 36);
  }
  // RGBA pictures get opaque colours.
  Picture q(Mode::RGBA, E, E, 7);
  // The fill of 7 covers alpha as well, which separates painted pixels, now 255, from the
  // untouched corner. The sampled points lie in the dark centre and the light ring.
  r->heal_alignment_pattern(q);
  EXPECT_EQ(q.px(290, 290)[3], 255);
  EXPECT_EQ(q.px(277, 277)[3], 255);
  EXPECT_EQ(q.px(0, 0)[3], 7);
}

TEST_F(RenderFixture, HealingNeedsAnOverlayOrDebugAndVersion7) {
  use(7);
  r->settings_key();
  const int E = 49 * 12;
  Picture p(Mode::RGB, E, E, 128);
  r->heal_alignment_pattern(p);
  EXPECT_EQ(p, Picture(Mode::RGB, E, E, 128));
  appconf::debug() = true;
  r->heal_alignment_pattern(p);
  EXPECT_TRUE(filled(p, 288, 288, 300, 300, 0));

  // Debug stays on here, so the version alone must stop the repaint.
  use(6);
  r->settings_key();
  const int E6 = 45 * 12;
  Picture q(Mode::RGB, E6, E6, 128);
  r->heal_alignment_pattern(q);
  EXPECT_EQ(q, Picture(Mode::RGB, E6, E6, 128));
}

// --- the styled code still reads ---------------------------------------------

TEST_F(RenderFixture, StyledViewPicturesDecode) {
  const std::string text = "https://www.Glyphora.app/check?styled=1";
  struct Style {
    const char* name;
    int shrink, bevel, bevelAll, aa, overlay;
  } styles[] = {
      {"plain", 0, 0, 0, 0, 0},          {"shrink", 2, 0, 0, 0, 0},
      {"bevel", 0, 3, 0, 0, 0},          {"round all", 0, 0, 2, 0, 0},
      {"round gaps", 0, 0, -2, 0, 0},    {"anti-alias", 0, 0, 0, 2, 0},
      {"everything", 1, 2, 1, 1, 0},     {"small overlay", 1, 2, 0, 1, 70},
  };
  for (const auto& s : styles) {
    // The new renderer starts without a cached picture, but the project settings carry over, so
    // each pass writes all five values and the overlay.
    use(5, text);
    set("shrinkMod", s.shrink);
    set("bevelMod", s.bevel);
    set("bevelAll", s.bevelAll);
    set("antiAlias", s.aa);
    set("overlaySizeX", s.overlay);
    appconf::ws().overlay = s.overlay ? std::make_shared<logolayer::Overlay>(logo()) : nullptr;
    auto pic = r->to_rgba_image(doc->sym.Q);
    ASSERT_TRUE(pic);
    EXPECT_EQ(testsym::zbar_decode(*pic), text) << s.name;
  }
  // With picture layers: a dark gradient in the dark modules, a pale one in
  // the light modules, shapes and anti-aliasing on top.
  use(5, text);
  // The layers are 300 pixels wide and the view (37 + 4) * 12 = 492, so this also covers layers of
  // another size. Foreground samples stay at or below 109 and background ones at or above 190,
  // which keeps the contrast a decoder needs.
  Picture fg(Mode::RGBA, 300, 300), bg(Mode::RGBA, 300, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      uint8_t* f = fg.px(x, y);
      f[0] = static_cast<uint8_t>(x / 5), f[1] = 20, f[2] = static_cast<uint8_t>(60 + y / 6), f[3] = 255;
      uint8_t* g = bg.px(x, y);
      g[0] = 255, g[1] = static_cast<uint8_t>(200 + x / 8), g[2] = static_cast<uint8_t>(190 + y / 6), g[3] = 255;
    }
  backdrop::set_foreground(imaging::share(fg));
  backdrop::set_background(imaging::share(bg));
  set("shrinkMod", 1);
  set("bevelMod", 1);
  set("antiAlias", 1);
  // The last style left a logo and an overlay size of 70 behind.
  appconf::ws().overlay = nullptr;
  set("overlaySizeX", 0);
  auto layered = r->to_rgba_image(doc->sym.Q);
  // Symbol module 6 begins at 24 + 72 = 96. Green differing from red there shows a coloured layer
  // instead of the plain grey code.
  EXPECT_NE(layered->px(24 + 6 * 12 + 1, 24 + 6 * 12 + 1)[1], layered->px(24 + 6 * 12 + 1, 24 + 6 * 12 + 1)[0]);
  EXPECT_EQ(testsym::zbar_decode(*layered), text) << "layers";
  backdrop::set_foreground(nullptr);
  backdrop::set_background(nullptr);

  // The shapes took effect: the shrunk module kept 8 x 8 of 12 x 12.
  use(5, text);
  set("shrinkMod", 2);
  // The picture is dropped; the render is run because it records the effective shrink in the
  // document, 2 here, as 12 - 2 * 2 = 8.
  r->to_rgba_image(doc->sym.Q);
  EXPECT_EQ(doc->shrankMod, 2);
}

TEST_F(RenderFixture, HealedPictureDecodes) {
  const std::string text = "Glyphora heals the pattern under its logo";
  use(7, text);
  set("overlaySizeX", 90);
  set("overlayPosX", 0);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo());
  auto view = r->to_rgba_image(doc->sym.Q);
  // convert returns a separate picture, so healing, which paints in place, leaves the renderer's
  // cached view as it was.
  Picture rgb = imaging::convert(*view, Mode::RGB);
  // The logo covers the centre pattern; healing repaints it.
  EXPECT_NE(rgb.px(294, 294)[0], 0);
  // (294, 294) is the middle of the centre module, (22 + 2) * 12 + 6, and shows the logo until
  // this call paints it black.
  r->heal_alignment_pattern(rgb);
  EXPECT_EQ(rgb.px(294, 294)[0], 0);
  EXPECT_EQ(testsym::zbar_decode(rgb), text);
}
