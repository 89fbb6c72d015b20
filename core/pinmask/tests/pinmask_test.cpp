/*
 * Exercises the mask through its public calls and checks the project setting behind it directly.
 * The settings are shared by the whole process, so the fixture starts a new project before each
 * test. The cases cover storage as none or array, picture orientation, id renewal, refitting to
 * another symbol size, values replaced from outside, and a save and load round trip.
 */
#include "pinmask/pinmask.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "appconf/appconf.h"
#include "tools/errors.h"

namespace {

using imaging::Matrix;
using pinmask::PinMask;

struct Doc : pinmask::MaskDocument {
  // Tests change n to switch the symbol size under an existing mask.
  int n = 21;
  std::pair<int, int> get_edge_length_modules() override { return {n, n + 4}; }
};

class PinMaskTest : public ::testing::Test {
 protected:
  void SetUp() override { appconf::new_project(); }
  // PinMask keeps a plain pointer to this, so it has to outlive the masks local to each test.
  Doc doc;
};

TEST_F(PinMaskTest, StartsEmptyAndStoresNoneWhenNothingIsForced) {
  PinMask m(&doc, "forceQWhite");
  m.prep();
  EXPECT_FALSE(m.get());
  EXPECT_TRUE(appconf::qri().attr("forceQWhite").is_none());
  EXPECT_TRUE(m.set_module(3, 5, true));
  EXPECT_TRUE(m.is_forced(3, 5));
  // The mirrored position would be forced if x and y were swapped.
  EXPECT_FALSE(m.is_forced(5, 3));
  EXPECT_TRUE(appconf::qri().attr("forceQWhite").is(tools::Kind::Array));
  EXPECT_TRUE(m.set_module(3, 5, false));
  EXPECT_TRUE(appconf::qri().attr("forceQWhite").is_none());
  EXPECT_TRUE(appconf::qri().attr("forceQBlack").is_none());  // the other key untouched
}

TEST_F(PinMaskTest, UnknownKeyFails) { EXPECT_THROW(PinMask(&doc, "forceQGrey"), tools::KeyError); }

TEST_F(PinMaskTest, SetAllForcesExactlyTheMarkedModulesInPictureOrientation) {
  PinMask m(&doc, "forceQBlack");
  Matrix<int> cov(21, 21, 0);
  cov(0, 20) = 1;  // top row, right column
  // Any non-zero mark counts as forced and is stored as 1.
  cov(10, 10) = 7;
  m.set_all(std::optional(cov));
  EXPECT_EQ(m.count(), 2);
  EXPECT_TRUE(m.is_forced(20, 0));
  EXPECT_TRUE(m.is_forced(10, 10));
  auto a = appconf::qri().attr("forceQBlack").as_array();
  ASSERT_EQ(a->shape, (std::vector<int64_t>{21, 21}));
  EXPECT_EQ(a->at(20), 1.0);  // row 0, column 20
  m.set_all(std::optional<Matrix<int>>());
  EXPECT_EQ(m.count(), 0);
  EXPECT_TRUE(appconf::qri().attr("forceQBlack").is_none());
  EXPECT_THROW(m.set_all(std::optional(Matrix<int>(25, 25, 1))), tools::ValueError);
}

TEST_F(PinMaskTest, IdsChangeWithEveryChangeOnly) {
  PinMask m(&doc, "forceQWhite");
  std::string a = m.ids;
  // Storing none over none compares equal, so the id stays.
  m.clear();
  EXPECT_EQ(m.ids, a);  // nothing changed
  m.set_module(1, 1, true);
  std::string b = m.ids;
  EXPECT_NE(b, a);
  EXPECT_FALSE(m.set_module(1, 1, true));
  EXPECT_EQ(m.ids, b);
  EXPECT_FALSE(m.set_module(-1, 0, true));  // quiet zone
  EXPECT_FALSE(m.set_module(21, 0, true));
  EXPECT_EQ(m.ids, b);
  m.clear();
  EXPECT_NE(m.ids, b);
}

TEST_F(PinMaskTest, PrepFitsAMaskOfAnotherVersionAboutTheCentre) {
  PinMask m(&doc, "forceQWhite");
  m.set_module(10, 10, true);  // centre of 21
  m.set_module(0, 0, true);
  doc.n = 25;
  std::string before = m.ids;
  m.prep();
  EXPECT_NE(m.ids, before);
  auto g = m.get();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->rows(), 25);
  // Growing from 21 to 25 shifts by (25 - 21) / 2 = 2, so (10, 10) lands on (12, 12) and (0, 0) on
  // (2, 2).
  EXPECT_TRUE(m.is_forced(12, 12));
  EXPECT_TRUE(m.is_forced(2, 2));
  EXPECT_EQ(m.count(), 2);
  // Shrinking shifts by -2, and both modules lie within the 21 that are kept, so neither is
  // cropped.
  doc.n = 21;
  m.prep();
  EXPECT_TRUE(m.is_forced(10, 10));
  EXPECT_EQ(m.count(), 2);
}

TEST_F(PinMaskTest, PrepNoticesAReplacedSettingAndRefusesNonMatrices) {
  PinMask m(&doc, "forceQWhite");
  m.prep();
  std::string a = m.ids;
  tools::List rows(21, tools::Value(tools::List(21, tools::Value(0))));
  // Row 4, column 6 of the list is x = 6, y = 4 for is_forced.
  rows[4].as_list()[6] = 1;
  appconf::qri().set_attr("forceQWhite", tools::Value(rows));
  m.prep();
  EXPECT_NE(m.ids, a);
  EXPECT_TRUE(m.is_forced(6, 4));
  EXPECT_TRUE(appconf::qri().attr("forceQWhite").is(tools::Kind::Array));  // stored in the one form
  appconf::qri().set_attr("forceQWhite", "x");
  EXPECT_THROW(m.prep(), tools::TypeError);
}

TEST_F(PinMaskTest, MaskSurvivesAProjectSaveAndLoad) {
  // The hooks do nothing, so no real backdrop or overlay is involved.
  appconf::register_backdrop_hooks([](const tools::Value&) {}, [](const tools::Value&) {});
  appconf::register_overlay_hook([](const tools::Value&) { return std::shared_ptr<logolayer::Overlay>(); });
  PinMask white(&doc, "forceQWhite"), black(&doc, "forceQBlack");
  white.set_module(2, 3, true);
  white.set_module(20, 20, true);
  black.set_module(7, 1, true);
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("pinmask-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "p.gly").string();
  appconf::save(file);

  // Emptying the project first means that the masks found after the load can only come from the
  // file.
  appconf::new_project();
  // This records none as the value last seen, against which the prep() after the load finds a
  // difference.
  white.prep();
  EXPECT_EQ(white.count(), 0);
  std::string idsBefore = white.ids;

  appconf::load(file);
  white.prep();
  black.prep();
  EXPECT_NE(white.ids, idsBefore);  // the renderer must see the loaded mask as a change
  EXPECT_EQ(white.count(), 2);
  EXPECT_TRUE(white.is_forced(2, 3));
  EXPECT_TRUE(white.is_forced(20, 20));
  EXPECT_EQ(black.count(), 1);
  EXPECT_TRUE(black.is_forced(7, 1));
  std::filesystem::remove_all(dir);
}

}  // namespace
