/*
 * Checks the RGBA conversion, the link between layer settings and layer items, the cache for
 * scaled pictures, and the way layers come back when a project is loaded. Tests that touch the
 * settings use a fixture, because settings and layer slots are shared by the whole process.
 * Comparing picture pointers tests for the very same object; comparing dereferenced pictures tests
 * for equal samples.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "appconf/appconf.h"
#include "backdrop/backdrop.h"
#include "tools/errors.h"

using namespace backdrop;
using imaging::Mode;
using imaging::Picture;

namespace {

// A new project before and after each test keeps layers from leaking into the next one.
struct Layers : ::testing::Test {
  void SetUp() override { appconf::new_project(); }
  void TearDown() override { appconf::new_project(); }
};

// Samples vary with column, row and channel, so swapped axes or mixed-up channels would show in a
// comparison.
PicturePtr gradient(Mode m, int w, int h) {
  Picture p(m, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < p.bands(); ++k) p.px(x, y)[k] = static_cast<uint8_t>((x * 7 + y * 3 + k * 50) % 256);
  return imaging::share(std::move(p));
}

}  // namespace

TEST(ToRgba, OpaqueBlackStaysAndTransparentBlackTurnsWhite) {
  Picture rgb(Mode::RGB, 2, 1);
  rgb.data = {0, 0, 0, 10, 20, 30};
  PicturePtr a = to_rgba(rgb);
  EXPECT_EQ(a->mode, Mode::RGBA);
  EXPECT_EQ(a->data, (std::vector<uint8_t>{0, 0, 0, 255, 10, 20, 30, 255}));

  Picture rgba(Mode::RGBA, 3, 1);
  // Three pixels, of which the first alone is zero in all four samples: the second has red 10, the
  // third alpha 1.
  rgba.data = {0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 1};
  PicturePtr b = to_rgba(rgba);
  EXPECT_EQ(b->data, (std::vector<uint8_t>{255, 255, 255, 0, 10, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(rgba.data[0], 0);  // the picture given is not changed

  // Grey 0 with alpha 0 becomes (0, 0, 0, 0) in the conversion and only then turns white, so the
  // order of the two steps matters.
  Picture grey(Mode::LA, 1, 1);
  grey.data = {0, 0};
  EXPECT_EQ(to_rgba(grey)->data, (std::vector<uint8_t>{255, 255, 255, 0}));

  imaging::Array arr;
  // Height 1, width 2, four samples per pixel.
  arr.shape = {1, 2, 4};
  arr.bytes = {0, 0, 0, 0, 1, 2, 3, 4};
  EXPECT_EQ(array_to_rgba(arr)->data, (std::vector<uint8_t>{255, 255, 255, 0, 1, 2, 3, 4}));
  arr.shape = {1, 2, 3};
  EXPECT_THROW(array_to_rgba(arr), tools::ValueError);
}

TEST_F(Layers, SettingALayerStoresThePictureAndAFreshItem) {
  PicturePtr p = gradient(Mode::RGBA, 20, 10);
  EXPECT_EQ(set_background(p), p);
  EXPECT_EQ(appconf::qri().item("pilImBg").as_picture(), p);
  auto first = appconf::ws().backdropBg;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->appconfItem, "pilImBg");
  EXPECT_FALSE(first->cacheSize);
  // Setting the same picture again must still produce a new item with new ids and an empty cache.
  EXPECT_EQ(set_background(p), p);
  auto second = appconf::ws().backdropBg;
  EXPECT_NE(first, second);
  EXPECT_NE(first->ids, second->ids);
  EXPECT_FALSE(appconf::ws().backdropFg);

  set_foreground(p);
  ASSERT_TRUE(appconf::ws().backdropFg);
  EXPECT_EQ(appconf::ws().backdropFg->appconfItem, "pilImFg");
  EXPECT_EQ(set_foreground(nullptr), nullptr);
  EXPECT_TRUE(appconf::qri().item("pilImFg").is_none());
  EXPECT_FALSE(appconf::ws().backdropFg);
  EXPECT_TRUE(appconf::ws().backdropBg);  // the other layer stays
}

TEST_F(Layers, GetScalesOncePerSizeAndSharesTheResult) {
  set_foreground(gradient(Mode::RGBA, 1000, 800));
  // This reference holds only while the slot keeps its item. Calling set_foreground again would
  // replace it, so the test later clears the setting directly.
  BackdropItem& item = *appconf::ws().backdropFg;
  PicturePtr a = item.get(500);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 500);
  EXPECT_EQ(a->height, 500);
  EXPECT_EQ(a->bands(), 4);
  EXPECT_EQ(item.get(500), a);  // the very same samples
  EXPECT_EQ(item.get(Size{500, 500}), a);
  // Only the last size is cached, so this replaces the 500 x 500 copy; a stays valid through its
  // own shared pointer.
  PicturePtr b = item.get(Size{500, 400});
  EXPECT_NE(b, a);
  EXPECT_EQ(b->width, 500);
  EXPECT_EQ(b->height, 400);
  EXPECT_EQ(*b, *rescale::resize_linear(appconf::qri().item("pilImFg").as_picture(), {500, 400}));
  EXPECT_EQ(*item.cacheSize, (Size{500, 400}));

  // A setting cleared behind the item's back: none, and the cache stays.
  appconf::qri().set_item("pilImFg", tools::Value());
  EXPECT_EQ(item.get(300), nullptr);
  EXPECT_EQ(item.cacheNpIm, b);
  // The constructor accepts any key; an unknown one fails at the first read.
  EXPECT_THROW(BackdropItem("noSuchSetting").get(3), tools::KeyError);
}

TEST_F(Layers, ProjectLoadingSetsTheLayersThroughTheHooks) {
  install();
  // A hook that is already registered is left in place.
  if (!appconf::layer_hooks().make_overlay)  // the overlay layer is another library
    appconf::register_overlay_hook([](const tools::Value&) { return std::shared_ptr<logolayer::Overlay>(); });
  // The process id keeps test runs in parallel from sharing a file.
  const auto file = std::filesystem::temp_directory_path() / ("gly_backdrop_" + std::to_string(::getpid()) + ".gly");
  PicturePtr fg = gradient(Mode::RGBA, 6, 4);
  set_foreground(fg);
  appconf::save(file.string());
  // Empties the layers between saving and loading, so what is found afterwards must have come from
  // the file.
  appconf::new_project();
  EXPECT_FALSE(appconf::ws().backdropFg);
  appconf::load(file.string());
  std::filesystem::remove(file);
  ASSERT_TRUE(appconf::ws().backdropFg);
  EXPECT_EQ(appconf::ws().backdropFg->appconfItem, "pilImFg");
  // Asking for the picture's own size, 6 x 4, lets the samples be compared with the original
  // exactly.
  EXPECT_EQ(*appconf::ws().backdropFg->get(Size{6, 4}), *fg);
  EXPECT_FALSE(appconf::ws().backdropBg);
}
