/*
 * Checks bitmaps, alignment patterns, forced modules and tile splitting against pixel positions
 * worked out by hand. Most tests choose a symbol and settings, call settings_key() so that the
 * renderer copies them, and then paint. With 12-pixel modules and a border of 2, module (i, j) of
 * the drawn grid starts at x = 24 + 12 * j, y = 24 + 12 * i. That grid is the symbol turned by
 * rotate_ccw(), so matrices of the symbol are turned the same way before they are compared.
 */
#include "fixture.h"

using namespace coderender;
using imaging::Matrix;
using imaging::Mode;
using imaging::Picture;

namespace {

// Every pixel of rows y1..y2-1, columns x1..x2-1 of plane 0 equals v.
::testing::AssertionResult rect_is(const Picture& p, int x1, int y1, int x2, int y2, int v) {
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x)
      if (p.px(x, y)[0] != v)
        return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << int(p.px(x, y)[0]) << ", not " << v;
  return ::testing::AssertionSuccess();
}

// Builds an n x n mask that is 0 except at the listed (row, column) pairs. A value other than 1
// serves to tell painters that want exactly 1 from those that take any non-zero entry.
tools::Value mask_value(int n, std::initializer_list<std::pair<int, int>> on, int value = 1) {
  Matrix<int> m(n, n, 0);
  for (auto [r, c] : on) m(r, c) = value;
  return tools::Value(std::make_shared<const imaging::Array>(imaging::Array::from_matrix(m)));
}

}  // namespace

TEST_F(RenderFixture, BitmapSizesAndPlanes) {
  use(1);
  r->settings_key();
  const Matrix<int> R = rotate_ccw(doc->sym.Q);
  Picture a = r->module_bitmap(R, {.shapedModules = 1, .planes = 1});
  // 21 modules and a border of 2 on both sides make 25 * 12 = 300 pixels.
  EXPECT_EQ(a.width, 300);
  EXPECT_EQ(a.height, 300);
  // One plane still comes back as RGBA: the loop below expects the grey value three times,
  // followed by an opaque alpha.
  EXPECT_EQ(a.mode, Mode::RGBA);
  for (size_t i = 0; i < a.data.size(); i += 4) {
    ASSERT_EQ(a.data[i + 3], 255);
    ASSERT_EQ(a.data[i], a.data[i + 1]);
    ASSERT_EQ(a.data[i], a.data[i + 2]);
  }
  Picture b = r->module_bitmap(R, {.showBands = 1, .planes = 3});
  EXPECT_EQ(b.mode, Mode::RGB);
  EXPECT_EQ(b.width, 300);
  // Neither bands nor shaped modules leaves no style to paint in, which must be refused.
  EXPECT_THROW(r->module_bitmap(R, {.showBands = 0, .shapedModules = 0}), tools::ValueError);
}

// Shrinking and rounding are switched on so that the test would notice a quick run applying them:
// each module must fill its 12 x 12 square completely.
TEST_F(RenderFixture, QuickShapedBitmapPaintsFullSquares) {
  use(1);
  set("shrinkMod", 3);
  set("bevelAll", 4);
  r->settings_key();
  const Matrix<int> R = rotate_ccw(doc->sym.Q);
  Picture a = r->module_bitmap(R, {.shapedModules = 1, .planes = 1, .quick = true});
  for (int i = 0; i < 21; ++i)
    for (int j = 0; j < 21; ++j)
      ASSERT_TRUE(rect_is(a, 24 + 12 * j, 24 + 12 * i, 36 + 12 * j, 36 + 12 * i, R(i, j) ? 0 : 255));
  EXPECT_TRUE(rect_is(a, 0, 0, 300, 24, 255));
  EXPECT_FALSE(doc->shrankMod);  // quick runs do not shape
}

