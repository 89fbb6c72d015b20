/*
 * Tests how project files are merged, upgraded, checked, loaded and saved. Most tests put a map
 * into fileMap and call load(), which gets it through a replaced store().load; others use the real
 * store with temporary or prepared files. The fixture starts each test with a new project and with
 * layer hooks that count their calls, and restores the store afterwards. The rule tested most
 * often is that a refused load changes nothing: prj_ptr() is still the same pointer, and where the
 * content is compared it is equal too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "appconf/appconf.h"
#include "prjstore/prjstore.h"
#include "tools/errors.h"
#include "tools/files.h"

using namespace appconf;
using tools::Bytes;
using tools::Kind;

namespace logolayer {
// A stand-in overlay layer: remembers the picture it was built from.
class Overlay {
 public:
  explicit Overlay(Value p) : picture(std::move(p)) {}
  // Public so that a test can compare the picture the overlay hook was given.
  Value picture;
};
}  // namespace logolayer

namespace {

// Each test gets a fresh fixture object, so the counters start at 0 and fileMap is empty. The
// store and the hooks live outside the fixture, which is why SetUp() installs them again every
// time.
struct Fixture : ::testing::Test {
  Map fileMap;
  int fgCalls = 0, bgCalls = 0, olCalls = 0;
  bool failOverlay = false;
  ProjectStore savedStore;

  void SetUp() override {
    savedStore = store();
    // Only load is replaced, the rest of the store stays real. The lambda reads fileMap when it is
    // called, so a test can change the map right up to its load().
    store().load = [this](const std::string&) { return fileMap; };
    register_backdrop_hooks([this](const Value& p) { ++fgCalls; qri().set_attr("pilImFg", p); },
                            [this](const Value& p) { ++bgCalls; qri().set_attr("pilImBg", p); });
    register_overlay_hook([this](const Value& p) {
      ++olCalls;
      // Thrown after the call is counted and before the setting is written, so a test can let the
      // load fail in this hook.
      if (failOverlay) throw tools::MyException("overlay failed");
      // With a picture the background colour becomes white, without one it is none. A test can
      // thus see from the setting which case the hook took.
      qri().set_attr("overlayBgCol", p.is_none() ? Value() : Value(tools::Tuple{255, 255, 255}));
      return std::make_shared<logolayer::Overlay>(p);
    });
    new_project();
  }
  void TearDown() override {
    store() = savedStore;
    new_project();
  }
  // Takes the map by value and returns the extended copy: group({}, "qr", {{"version", 9}}) gives
  // a file whose only entry is the group qr with version 9.
  static Map group(Map m, const char* name, Map inner) {
    m[name] = std::move(inner);
    return m;
  }
};

imaging::PicturePtr small_picture() {
  imaging::Picture p(imaging::Mode::RGBA, 3, 2);
  // Gives neighbouring bytes different values, so that swapped channels or pixels show up in a
  // comparison. The cast wraps: i = 16 gives 272, stored as 16.
  for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>(i * 17);
  return imaging::share(std::move(p));
}

// Maps are merged key by key: in g, x keeps 1 from the first map while y becomes 3 from the
// second, and b is added. Neither argument may change, because the defaults are merged as well.
TEST(Merge, UpdateLeavesArgumentsUnchanged) {
  Map d{{"g", Map{{"x", 1}, {"y", 2}}}};
  Map u{{"g", Map{{"y", 3}}}, {"b", 4}};
  Map d0 = d, u0 = u;
  Map r = update(d, u);
  EXPECT_EQ(Value(r), Value(Map{{"g", Map{{"x", 1}, {"y", 3}}}, {"b", 4}}));
  EXPECT_EQ(Value(d), Value(d0));
  EXPECT_EQ(Value(u), Value(u0));
  // Where only one side is a map the direction matters: a plain value replaces a map, an empty map
  // leaves the plain value alone, and a filled map over a plain value is a TypeError.
  EXPECT_EQ(Value(update(d, Map{{"g", 5}})), Value(Map{{"g", 5}}));
  EXPECT_EQ(Value(update(Map{{"v", 1}}, Map{{"v", Map{}}})), Value(Map{{"v", 1}}));
  EXPECT_THROW(update(Map{{"v", 1}}, Map{{"v", Map{{"a", 1}}}}), tools::TypeError);
}

// The content survives the way to a plain map and back, but the lock does not. Each group of the
// result is its own master, so locking qr leaves the project around it unlocked.
TEST(Merge, DictConversionsRoundTrip) {
  auto back = to_dotdict(to_dict(prj()));
  EXPECT_EQ(Value(back), Value(prj_ptr()));
  EXPECT_EQ(back->is_locked(), 0);
  auto g = back->attr("qr").as_dotdict();
  EXPECT_TRUE(g->is_master());
  g->lock();
  EXPECT_EQ(back->is_locked(), 0);
}

// The file holds a version and one group entry. Whatever it lacks comes from the defaults (ecl is
// 2), and what it has on top, such as extraKey, is kept although the finished project is locked
// against new keys.
TEST_F(Fixture, MissingMinVersionAndKeysComeFromDefaults) {
  fileMap = group({{"appconfVersion", 3}}, "qr", {{"version", 9}});
  fileMap["extraKey"] = "kept";
  load("x.gly");
  EXPECT_EQ(loadedPrjDict().at("appconfMinVersion"), Value(0));
  EXPECT_EQ(prj().attr("appconfMinVersion"), Value(0));
  EXPECT_EQ(qr().attr("version"), Value(9));
  EXPECT_EQ(qr().attr("ecl"), Value(2));
  EXPECT_EQ(prj().attr("extraKey"), Value("kept"));
  EXPECT_EQ(prj().is_locked(), 1);
  EXPECT_THROW(prj().set_attr("another", 1), tools::Exception);
  // Each layer is built once per load even if the file has no picture for it; the overlay hook
  // then receives none.
  EXPECT_EQ(fgCalls, 1);
  EXPECT_EQ(bgCalls, 1);
  EXPECT_EQ(olCalls, 1);
  ASSERT_TRUE(ws().overlay);
  EXPECT_TRUE(ws().overlay->picture.is_none());
  EXPECT_TRUE(qri().attr("overlayBgCol").is_none());
}

// A file asking for version 3 still loads, one asking for 4 is refused.
TEST_F(Fixture, MinVersionRule) {
  fileMap = {{"appconfMinVersion", 3}};
  EXPECT_NO_THROW(load("x.gly"));
  qr().set_attr("version", 11);  // the user's current design
  fileMap = {{"appconfMinVersion", 4}, {"qri", Map{{"pilImFg", Bytes("not a png")}}}};
  // Refused before any picture is decoded, and the current design stays.
  EXPECT_THROW(load("x.gly"), ExceptionAppconfMinVersion);
  EXPECT_EQ(qr().attr("version"), Value(11));
  EXPECT_EQ(prj().is_locked(), 1);
}

// Only a file marked as version 1 has its "~" marks turned into "|"; version 2 and a file without
// a version keep them. A mask below -1 becomes MASK_CHOICE_OPT_A whatever the version, so -5
// changes and -1 stays. Every file ends up as version 3.
TEST_F(Fixture, Migration) {
  struct Case {
    Map file;
    std::string dataSymString;
    int maskPattern;
  };
  Case cases[] = {
      {group({{"appconfVersion", 1}}, "qri", {{"dataSymString", "~Aabc~T"}}), "|Aabc|T", 9},
      {group({{"appconfVersion", 2}}, "qri", {{"dataSymString", "~Aabc"}}), "~Aabc", 9},
      {group({}, "qri", {{"dataSymString", "~x"}}), "~x", 9},
      {group({}, "qr", {{"maskPattern", -5}}), "", -5},
      {group({}, "qr", {{"maskPattern", -1}}), "", -1},
  };
  for (auto& c : cases) {
    fileMap = c.file;
    load("x.gly");
    // Cases without an expected text check the mask and the version only.
    if (!c.dataSymString.empty()) {
      EXPECT_EQ(qri().attr("dataSymString"), Value(c.dataSymString));
    }
    int want = c.maskPattern < -1 ? MASK_CHOICE_OPT_A : c.maskPattern;
    EXPECT_EQ(qr().attr("maskPattern"), Value(want));
    EXPECT_EQ(prj().attr("appconfVersion"), Value(3));
  }
}

TEST_F(Fixture, FailedLoadLeavesTheProjectUntouched) {
  qr().set_attr("version", 13);
  auto before = to_dict(prj());
  auto prjBefore = prj_ptr();
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // The cases fail at different stages: reading the file, checking a value's kind, merging,
  // decoding a picture and finally building the overlay, when the other work is already done.
  Case cases[] = {
      {"unreadable file", [] { store().load = [](const std::string& f) -> Map { throw tools::IOError(2, "No such file or directory", f); }; }},
      {"wrong kind", [this] { fileMap = group({}, "qr", {{"version", "five"}}); }},
      {"map over a value", [this] { fileMap = {{"path", Map{{"a", 1}}}}; }},
      {"broken picture", [this] { fileMap = group({}, "qri", {{"pilImBg", Bytes("garbage")}}); }},
      {"overlay fails", [this] { fileMap = {}; failOverlay = true; }},
  };
  for (auto& c : cases) {
    new_project();  // not SetUp(): that would keep the fake store as the saved one
    qr().set_attr("version", 13);
    // Taken again for each case, since new_project() has just reset the project that the earlier
    // copies describe.
    before = to_dict(prj());
    prjBefore = prj_ptr();
    c.arrange();
    EXPECT_ANY_THROW(load("x.gly")) << c.what;
    // The pointer shows whether the project was replaced, the comparison after it whether it was
    // edited in place. Both are needed to prove it untouched.
    EXPECT_EQ(prj_ptr(), prjBefore) << c.what;
    EXPECT_EQ(Value(to_dict(prj())), Value(before)) << c.what;
    EXPECT_EQ(prj().is_locked(), 1) << c.what;
    failOverlay = false;
    // The first case replaces the loader itself, so the one reading fileMap has to be put back for
    // the next case.
    store().load = [this](const std::string&) { return fileMap; };
  }
}

// With empty backdrop hooks the load has to stop before it calls any hook, even the overlay hook,
// which is still registered.
TEST_F(Fixture, MissingLayersFailBeforeAnythingChanges) {
  qr().set_attr("version", 13);
  auto prjBefore = prj_ptr();
  register_backdrop_hooks({}, {});  // SetUp installs them again for the next test
  fileMap = group({}, "qr", {{"version", 9}});
  EXPECT_THROW(load("x.gly"), tools::MyException);
  EXPECT_EQ(prj_ptr(), prjBefore);
  EXPECT_EQ(qr().attr("version"), Value(13));
  // The counters only ever grow, so a sum of 0 proves that no hook ran.
  EXPECT_EQ(fgCalls + bgCalls + olCalls, 0);
}

TEST_F(Fixture, WrongKindErrorNamesTheKey) {
  fileMap = group({}, "qri", {{"overlaySizeX", tools::List{1}}});
  try {
    load("x.gly");
    FAIL();
  } catch (const tools::MyException& e) {
    EXPECT_NE(e.message().find("\"qri.overlaySizeX\""), std::string::npos) << e.message();
  }
  fileMap = group({}, "qri", {{"pilImFg", Bytes()}});  // empty bytes: no picture
  EXPECT_NO_THROW(load("x.gly"));
  EXPECT_TRUE(qri().attr("pilImFg").is_none());
}

TEST_F(Fixture, RealRoundTripThroughTheStore) {
  store() = savedStore;  // the real JSON + PNG store
  // The process id keeps test runs going on at the same time out of each other's folder; what an
  // earlier run with the same id left there is removed first.
  auto dir = std::filesystem::temp_directory_path() / ("gly_appconf_rt_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  qr().set_attr("version", 12);
  qri().set_attr("pilImRgbaOl", small_picture());
  qri().set_attr("pilImFg", small_picture());
  imaging::Picture cmyk(imaging::Mode::CMYK, 2, 2);  // as a CMYK JPEG opens
  for (size_t i = 0; i < cmyk.data.size(); ++i) cmyk.data[i] = static_cast<uint8_t>(i * 13);
  qri().set_attr("pilImBg", imaging::share(imaging::Picture(cmyk)));
  qri().set_attr("forceQBlack", std::make_shared<const imaging::Array>(
                                    imaging::Array::from_matrix(imaging::Matrix<int32_t>(3, 3, 1))));
  // An unknown key must survive the file too, and its tuple must come back as a tuple, not as a
  // list.
  qri().set_attr("unknownButKept", tools::Tuple{1, "x"});
  std::string a = (dir / "a.gly").string(), b = (dir / "b.gly").string();
  save(a);
  EXPECT_TRUE(qri().attr("pilImFg").is(Kind::Picture));  // save works on a copy
  save(b);
  // Two saves of one project give the same bytes, so the first save has changed nothing that
  // reaches the file.
  EXPECT_EQ(tools::read_file(a), tools::read_file(b));
  // Clears the project, so that the values checked below can only come from the file.
  new_project();
  load(a);
  EXPECT_EQ(qr().attr("version"), Value(12));
  EXPECT_EQ(*qri().attr("pilImFg").as_picture(), *small_picture());
  EXPECT_EQ(*qri().attr("pilImBg").as_picture(), cmyk);
  EXPECT_EQ(*ws().overlay->picture.as_picture(), *small_picture());
  EXPECT_EQ(qri().attr("unknownButKept"), Value(tools::Tuple{1, "x"}));
  EXPECT_TRUE(qri().attr("forceQBlack").is(Kind::Array));
  std::filesystem::remove_all(dir);
}

}  // namespace

// Files whose numbers lie outside what the controls offer: each once ran for
// minutes, asked for terabytes or overflowed int arithmetic further on.
TEST_F(Fixture, OutOfRangeSettingsRefuseTheFileNamingTheKey) {
  // Reads the prepared files with the real loader, while the counting hooks stay in place.
  store().load = [](const std::string& f) { return prjstore::load(f); };
  struct Case {
    const char* file;
    const char* key;
  };
  const Case cases[] = {
      {"module-size-overflow.gly", "\"qr.moduleSizePixels\""},
      {"overlay-outline-hang.gly", "\"qri.overlayOutlineAmount\""},
      {"overlay-outline-overflow.gly", "\"qri.overlayOutlineAmount\""},
      {"overlay-pos-overflow.gly", "\"qri.overlayPosX\""},
      {"overlay-size-alloc.gly", "\"qri.overlaySizeX\""},
  };
  qr().set_attr("version", 13);
  auto prjBefore = prj_ptr();
  auto before = to_dict(prj());
  for (const Case& c : cases) {
    std::string file = std::string(GLY_TEST_DIR) + "/tests/data/hostile/" + c.file;
    try {
      load(file);
      // Records the failure without leaving the loop, so that the remaining files are still tried.
      ADD_FAILURE() << c.file << ": loaded";
    } catch (const tools::MyException& e) {
      EXPECT_NE(e.message().find(c.key), std::string::npos) << c.file << ": " << e.message();
      EXPECT_NE(e.message().find("outside its range"), std::string::npos) << e.message();
    }
    EXPECT_EQ(prj_ptr(), prjBefore) << c.file;
    EXPECT_EQ(Value(to_dict(prj())), Value(before)) << c.file;
    EXPECT_EQ(olCalls, 0) << c.file << ": no layer is built from a refused file";
  }
}

// The extremes of what the program itself stores, each beside the first
// value beyond it. The content pane's filter spinbox 0 ... 9 stores 3 ... 21,
// and earlier versions stored filter sizes from 0;
// the overlay values are the design options pane's spinbox tops scaled by a
// module size change 1 -> 99 (the size from its kept value below 5001); a
// hidden overlay stores its size negated.
struct Extreme {
  const char* group;
  const char* key;
  int64_t value, beyond;
};
// Some of the limits worked out: a filter of 9 is stored as 2 * 9 + 3 = 21, an outline of 99
// scaled by 99 gives 9801, and a position of 99999 scaled by 99 gives 9899901. A size just below
// 5001 times 99 stays just below 495099 and is cut to 495098.
const Extreme kExtremes[] = {
    {"qr", "version", 1, 0},
    {"qr", "version", 40, 41},
    {"qr", "ecl", 0, -1},
    {"qr", "ecl", 3, 4},
    {"qr", "moduleSizePixels", 1, 0},
    {"qr", "moduleSizePixels", 99, 100},
    {"qr", "dpi", 10, 0},
    {"qr", "dpi", 3000, 100001},
    {"qr", "maskPattern", MASK_CHOICE_AUTO, 11},  // -2 of the expert list is upgraded to optA by migrate()
    {"qr", "maskPattern", MASK_CHOICE_OPT_B, 11},
    {"qri", "shrinkMod", 0, -1},
    {"qri", "shrinkMod", 99, 100},
    {"qri", "bevelMod", 99, 100},
    {"qri", "bevelAll", -10, -11},
    {"qri", "bevelAll", 10, 11},
    {"qri", "roundAllFSize", 0, -1},  // earlier versions stored 0 ... 2
    {"qri", "roundAllFSize", 1, -1},
    {"qri", "roundAllFSize", 2, -1},
    {"qri", "roundAllFSize", 21, 22},
    {"qri", "antiAlias", 99, 100},
    {"qri", "drawMg", 2, 3},
    {"qri", "centerShrinkFactor", 20, 21},
    {"qri", "moduleThresholdBiasPercent", -30, -31},
    {"qri", "moduleThresholdBiasPercent", 30, 31},
    {"qri", "hideBytes", 9999, 10000},
    {"qri", "overlaySizeX", 495098, 495099},
    {"qri", "overlaySizeX", -495098, -495099},
    {"qri", "overlaySizeX", -100, -495099},
    {"qri", "overlayOutlineAmount", 9801, 9802},
    {"qri", "overlayOutlineAmount", 0, -1},
    {"qri", "overlayPosX", 9899901, 9899902},
    {"qri", "overlayPosX", -9899901, -9899902},
    {"qri", "overlayPosY", -9899901, -9899902},
    {"qri", "overlayPosY", 9899901, 9899902},
};

// Each row makes two trips through a real file: the extreme value has to come back with the whole
// project unchanged, then the value beyond it has to be refused by load(), although save() still
// writes it.
TEST_F(Fixture, EverySettingTheProgramCanStoreLoadsAgainAndBeyondIsRefused) {
  store() = savedStore;  // the real JSON + PNG store
  auto dir = std::filesystem::temp_directory_path() / ("gly_appconf_ext_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "p.gly").string();
  for (const Extreme& c : kExtremes) {
    new_project();
    DotDict& g = std::string(c.group) == "qr" ? qr() : qri();
    g.set_attr(c.key, c.value);
    // Copied before new_project() clears the settings; this is what the loaded project is compared
    // with.
    const Map saved = to_dict(prj());
    save(file);
    new_project();
    try {
      load(file);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.key << " " << c.value << ": " << e.what();
      // Without a loaded project the second half would test the wrong state, so the row ends here.
      continue;
    }
    Map back = to_dict(prj());
    back["path"] = saved.at("path");  // the one value new_project() sets
    EXPECT_EQ(Value(back), Value(saved)) << c.key << " " << c.value;

    // load() replaced prj: look the group up again.
    (std::string(c.group) == "qr" ? qr() : qri()).set_attr(c.key, c.beyond);
    save(file);
    try {
      load(file);
      ADD_FAILURE() << c.key << " " << c.beyond << ": loaded";
    } catch (const tools::MyException& e) {
      EXPECT_NE(e.message().find("outside its range"), std::string::npos) << e.message();
    }
  }
  std::filesystem::remove_all(dir);
}

// The upgrade has to run before the range check: -7 is outside the range, yet the file loads.
TEST_F(Fixture, AMaskBelowTheListIsUpgradedNotRefused) {
  fileMap = group({}, "qr", {{"maskPattern", -7}});
  load("f.gly");
  EXPECT_EQ(qr().attr("maskPattern"), Value(MASK_CHOICE_OPT_A));
}

TEST_F(Fixture, StoredPictureOfImpossibleSizeFailsTheLoad) {
  store().load = [](const std::string& f) { return prjstore::load(f); };
  auto prjBefore = prj_ptr();
  EXPECT_THROW(load(std::string(GLY_TEST_DIR) + "/tests/data/hostile/cmyk-size-overflow.gly"), tools::ValueError);
  EXPECT_EQ(prj_ptr(), prjBefore);
}

// A saved project cut short (a full disk, a broken copy): the error names the
// file and the place, and the project in use stays.
TEST_F(Fixture, ADamagedProjectFileNamesItselfAndThePlace) {
  store() = savedStore;
  auto dir = std::filesystem::temp_directory_path() / ("gly_appconf_damaged_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string f = (dir / "cut.gly").string();
  save(f);
  const std::string text = tools::read_file(f);
  const std::string cut = text.substr(0, text.find("\n", text.size() / 2) + 1);  // whole lines
  tools::write_file_atomic(f, cut);
  const long lines = static_cast<long>(std::count(cut.begin(), cut.end(), '\n'));
  auto prjBefore = prj_ptr();
  try {
    load(f);
    ADD_FAILURE() << "loaded";
  } catch (const std::exception& e) {
    EXPECT_EQ(tools::exc_info(e), "ValueError: Not a valid project file: " + f + " (damaged or cut off at line " +
                                      std::to_string(lines + 1) + ", column 1)");
  }
  EXPECT_EQ(prj_ptr(), prjBefore);
  std::filesystem::remove_all(dir);
}

TEST_F(Fixture, EscapeSymbolOfTheFileMustBeUsable) {
  auto prjBefore = prj_ptr();
  // Letters, a digit, more than one character, no character and a character outside ASCII are all
  // refused.
  for (const char* bad : {"A", "0", "b", "T", "||", "", "\xC2\xA7"}) {
    fileMap = {{"escapeSymbol", bad}};
    try {
      load("f.gly");
      ADD_FAILURE() << bad << ": loaded";
    } catch (const tools::MyException& e) {
      EXPECT_NE(e.message().find("\"escapeSymbol\""), std::string::npos) << e.message();
    }
    EXPECT_EQ(prj_ptr(), prjBefore) << bad;
  }
  // A usable symbol that differs from the default is taken over from the file.
  fileMap = {{"escapeSymbol", "~"}};
  load("f.gly");
  EXPECT_EQ(prj().attr("escapeSymbol"), Value("~"));
}
