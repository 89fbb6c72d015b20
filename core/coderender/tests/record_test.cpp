#include "fixture.h"
#include "logolayer/logolayer.h"

using namespace coderender;
using imaging::Matrix;
using imaging::Mode;
using imaging::Picture;

TEST(Geometry, RotationsAndDistance) {
  EXPECT_EQ(rotate_point_90(0, 0, 21), std::make_pair(20, 0));
  for (auto [x, y] : {std::pair{0, 0}, {3, 17}, {20, 20}, {5, 0}}) {
    auto [u, v] = rotate_point_90(x, y, 21);
    EXPECT_EQ(rotate_point_270(u, v, 21), std::make_pair(x, y));
  }
  EXPECT_EQ(distance_squared(0, 0, 3, 4), 25);
  // The matrix turn: the last column becomes the first row.
  Matrix<int> q(2, 2);
  q(0, 0) = 1, q(0, 1) = 2, q(1, 0) = 3, q(1, 1) = 4;
  auto t = rotate_ccw(q);
  EXPECT_EQ(t.data(), (std::vector<int>{2, 4, 1, 3}));
}

TEST_F(RenderFixture, NewRenderer) {
  EXPECT_FALSE(r->ids);
  EXPECT_FALSE(r->currentIds);
  EXPECT_FALSE(r->imBPix);
  EXPECT_FALSE(r->imEdit);
  EXPECT_EQ(r->alignment_positions, (std::vector<int>{6, 18}));
  EXPECT_FALSE(r->is_up_to_date());  // no key yet
}

TEST_F(RenderFixture, KeyWithoutOverlayAndMasks) {
  const std::string k = r->settings_key();
  EXPECT_EQ(k.rfind("aNonefNoneaNoneaNoneaNoneaNone", 0), 0u) << k;
  EXPECT_EQ(k, "aNonefNoneaNoneaNoneaNoneaNoneh2h12h0h0h0h5h0h1h1h0");
  EXPECT_EQ(r->moduleSizePixels, 12);
  EXPECT_EQ(r->roundAllFSize, 5);
}

TEST_F(RenderFixture, KeyChangesAndChangesBack) {
  const std::string base = r->settings_key();
  const char* qri[] = {"shrinkMod", "bevelMod", "bevelAll", "roundAllFSize", "antiAlias",
                       "modifyTargetMarkers", "drawMg", "hideBytes"};
  for (const char* k : qri) {
    const tools::Value old = appconf::qri().attr(k);
    set(k, old.as_int() + 3);
    EXPECT_NE(r->settings_key(), base) << k;
    set(k, old);
    EXPECT_EQ(r->settings_key(), base) << k;
  }
  for (const char* k : {"borderOffsetModules", "moduleSizePixels"}) {
    const tools::Value old = appconf::qr().attr(k);
    setqr(k, old.as_int() + 1);
    EXPECT_NE(r->settings_key(), base) << k;
    setqr(k, old);
    EXPECT_EQ(r->settings_key(), base) << k;
  }
  // A truth value counts as 1.
  set("drawMg", true);
  EXPECT_EQ(r->settings_key(), base);

  doc->ids = "77";
  EXPECT_NE(r->settings_key(), base);
  doc->ids = "None";
  auto black = std::make_shared<testsym::CountingMask>();
  black->ids = "5";
  doc->iForceQBlack = forced_mask(black);
  const std::string withMask = r->settings_key();
  EXPECT_NE(withMask, base);
  black->ids = "6";
  EXPECT_NE(r->settings_key(), withMask);
  doc->iForceQBlack = nullptr;
  auto white = std::make_shared<testsym::CountingMask>();
  white->ids = "5";
  doc->iForceQWhite = forced_mask(white);
  EXPECT_NE(r->settings_key(), withMask);  // the white slot is another element
  doc->iForceQWhite = nullptr;
  EXPECT_EQ(r->settings_key(), base);
}

namespace {
imaging::PicturePtr logo() {
  Picture p(Mode::RGBA, 12, 12, 0);
  for (int y = 1; y < 11; ++y)
    for (int x = 1; x < 11; ++x) p.px(x, y)[0] = 200, p.px(x, y)[3] = 255;
  return imaging::share(std::move(p));
}
}  // namespace

TEST_F(RenderFixture, OverlayEntersTheKey) {
  const std::string base = r->settings_key();
  set("overlaySizeX", 30);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo());
  const std::string k1 = r->settings_key();
  EXPECT_NE(k1, base);
  EXPECT_EQ(r->settings_key(), k1);
  set("overlayPosX", 4);
  EXPECT_NE(r->settings_key(), k1);
  set("overlayPosX", 0);
  EXPECT_EQ(r->settings_key(), k1);
  // A new logo with the very same settings is still a change.
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo());
  EXPECT_NE(r->settings_key(), k1);
}