TEST_F(RenderFixture, ForcedMasksAndHiddenBytes) {
  use(1);
  r->settings_key();
  const Matrix<int>& idx = doc->sym.byteIndex;
  const Matrix<int> R = rotate_ccw(doc->sym.Q);
  const Matrix<int> ridx = rotate_ccw(idx);
  // Pick one data module of codeword 5 and mark it in both masks: it ends light.
  int mi = -1, mj = -1;
  // The break leaves just the inner loop; the test of mi ends the outer one, so the first match is
  // kept.
  for (int i = 0; i < 21 && mi < 0; ++i)
    for (int j = 0; j < 21; ++j)
      if (ridx(i, j) == 5) {
        mi = i, mj = j;
        break;
      }
  ASSERT_GE(mi, 0);
  set("forceQBlack", mask_value(21, {{mi, mj}, {0, 20}}));
  set("forceQWhite", mask_value(21, {{mi, mj}}));
  Picture a = r->module_bitmap(R, {.shapedModules = 1, .planes = 1, .quick = true});
  // Samples the pixel in the middle of the module, at offset 6 of 12.
  auto block = [&](const Picture& p, int i, int j) { return int(p.px(24 + 12 * j + 6, 24 + 12 * i + 6)[0]); };
  EXPECT_EQ(block(a, mi, mj), 255);
  // applyForced off: the matrix's own value.
  Picture b = r->module_bitmap(R, {.shapedModules = 1, .applyForced = 0, .planes = 1, .quick = true});
  EXPECT_EQ(block(b, mi, mj), R(mi, mj) ? 0 : 255);

  // Hidden bytes: only when both the option and the setting say so, and
  // over forced-dark modules too.
  set("forceQWhite", tools::Value());
  set("forceQBlack", mask_value(21, {{mi, mj}}));
  set("hideBytes", 0);
  // hideBytes is one of the values the renderer copies, so a change takes effect after
  // settings_key() runs again. The masks set earlier needed no such call.
  r->settings_key();
  Picture c = r->module_bitmap(R, {.shapedModules = 1, .hideBytes = 1, .planes = 1, .quick = true});
  EXPECT_EQ(block(c, mi, mj), 0);
  set("hideBytes", 6);
  r->settings_key();
  Picture d = r->module_bitmap(R, {.shapedModules = 1, .hideBytes = 1, .planes = 1, .quick = true});
  Picture e = r->module_bitmap(R, {.shapedModules = 1, .hideBytes = 0, .planes = 1, .quick = true});
  // A setting of 6 hides codewords 0 to 5, so the chosen module of codeword 5 is just inside the
  // limit and turns light although it is forced dark. In e the option is off and the forced dark
  // shows.
  EXPECT_EQ(block(d, mi, mj), 255);
  EXPECT_EQ(block(e, mi, mj), 0);
  for (int i = 0; i < 21; ++i)
    for (int j = 0; j < 21; ++j) {
      const int b = ridx(i, j);
      // Modules without a codeword have a negative index and are left out of this check.
      if (b >= 0) {
        EXPECT_EQ(block(d, i, j), b < 6 ? 255 : R(i, j) ? 0 : 255) << i << "," << j;
      }
    }
}

TEST_F(RenderFixture, TileStyle) {
  use(1);
  r->settings_key();
  const Matrix<int> R = rotate_ccw(doc->sym.Q);
  const Matrix<int> ridx = rotate_ccw(doc->sym.byteIndex);
  const Matrix<int> rband = rotate_ccw(doc->sym.bands);
  set("forceQBlack", mask_value(21, {{10, 10}}, 2));  // any non-zero entry sets the force class
  Picture a = r->module_bitmap(R, {.showBands = 1, .lightValue = 192, .planes = 3});
  EXPECT_TRUE(rect_is(a, 0, 0, 300, 24, 192));
  const auto& tt = r->moduleTileSet.tile_table;
  for (int i = 0; i < 21; ++i)
    for (int j = 0; j < 21; ++j) {
      const int b = ridx(i, j);
      // Function modules use the third parity class and band 0, matching how the tile table is
      // filled; other modules go by whether their codeword index is odd or even.
      const int parity = b < 0 ? 2 : b % 2, band = b < 0 ? 0 : rband(i, j);
      // Class 1 is the tile with the forced-dark mark, class 2 the one without a mark.
      const int force = i == 10 && j == 10 ? 1 : 2;
      const Picture& t = tt[R(i, j)][band][parity][0][force];
      for (int y = 0; y < 12; ++y)
        ASSERT_TRUE(std::equal(t.px(0, y), t.px(0, y) + 36, a.px(24 + 12 * j, 24 + 12 * i + y)))
            << i << "," << j;
    }
}

// The input here is the unturned matrix, so entry (0, 0) must land at the bottom left: row 20
// starts at 24 + 20 * 12 = 264. The pixels keep the values 0 and 1 and are not stretched to 255.
TEST_F(RenderFixture, ModulesToPixels) {
  use(1);
  r->settings_key();
  Matrix<int> q(21, 21, 0);
  q(0, 0) = 1;
  Picture p = r->modules_to_pixels(q);
  EXPECT_EQ(p.width, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x)
      ASSERT_EQ(p.px(x, y)[0], (y >= 264 && y < 276 && x >= 24 && x < 36) ? 1 : 0) << x << "," << y;
  setqr("borderOffsetModules", 0);
  r->settings_key();
  q.fill(1);
  Picture f = r->modules_to_pixels(q);
  // Without a border the picture is just 21 * 12 = 252 pixels wide.
  EXPECT_EQ(f.width, 252);
  EXPECT_TRUE(rect_is(f, 0, 0, 252, 252, 1));
}

