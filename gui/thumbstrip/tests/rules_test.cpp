// The thumbnail's plain rules: box sizes, the file line, the reading route,
// the recolouring of transparent pixels, resource paths and Reload's texts.
#include <gtest/gtest.h>

#include <cerrno>

#include "thumbstrip/thumbstrip.h"
#include "tools/errors.h"

using namespace thumbstrip;

// The shorter side is rounded down: 101 x 50 gives 50*50/101 = 24 and not 25. For 5000 x 10 the
// division yields 0 and is lifted to 1, whereas 1 x 49 reaches 1 by itself.
TEST(ThumbRules, BoxSizes) {
  struct Case {
    int w, h, tw, th;
  } cases[] = {
      {100, 50, 50, 25}, {50, 100, 25, 50}, {30, 30, 50, 50}, {101, 50, 50, 24},
      {1, 1, 50, 50},    {5000, 10, 50, 1}, {10, 5000, 1, 50},  // rounds to 0: at least 1
      {51, 1, 50, 1},    {1, 49, 1, 50},
  };
  for (const auto& c : cases)
    EXPECT_EQ(thumb_size(c.w, c.h), std::make_pair(c.tw, c.th)) << c.w << " x " << c.h;
}

TEST(ThumbRules, FileLineCutsByCharacters) {
  EXPECT_EQ(file_text(std::nullopt), "-");
  EXPECT_EQ(file_text(std::string()), "-");
  const std::string n45(45, 'a');
  EXPECT_EQ(file_text(n45), n45);
  const std::string n46 = "b" + std::string(45, 'a');
  EXPECT_EQ(file_text(n46), "..." + std::string(44, 'a'));
  EXPECT_EQ(file_text(n46).size(), 47u);
  // 46 characters of two bytes each: cut at a character border, 44 kept.
  std::string umlauts;
  // These 46 characters take 92 bytes. A cut that counted bytes would keep 22 of them and not the
  // 44 expected here.
  for (int i = 0; i < 46; ++i) umlauts += "\xC3\xA4";  // ä
  std::string kept;
  for (int i = 0; i < 44; ++i) kept += "\xC3\xA4";
  EXPECT_EQ(file_text(umlauts), "..." + kept);
  // 45 characters of three bytes (135 bytes) are shown whole.
  std::string euros;
  for (int i = 0; i < 45; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ(file_text(euros), euros);
}

TEST(ThumbRules, TiffRouteIsCaseSensitive) {
  EXPECT_TRUE(is_tiff_name("/a/b.tif"));
  EXPECT_TRUE(is_tiff_name("b.tiff"));
  EXPECT_FALSE(is_tiff_name("B.TIF"));
  EXPECT_FALSE(is_tiff_name("b.tif.png"));
  EXPECT_FALSE(is_tiff_name("b.png"));
}

// The two pixels differ in what matters, an alpha of 0 against one of 1: even the faintest visible
// pixel must keep its colour and its alpha.
TEST(ThumbRules, TransparentPixelsTakeTheBackground) {
  imaging::Picture p(imaging::Mode::RGBA, 2, 1);
  const uint8_t px[] = {10, 20, 30, 0, 40, 50, 60, 1};
  std::copy(std::begin(px), std::end(px), p.data.begin());
  auto light = prepare_picture(p, "light");
  EXPECT_EQ(std::vector<uint8_t>(light->data.begin(), light->data.end()),
            (std::vector<uint8_t>{255, 255, 255, 0, 40, 50, 60, 1}));
  auto dark = prepare_picture(p, "dark");
  EXPECT_EQ(std::vector<uint8_t>(dark->data.begin(), dark->data.end()),
            (std::vector<uint8_t>{0, 0, 0, 255, 40, 50, 60, 1}));
  // No background and an unknown word must behave alike and leave the hidden colour 10,20,30 in
  // place.
  for (const std::optional<std::string>& keep : {std::optional<std::string>{}, std::optional<std::string>{"other"}}) {
    auto same = prepare_picture(p, keep);
    EXPECT_EQ(same->data, p.data);
  }
  // Any mode comes back as RGBA.
  imaging::Picture grey(imaging::Mode::L, 3, 2, 7);
  auto rgba = prepare_picture(grey, "light");
  EXPECT_EQ(rgba->mode, imaging::Mode::RGBA);
  EXPECT_EQ(rgba->width, 3);
  EXPECT_EQ(rgba->height, 2);
}

// The parts are joined one by one, so a trailing slash on the folder or a missing one before the
// icon path leads to the same form of result.
TEST(ThumbRules, ResourcePathsTakeEitherSeparator) {
  EXPECT_EQ(resource_path("/opt/gly", "/gui/emptyim_gly.png"), "/opt/gly/gui/emptyim_gly.png");
  EXPECT_EQ(resource_path("/opt/gly", "\\gui\\emptyim_black.png"), "/opt/gly/gui/emptyim_black.png");
  EXPECT_EQ(resource_path("/opt/gly/", "gui/x.png"), "/opt/gly/gui/x.png");
}

// Built with ENOENT, the error counts as one of the system. Built from a message alone it keeps
// its own text, since the file was there and could be opened.
TEST(ThumbRules, ReloadTextOnlySaysNotFoundForSystemErrors) {
  tools::IOError gone(ENOENT, "No such file or directory", "/x/a.png");
  EXPECT_EQ(reload_error_text(gone, "/x/a.png"), "Path/File not found:\n/x/a.png");
  tools::IOError broken("broken PNG file: unexpected end");
  EXPECT_EQ(reload_error_text(broken, "/x/a.png"), "IOError: broken PNG file: unexpected end");
}