TEST_F(RenderFixture, ViewCache) {
  const Matrix<int>& Q = doc->sym.Q;
  auto a = r->to_rgba_image(Q);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->mode, Mode::RGBA);
  EXPECT_EQ(a->width, (25 + 4) * 12);
  const std::string v1 = r->viewIds;
  EXPECT_EQ(r->to_rgba_image(Q), a);  // the same object, nothing rendered
  EXPECT_EQ(r->viewIds, v1);

  // Another matrix under an unchanged key: still the cached picture.
  Matrix<int> blank(Q.rows(), Q.cols(), 0);
  EXPECT_EQ(r->to_rgba_image(blank), a);

  // A setting changed and changed back before the next request: cached.
  set("shrinkMod", 2);
  set("shrinkMod", 0);
  EXPECT_EQ(r->to_rgba_image(Q), a);

  for (const char* k : {"drawMg", "modifyTargetMarkers", "antiAlias"}) {
    set(k, appconf::qri().attr(k).as_int() + 1);
    auto b = r->to_rgba_image(Q);
    EXPECT_NE(b, a) << k;
    EXPECT_NE(r->viewIds, v1);
    a = b;
  }
  doc->ids = "42";
  EXPECT_NE(r->to_rgba_image(Q), a);
}

TEST_F(RenderFixture, QuickIsNotInTheKey) {
  set("shrinkMod", 2);
  const Matrix<int>& Q = doc->sym.Q;
  auto quick = r->to_rgba_image(Q, true);
  EXPECT_EQ(r->to_rgba_image(Q, false), quick);
}

TEST_F(RenderFixture, EditCacheAndStaleness) {
  const Matrix<int>& Q = doc->sym.Q;
  // Without a view picture every edit request renders, with the current settings.
  auto e1 = r->to_rgb_image(Q);
  EXPECT_EQ(e1->mode, Mode::RGB);
  EXPECT_FALSE(r->ids);
  auto e2 = r->to_rgb_image(Q);
  EXPECT_NE(e2, e1);

  r->to_rgba_image(Q);
  auto e3 = r->to_rgb_image(Q);  // stale after a fresh view picture
  EXPECT_NE(e3, e2);
  EXPECT_EQ(r->to_rgb_image(Q), e3);  // now cached
  const std::string v = r->viewIds;

  // A settings change without a view request: every edit renders anew.
  set("hideBytes", 1);
  auto e4 = r->to_rgb_image(Q);
  EXPECT_NE(e4, e3);
  EXPECT_NE(r->to_rgb_image(Q), e4);
  EXPECT_EQ(r->viewIds, v);  // edits never touch the view state
}

TEST_F(RenderFixture, FailedEditRenderStaysStale) {
  const Matrix<int>& Q = doc->sym.Q;
  r->to_rgba_image(Q);
  auto e1 = r->to_rgb_image(Q);
  r->to_rgba_image(Q);  // cached: editStale stays false
  set("overlaySizeX", 30);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo());
  r->to_rgba_image(Q);  // fresh: the edit picture is stale
  // The edit render fails midway (the document's size is unreadable now).
  appconf::qrI() = nullptr;
  EXPECT_ANY_THROW(r->to_rgb_image(Q));
  appconf::qrI() = doc.get();
  // The next request must not hand out the old edit picture as current.
  auto e2 = r->to_rgb_image(Q);
  EXPECT_NE(e2, e1);
}

TEST_F(RenderFixture, FailedViewRenderKeepsTheOldPicture) {
  const Matrix<int>& Q = doc->sym.Q;
  auto a = r->to_rgba_image(Q);
  const std::string v = r->viewIds;
  const auto key = r->ids;
  set("forceQBlack", tools::Value(tools::List{tools::Value(tools::List{1})}));  // too small a mask
  doc->ids = "9";
  EXPECT_THROW(r->to_rgba_image(Q), tools::ValueError);
  EXPECT_EQ(r->imBPix, a);
  EXPECT_EQ(r->viewIds, v);
  EXPECT_EQ(r->ids, key);
}

TEST_F(RenderFixture, NegativeBorderFailsBeforeAnythingIsPainted) {
  // A project file may hold any integer; modules would be painted outside
  // the picture.
  auto a = r->to_rgba_image(doc->sym.Q);
  setqr("borderOffsetModules", -1);
  EXPECT_THROW(r->to_rgba_image(doc->sym.Q), tools::ValueError);
  EXPECT_EQ(r->imBPix, a);
  EXPECT_EQ(r->borderOffsetModules, 2);  // the steps keep the last valid copy
  use(2);
  EXPECT_THROW(r->to_rgb_image(doc->sym.Q), tools::ValueError);
  EXPECT_FALSE(r->imEdit);
  setqr("borderOffsetModules", 0);
  EXPECT_EQ(r->to_rgba_image(doc->sym.Q)->width, 25 * 12);
}

TEST_F(RenderFixture, WrongInputTypeForEdit) {
  try {
    r->to_rgb_image(tools::Value(tools::List{1, 2}));
    FAIL();
  } catch (const tools::Exception& e) {
    EXPECT_EQ(e.message().rfind("wrong input type Q: ", 0), 0u) << e.message();
    EXPECT_EQ(e.class_name(), "Exception");
  }
  EXPECT_FALSE(r->imEdit);
  EXPECT_FALSE(r->currentIds);
}