TEST(Tiles, SplitAndJoin) {
  Matrix<int16_t> a(4, 4);
  for (int i = 0; i < 16; ++i) a.data()[i] = static_cast<int16_t>(i);
  const auto A = imaging::Array::from_matrix(a);
  const auto X = to_tiles(A, 2);
  EXPECT_EQ(X.shape, (std::vector<int64_t>{2, 2, 2, 2}));
  // Tile [0][1]: rows 0-1, columns 2-3.
  const size_t t01 = 4;
  // The flat index of tile [p][q] starts at (p * 2 + q) * 4, hence 4 for this one. In the 4 x 4
  // source, numbered row by row, its entries are 2, 3, 6 and 7.
  EXPECT_EQ(X.at(t01 + 0), 2);
  EXPECT_EQ(X.at(t01 + 1), 3);
  EXPECT_EQ(X.at(t01 + 2), 6);
  EXPECT_EQ(X.at(t01 + 3), 7);
  EXPECT_EQ(from_tiles(X), A);
  // An edge of 4 cannot be cut into tiles of 3.
  EXPECT_THROW(to_tiles(A, 3), tools::ValueError);
}

// The symbol of 25 modules has one pattern, centred at column 18, row 6, so its outer square
// covers x 216 to 275 and y 72 to 131. The grey 128 background shows whatever was left unpainted.
TEST_F(RenderFixture, AlignmentPatternsVersion2) {
  r->settings_key();
  auto paint = [&](bool lastOnly, int shrank) {
    // The inset is set on the document by hand, which makes the test independent of the shaping
    // step.
    doc->shrankMod = shrank;
    Picture p(Mode::L, 348, 348, 128);
    r->draw_alignment_patterns(p, lastOnly);
    return p;
  };
  // With a single pattern, painting all and painting the last one must give the same picture.
  for (bool lastOnly : {false, true}) {
    Picture p = paint(lastOnly, 0);
    EXPECT_TRUE(rect_is(p, 216, 72, 228, 132, 0));
    EXPECT_TRUE(rect_is(p, 228, 84, 264, 96, 255));
    EXPECT_TRUE(rect_is(p, 240, 96, 252, 108, 0));
    EXPECT_TRUE(rect_is(p, 228, 96, 240, 108, 255));
    EXPECT_TRUE(rect_is(p, 0, 0, 348, 72, 128));
    EXPECT_TRUE(rect_is(p, 0, 132, 348, 348, 128));
    EXPECT_TRUE(rect_is(p, 0, 72, 216, 132, 128));
  }
  // An inset of 2 turns the outermost two pixels light and narrows the dark ring to start at 218,
  // while the centre module keeps its full size.
  Picture s = paint(false, 2);
  EXPECT_TRUE(rect_is(s, 216, 72, 276, 74, 255));
  EXPECT_TRUE(rect_is(s, 216, 130, 276, 132, 255));
  EXPECT_TRUE(rect_is(s, 216, 72, 218, 132, 255));
  EXPECT_TRUE(rect_is(s, 274, 72, 276, 132, 255));
  EXPECT_TRUE(rect_is(s, 218, 74, 228, 130, 0));
  EXPECT_TRUE(rect_is(s, 240, 96, 252, 108, 0));
}

