/*
 * Checks the application settings after startup: default values, which parts are locked, what
 * new_project() resets and how the default content depends on the mode. The settings are shared by
 * the whole process, so the startup test has to run before the tests that change them, and a test
 * that changes a setting puts it back before it ends.
 */
#include "appconf/appconf.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/debug.h"

using namespace appconf;
using tools::Tuple;

TEST(Appconf, StartupDefaults) {
  EXPECT_FALSE(debug());
  EXPECT_EQ(mode(), "easy");
  EXPECT_EQ(prj().attr("appconfVersion"), Value(3));
  EXPECT_EQ(prj().attr("appconfMinVersion"), Value(0));
  EXPECT_EQ(prj().attr("escapeSymbol"), Value("|"));
  struct { const char* key; Value v; } qrCases[] = {
      {"version", 5}, {"ecl", 2}, {"borderOffsetModules", 2}, {"moduleSizePixels", 12}, {"dpi", 300}, {"maskPattern", 9}};
  for (auto& c : qrCases) EXPECT_EQ(qr().attr(c.key), c.v) << c.key;
  struct { const char* key; Value v; } qriCases[] = {
      {"roundAllFSize", 5}, {"centerShrinkFactor", 8}, {"overlaySizeX", 100}, {"typeFq", "light"},
      {"maximizeFq", 1}, {"overlayAA", true}, {"overlayOutlineColor", "auto"}, {"defaultZoom", 0.25},
      {"paintCursorShape", Tuple{12, 12}}, {"paintCol1", 0}, {"paintCol3", 255}, {"paintColX", 128},
      {"pilImRgbaOl", Value()}, {"forceQBlack", Value()}, {"overlayBgCol", Value()}};
  for (auto& c : qriCases) EXPECT_EQ(qri().attr(c.key), c.v) << c.key;
  EXPECT_EQ(qri().attr("dataSymString"), Value("https://" + DEFAULT_ADDRESS_HOST));
  EXPECT_EQ(defaults().attr("threshold"), Value(153));
  EXPECT_EQ(defaults().attr("fuzzy"), Value(53));
  EXPECT_EQ(defaults().attr("defaultZoom"), Value(0.5));
  EXPECT_EQ(colors().attr("cursorOutline"), Value("#4040FF"));
  EXPECT_FALSE(ws().overlay);
  EXPECT_FALSE(ws().backdropFg);
  EXPECT_FALSE(ws().backdropBg);
  EXPECT_EQ(qrI(), nullptr);
  EXPECT_EQ(MASK_OPT_A, MASK_CHOICE_OPT_A);
  EXPECT_EQ(MASK_SETTING_AUTO, -1);
  EXPECT_EQ(MAX_SIZE_PIXELS, 2500);
}

TEST(Appconf, PathIsHomeWhileDefaultsKeepTheFixedFolder) {
  const char* home = std::getenv("HOME");
  // A std::string must not be built from a null pointer, so the test stops here if HOME is unset.
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(prj().attr("path"), Value(std::string(home)));
  EXPECT_NE(defaultPrjDict().at("path"), Value(std::string(home)));
}

TEST(Appconf, LockingAfterStartup) {
  new_project();
  qr().set_attr("version", 7);
  EXPECT_EQ(qr().attr("version"), Value(7));
  // The top level is locked while its groups are not: an unknown key is refused here and must not
  // be left behind half added.
  EXPECT_THROW(prj().set_attr("noSuchKey", 1), tools::Exception);
  EXPECT_FALSE(prj().has_key("noSuchKey"));
  qri().set_attr("newDesignKey", 1);  // the groups accept new keys
  EXPECT_TRUE(qri().has_key("newDesignKey"));
  // The change to 7 may reach the working project only. Both forms of the defaults still hold 5,
  // the value that the second new_project() brings back.
  EXPECT_EQ(defaultPrjDict().at("qr").as_map().at("version"), Value(5));
  EXPECT_EQ(defaultPrjSettings().attr("qr").as_dotdict()->attr("version"), Value(5));
  EXPECT_THROW(defaults().set_attr("other", 1), tools::Exception);
  EXPECT_THROW(colors().set_item("other", 1), tools::Exception);
  new_project();
  EXPECT_EQ(qr().attr("version"), Value(5));
  EXPECT_FALSE(qri().has_key("newDesignKey"));
}

TEST(Appconf, DefaultContentFollowsMode) {
  auto easy = initial_project_for("easy");
  auto expert = initial_project_for("expert");
  auto text = [](const tools::DotDictPtr& p) {
    return p->attr("qri").as_dotdict()->attr("dataSymString").as_text();
  };
  EXPECT_EQ(text(easy).back(), 'p');
  EXPECT_EQ(text(expert).substr(0, 2), "|A");
  EXPECT_EQ(text(expert).back(), '/');
  // The first two characters are checked above. The cast is needed because islower is undefined
  // for a negative char.
  for (char c : text(expert).substr(2)) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c)));
  // The first project's groups are attached: locking one locks the project.
  expert->attr("qr").as_dotdict()->lock();
  EXPECT_EQ(expert->is_locked(), 1);
}

TEST(Appconf, DebugIsTheToolsSwitch) {
  // debug() returns a reference, so an assignment to it has to change the very flag that tools
  // reads.
  debug() = true;
  EXPECT_TRUE(tools::debug_switch());
  debug() = false;
}