TEST_F(RenderFixture, AlignmentPatternsVersion1And7AndPlanes) {
  use(1);
  r->settings_key();
  Picture p(Mode::L, 300, 300, 128);
  r->draw_alignment_patterns(p);
  r->draw_alignment_patterns(p, true);
  // Version 1 has no pattern to draw, so neither call may change a pixel.
  EXPECT_EQ(p, Picture(Mode::L, 300, 300, 128));

  use(7);
  r->settings_key();
  const int E = (45 + 4) * 12;
  // Centres (column, row) of the array's grid: the six non-finder pairs.
  // Centres (column, row) of the array's grid: every pair but the three at
  // the finder patterns.
  Picture all(Mode::L, E, E, 128);
  r->draw_alignment_patterns(all);
  const std::vector<std::pair<int, int>> centres = {{6, 22}, {22, 6}, {22, 22}, {22, 38}, {38, 6}, {38, 22}};
  for (int cx : {6, 22, 38})
    for (int cy : {6, 22, 38}) {
      const bool painted = std::find(centres.begin(), centres.end(), std::pair{cx, cy}) != centres.end();
      // Of the nine combinations of 6, 22 and 38, the three on finder corners must keep the
      // background: (6, 6), (6, 38) and (38, 38).
      EXPECT_EQ(all.px(24 + cx * 12 + 6, 24 + cy * 12 + 6)[0], painted ? 0 : 128) << cx << "," << cy;
      if (painted) {
        // The module to the right of a centre lies in the light ring.
        EXPECT_EQ(all.px(24 + (cx + 1) * 12 + 6, 24 + cy * 12 + 6)[0], 255);
      }
    }
  Picture last(Mode::RGBA, E, E, 128);
  r->draw_alignment_patterns(last, true);
  // The last pair lands at column 38, row 6 after the turn. Its dark centre must be opaque in an
  // RGBA picture, and the pattern at (22, 22) must stay untouched.
  const uint8_t* d = last.px(24 + 38 * 12 + 6, 24 + 6 * 12 + 6);
  EXPECT_EQ(std::vector<int>(d, d + 4), (std::vector<int>{0, 0, 0, 255}));
  const uint8_t* l = last.px(24 + 37 * 12 + 6, 24 + 6 * 12 + 6);
  EXPECT_EQ(std::vector<int>(l, l + 4), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(last.px(24 + 22 * 12 + 6, 24 + 22 * 12 + 6)[0], 128);
}

// The counting masks write to the log when they are prepared, which makes both the call and its
// order visible.
TEST_F(RenderFixture, ForcedModulesInAlignmentPatterns) {
  r->settings_key();
  std::vector<std::string> log;
  auto white = std::make_shared<testsym::CountingMask>(testsym::CountingMask{"1", &log, "white"});
  auto black = std::make_shared<testsym::CountingMask>(testsym::CountingMask{"2", &log, "black"});
  doc->iForceQWhite = forced_mask(white);
  doc->iForceQBlack = forced_mask(black);
  Picture p(Mode::L, 348, 348, 128);
  r->draw_forced_modules(p);
  EXPECT_TRUE(log.empty());  // both masks none: nothing read, no prep
  EXPECT_EQ(p, Picture(Mode::L, 348, 348, 128));

  // The alignment pattern of version 2 covers rows 4..8, columns 16..20 of
  // the array's grid. Forced dark at (5, 17) with an inset of 3; forced light
  // at (6, 18); a forced entry outside patterns and an entry of 2 do nothing.
  const Matrix<int> A = doc->get_alignment_patterns();
  // These two lines guard the test's own choice of modules: (5, 17) must lie in a pattern and (12,
  // 12) outside one.
  ASSERT_GE(A(5, 17), 0);
  ASSERT_EQ(A(12, 12), -1);
  set("forceQBlack", mask_value(25, {{5, 17}, {12, 12}}));
  set("forceQWhite", mask_value(25, {{6, 18}}));
  doc->shrankMod = 3;
  r->draw_forced_modules(p);
  // The light mask is prepared before the dark one.
  EXPECT_EQ(log, (std::vector<std::string>{"white", "black"}));
  const int x = 24 + 17 * 12, y = 24 + 5 * 12;
  // An inset of 3 leaves a 6 x 6 dark square in the 12-pixel module, with a light frame on all
  // four sides.
  EXPECT_TRUE(rect_is(p, x, y, x + 12, y + 3, 255));
  EXPECT_TRUE(rect_is(p, x, y + 3, x + 3, y + 9, 255));
  EXPECT_TRUE(rect_is(p, x + 3, y + 3, x + 9, y + 9, 0));
  EXPECT_TRUE(rect_is(p, x + 9, y + 3, x + 12, y + 9, 255));
  EXPECT_TRUE(rect_is(p, 24 + 18 * 12, 24 + 6 * 12, 24 + 19 * 12, 24 + 7 * 12, 255));
  EXPECT_TRUE(rect_is(p, 24 + 12 * 12, 24 + 12 * 12, 24 + 13 * 12, 24 + 13 * 12, 128));

  set("forceQBlack", mask_value(25, {{7, 16}}, 2));
  set("forceQWhite", tools::Value());
  Picture q(Mode::L, 348, 348, 128);
  r->draw_forced_modules(q);
  // Module (7, 16) does lie in the pattern, so it is the entry of 2 alone that keeps it unpainted.
  EXPECT_EQ(q, Picture(Mode::L, 348, 348, 128));
}
