// Whole designs through the real encoder, renderer, overlay layer and zbar.
#include <gtest/gtest.h>

#include <cmath>

#include "backdrop/backdrop.h"
#include "codedoc/document.h"
#include "design_fixture.h"
#include "imaging/convert.h"
#include "logolayer/logolayer.h"
#include "testkit/logo.h"
#include "tools/errors.h"

namespace {

using namespace codedoc;
using testkit::logo;

class EndToEnd : public codedoc_test::ProjectTest {};

const char* const kContents[] = {
    "Plain text, with some punctuation!",
    "https://www.example.com/path/page?x=1&y=two",
    "geo:48.85661,2.35222",
    "tel:+4930123456789",
    "SMSTO:+4917012345678:See you at eight",
    "mailto:someone@example.com?subject=Hello",
    "BEGIN:VCARD\nVERSION:2.1\nN:Doe;John\nTEL;WORK:+49 30 1234567\nEMAIL:john@example.com\nEND:VCARD",
    "|AHELLO WORLD $%*+-./:",
    "|0123456789012345",
    "Umlaut \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC",
    "N:Doe||T;Jane",          // a literal escape before T is data
    "visible|Thidden bytes",  // behind the terminator
    "mixed|A0042|0123|bend",
    "unknown|qpair",  // an unknown escape pair is in neither the code nor the compared text
    "a|T|bc",         // an empty terminated block is dropped, so "c" is read too
};

TEST_F(EndToEnd, EveryContentKindLevelAndSomeVersionsScanBackToTheCleanedText) {
  CodeDocument d;
  appconf::qr().set_attr("maskPattern", appconf::MASK_SETTING_AUTO);
  int checked = 0;
  for (const char* text : kContents)
    for (int ecl : {ErrorCorrectLevel::L, ErrorCorrectLevel::M, ErrorCorrectLevel::Q, ErrorCorrectLevel::H}) {
      int vmin = 1;
      for (;; ++vmin) {
        design(d, vmin, ecl, text);
        if (d.lengths_get()->characters >= 0) break;
      }
      for (int v : {vmin, vmin + 3, vmin + 9}) {
        SCOPED_TRACE(std::string(text) + " v" + std::to_string(v) + " ecl " + std::to_string(ecl));
        design(d, v, ecl, text);
        d.make_q();
        EXPECT_NO_THROW(d.scan_test({.last = false}));
        const std::string got = d.scan_pil(d.get_image_view({.last = true}));
        EXPECT_EQ(got, d.get_cleaned_dataSymString(text));
        ++checked;
      }
    }
  EXPECT_EQ(checked, static_cast<int>(std::size(kContents)) * 4 * 3);
}

// Filter sizes 0 ... 2, which projects of earlier versions hold, load and
// render with rounding of either sign: the code reads back.
class FilterSizes : public codedoc_test::ProjectDirTest {
 protected:
  void SetUp() override {
    ProjectDirTest::SetUp();
    // What the host does at start-up: loading a project sets the layers.
    backdrop::install();
    logolayer::install();
  }
};

TEST_F(FilterSizes, BelowThreeFromAProjectFileRenderAndScan) {
  const std::string text = "https://example.com/filter";
  for (int size : {0, 1, 2})
    for (int rounding : {-4, 4}) {
      SCOPED_TRACE("filter size " + std::to_string(size) + ", rounding " + std::to_string(rounding));
      appconf::new_project();
      appconf::qri().set_attr("roundAllFSize", size);
      appconf::qri().set_attr("bevelAll", rounding);
      appconf::save(file("filter.gly"));
      appconf::new_project();
      ASSERT_NO_THROW(appconf::load(file("filter.gly")));
      EXPECT_EQ(appconf::qri().attr("roundAllFSize").as_int(), size);
      CodeDocument d;
      appconf::qr().set_attr("version", 4);
      d.set_params(4, appconf::qr().attr("ecl").as_int());
      appconf::qri().set_attr("dataSymString", text);
      d.data_set(text);
      d.make_q();
      EXPECT_NO_THROW(d.scan_test({.last = false}));
      EXPECT_EQ(d.scan_pil(d.get_image_view({.last = true})), text);
    }
}

TEST_F(EndToEnd, ScanCheckFailsWhenTheProjectTextDiffers) {
  CodeDocument d;
  design(d, 3, ErrorCorrectLevel::M, "one text");
  appconf::qri().set_attr("dataSymString", "another text");
  EXPECT_THROW(d.scan_test({.last = false}), ScanCheckFailError);
}

// The sizes the search must try, given the verdicts it met.
std::vector<int> expected_sizes(int base, const std::vector<SearchTrial>& trials) {
  std::vector<int> out;
  double factor = 1, step = 1, low = 0;
  bool failed = false;
  std::optional<int> last;
  for (const auto& t : trials) {
    const int size = static_cast<int>(base * factor);
    out.push_back(size);
    if (t.verdict) {
      failed = true;
      step = (factor - low) / 2;
      factor -= step;
    } else {
      low = factor;
      if (last == size) break;
      last = size;
      if (!failed) factor *= 2;
      else factor += step, step /= 2;
    }
  }
  return out;
}

TEST_F(EndToEnd, MaximizingFitsTheLargestLogoThatStillScans) {
  CodeDocument d;
  design(d, 5, ErrorCorrectLevel::H, "https://www.example.com/maximize");
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo(160));
  appconf::qri().set_attr("overlaySizeX", 197);  // 40 % of the 492-pixel picture
  int shows = 0, updates = 0;
  std::optional<int> nested = 1;
  auto result = d.maximize_overlay({.showFunc = [&](const PicturePtr& p) {
                                      ASSERT_TRUE(p);
                                      ++shows;
                                    },
                                    .guiUpdateFunc =
                                        [&] {
                                          ++updates;
                                          nested = d.maximize_overlay();  // refused while running
                                        },
                                    .healAP = false});
  ASSERT_TRUE(result);
  EXPECT_FALSE(nested);
  EXPECT_EQ(d.maximizeRunning, false);
  EXPECT_EQ(appconf::qri().attr("overlaySizeX").as_int(), *result);
  const auto& trials = d.maximizeTrials;
  ASSERT_FALSE(trials.empty());
  EXPECT_EQ(trials[0].size, 123);  // a quarter of the 492-pixel side
  std::vector<int> sizes;
  for (auto& t : trials) sizes.push_back(t.size);
  EXPECT_EQ(sizes, expected_sizes(123, trials));
  EXPECT_EQ(trials.back().size, *result);
  EXPECT_TRUE(trials.back().cached);
  int passes = 0;
  for (auto& t : trials) {
    passes += (!t.verdict && !t.cached);
    if (t.verdict) {
      EXPECT_GT(t.size, *result);  // every failing size is larger
    }
  }
  EXPECT_EQ(shows, passes);
  EXPECT_EQ(updates, static_cast<int>(trials.size()) - 1);
  // The fitted logo is large and still reads with correction to spare.
  EXPECT_GT(*result, 123);
  EXPECT_NO_THROW(d.scan_test({.last = false, .quick = true, .maxi = true}));
  EXPECT_GE(d.ecReserve.value_or(-1), 1);
  // The forced modules follow the final size.
  auto cov = d.get_covered_q();
  ASSERT_TRUE(cov);
  EXPECT_EQ(d.pinWhite()->count(), std::count(cov->data().begin(), cov->data().end(), 1));
  EXPECT_EQ(d.pinBlack()->count(), 0);

  // With the alignment pattern drawn back before each decode.
  appconf::qri().set_attr("overlaySizeX", 197);
  auto healed = d.maximize_overlay({.healAP = true});
  ASSERT_TRUE(healed);
  EXPECT_GT(*healed, 123);
  EXPECT_NO_THROW(d.scan_test({.last = false, .quick = true, .healAP = true, .maxi = true}));
}

TEST_F(EndToEnd, MaximizingWithoutOverlayOrWithABrokenPlainCode) {
  CodeDocument d;
  design(d, 5, ErrorCorrectLevel::H, "plain");
  appconf::qri().set_attr("overlaySizeX", -150);
  EXPECT_THROW(d.maximize_overlay(), ExceptionMaximizeNoOverlay);
  EXPECT_EQ(appconf::qri().attr("overlaySizeX").as_int(), -150);

  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo(100));
  // A threshold that reads no module light: the alignment pattern reads damaged.
  appconf::qri().set_attr("moduleThresholdBiasPercent", 60);
  try {
    d.maximize_overlay();
    FAIL();
  } catch (const tools::MyException& e) {
    EXPECT_EQ(e.message(), "Maximize initial: AlignmentPatternProblem");
  }
  EXPECT_EQ(appconf::qri().attr("overlaySizeX").as_int(), 150);
  // Version 1 has none: there no correction is left in reserve.
  design(d, 1, ErrorCorrectLevel::H, "plain");
  appconf::qri().set_attr("overlaySizeX", -150);
  int shows = 0;
  EXPECT_THROW(d.maximize_overlay({.showFunc = [&](const PicturePtr&) { ++shows; }}),
               ExceptionMaximizePlainCodeNotWorking);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(appconf::qri().attr("overlaySizeX").as_int(), 150);  // the magnitude: visible again
  EXPECT_EQ(d.maximizeRunning, false);
}

TEST_F(EndToEnd, ForcedModulesFromTheOverlay) {
  CodeDocument d;
  design(d, 4, ErrorCorrectLevel::M, "forced");
  EXPECT_FALSE(d.get_covered_q());
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo(100));
  appconf::qri().set_attr("overlaySizeX", 120);
  auto cov = d.get_covered_q();
  ASSERT_TRUE(cov);
  const int n = 33;
  EXPECT_EQ(cov->rows(), n);
  EXPECT_EQ((*cov)(n / 2, n / 2), 1);
  EXPECT_EQ((*cov)(0, 0), 0);
  const long covered = std::count(cov->data().begin(), cov->data().end(), 1);
  // About a 120-pixel disc over 12-pixel modules: 10 modules across.
  EXPECT_GT(covered, 60);
  EXPECT_LT(covered, 140);

  d.force_q_from_overlay();  // "light": the white mask
  EXPECT_EQ(d.pinWhite()->count(), covered);
  EXPECT_EQ(d.pinBlack()->count(), 0);
  appconf::qri().set_attr("typeFq", "dark");
  d.force_q_from_overlay();
  EXPECT_EQ(d.pinWhite()->count(), 0);
  EXPECT_EQ(d.pinBlack()->count(), covered);
  appconf::qri().set_attr("typeFq", "purple");
  d.force_q_from_overlay();
  EXPECT_EQ(d.pinWhite()->count(), covered);
  d.force_q_clear();
  EXPECT_EQ(d.pinWhite()->count() + d.pinBlack()->count(), 0);
  appconf::qri().set_attr("overlaySizeX", -120);  // hidden
  EXPECT_FALSE(d.get_covered_q());
  d.force_q_black_from_overlay();
  EXPECT_EQ(d.pinBlack()->count(), 0);
}

TEST_F(EndToEnd, OptimisedMasksUnderAnOverlay) {
  CodeDocument d;
  design(d, 2, ErrorCorrectLevel::H, "|0123|*456");
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo(100));
  appconf::qri().set_attr("overlaySizeX", 60);
  d.get_covered_q();  // prepares the overlay canvas

  appconf::qr().set_attr("maskPattern", appconf::MASK_OPT_A);
  d.make_q();
  EXPECT_EQ(d.optPatternTrials, 8);
  ASSERT_TRUE(d.optPattern);
  EXPECT_EQ(d.lastPattern, d.optPattern);

  // Filler variants from the dummyfied blocks: a numeric block with a
  // wildcard encodes (the marker never reaches the encoder) and reads back
  // with the dummy digit.
  appconf::qr().set_attr("maskPattern", appconf::MASK_OPT_B);
  d.make_q();
  EXPECT_GT(d.optPatternTrials, 8);
  EXPECT_EQ(d.scan_pil(d.get_image_view({.Q = d.Q.get()})), "1233456");
}

// Builds a filler variant of the design's data as the optimisation does and
// returns what a reader decodes from it.
std::string decode_variant(CodeDocument& d, const std::string& filler) {
  SymbolString s = d.data->copy();
  s.dummyfy();
  SymbolString v = d.filler_variant(s, filler);
  d.install(v);
  ModuleMatrix q = *d.qr->make({.forcePattern = 1});
  return d.scan_pil(d.get_image_view({.Q = &q}));
}

TEST_F(EndToEnd, FillerVariantsStayBehindTheTerminator) {
  CodeDocument d;
  design(d, 3, ErrorCorrectLevel::L, "|0123|*456");
  EXPECT_EQ(decode_variant(d, "1234567890abcdef"), "1233456");
  design(d, 3, ErrorCorrectLevel::L, "text|Tbytes");  // already ends in a terminated block
  EXPECT_EQ(decode_variant(d, "xyz"), "text");
  FormatSet tilde("~");
  CodeDocument t(3, ErrorCorrectLevel::L, &tilde);
  design(t, 3, ErrorCorrectLevel::L, "a|b~AC");  // '|' is plain data here
  EXPECT_EQ(t.data->blocks, (std::vector<std::string>{"~ba|b", "~AC"}));
  EXPECT_EQ(decode_variant(t, "FILLER"), "a|bC");
}

TEST_F(EndToEnd, FillerUsesTheRunsOwnEscapeSymbol) {
  FormatSet tilde("~");
  CodeDocument d(2, ErrorCorrectLevel::L, &tilde);
  design(d, 2, ErrorCorrectLevel::L, "Hello");
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo(100));
  appconf::qri().set_attr("overlaySizeX", 40);
  d.get_covered_q();
  appconf::qr().set_attr("maskPattern", appconf::MASK_OPT_B);
  d.make_q();
  EXPECT_GT(d.optPatternTrials, 8);
  // Whichever filler variant won, the filler lies behind the terminator.
  EXPECT_EQ(d.scan_pil(d.get_image_view({.Q = d.Q.get()})), "Hello");
}

}  // namespace

namespace {

using namespace codedoc;

class MoreDesign : public EndToEnd {
 protected:
  static void with_overlay(CodeDocument& d, int size) {
    appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo(100));
    appconf::qri().set_attr("overlaySizeX", size);
    d.get_covered_q();
  }
};

TEST_F(MoreDesign, ResizeForScanBringsModulesToAtMostSevenPixels) {
  CodeDocument d;
  auto pic = [](int w) { return imaging::share(imaging::Picture(imaging::Mode::RGB, w, w, 255)); };
  EXPECT_EQ(d.resize_for_scan(pic(540), 45, 12)->width, 270);
  EXPECT_EQ(d.resize_for_scan(pic(360), 45, 8)->width, 180);
  auto seven = pic(315);
  EXPECT_EQ(d.resize_for_scan(seven, 45, 7), seven);  // the very picture
  EXPECT_EQ(d.resize_for_scan(pic(45), 45, 1)->width, 90);
  EXPECT_EQ(d.resize_for_scan(pic(407), 37, 11)->width, 203);  // 11 x 37: 407 = 11 x 37, halved anyway
  // Defaults from the design: version 3 with borders, 12 pixels.
  EXPECT_EQ(d.resize_for_scan(pic(396))->width, 198);
  // No picture: an error, not a crash.
  EXPECT_THROW(d.resize_for_scan(nullptr), tools::ValueError);
  EXPECT_THROW(d.scan_pil(nullptr), tools::ValueError);
  EXPECT_THROW(d.scan_pil_full(nullptr), tools::ValueError);
}

TEST_F(MoreDesign, ViewPictureRebuildsForMaxiOnlyUnderOptimisedMasks) {
  CodeDocument d;
  design(d, 3, ErrorCorrectLevel::M, "maxi");
  appconf::qr().set_attr("maskPattern", 4);
  d.get_image_view();
  std::string ids = d.ids;
  d.get_image_view({.maxi = true});
  EXPECT_EQ(d.ids, ids);
  appconf::qr().set_attr("maskPattern", appconf::MASK_OPT_B);
  d.get_image_view({.maxi = true});
  EXPECT_NE(d.ids, ids);
}

TEST_F(MoreDesign, OptBTriesEveryFillerOnSmallVersionsAndNoneWhenFull) {
  CodeDocument d;
  design(d, 1, ErrorCorrectLevel::L, "abc");
  with_overlay(d, 30);
  appconf::qr().set_attr("maskPattern", appconf::MASK_OPT_B);
  d.make_q();
  EXPECT_EQ(d.optPatternTrials, 62 * 8);
  // Two whole bytes free at most: the plain data only.
  design(d, 1, ErrorCorrectLevel::L, std::string(15, 'x'));
  d.make_q();
  EXPECT_EQ(d.optPatternTrials, 8);
  // Version 7: 170000 / 66^2 = 39 variants.
  design(d, 7, ErrorCorrectLevel::L, "abc");
  with_overlay(d, 60);
  d.make_q();
  EXPECT_EQ(d.optPatternTrials, 39 * 8);
}

TEST_F(MoreDesign, HurriedModeTakesTheFirstGoodCodeAndTriesItFirstNextTime) {
  CodeDocument d;
  design(d, 5, ErrorCorrectLevel::H, "hurry");
  with_overlay(d, 40);
  appconf::qr().set_attr("maskPattern", appconf::MASK_OPT_A);
  auto full = d.opt_pattern(*d.data, false);
  ASSERT_TRUE(full);
  EXPECT_EQ(d.optPatternTrials, 8);
  auto quick = d.opt_pattern(*d.data, true);
  ASSERT_TRUE(quick);
  EXPECT_GE(quick->ecReserve, 2);
  EXPECT_LE(quick->points, max_pattern_points(5));
  EXPECT_EQ(d.patternOrder[0], quick->pattern);
  EXPECT_EQ(d.optPattern, quick->pattern);
  auto again = d.opt_pattern(*d.data, true);
  EXPECT_EQ(d.optPatternTrials, 1);  // the winner first, taken at once
  EXPECT_EQ(again->pattern, quick->pattern);
  // Without an overlay: none, nothing changed.
  appconf::ws().overlay.reset();
  auto order = d.patternOrder;
  EXPECT_FALSE(d.opt_pattern(*d.data, true));
  EXPECT_EQ(d.patternOrder, order);
}

TEST_F(MoreDesign, TheUnitDocumentIsTheRegisteredOne) {
  CodeDocument& a = q();
  EXPECT_EQ(&a, &q());
  EXPECT_EQ(appconf::qrI(), &a);
  EXPECT_EQ(a.data->dataSymString, "~AABC");
  EXPECT_EQ(a.data->blocks, std::vector<std::string>{"|b~AABC"});
  EXPECT_EQ(a.qrVersion, 3);
  EXPECT_EQ(a.qrEcl, ErrorCorrectLevel::L);
  EXPECT_TRUE(in_code_errors(ExceptionCodeLengthOverflow()));
  EXPECT_TRUE(in_code_errors(ScanCheckRecognitionFailError()));
  EXPECT_TRUE(in_code_errors(OverlayTooLargeError()));
  EXPECT_FALSE(in_code_errors(ExceptionMaximizeShrinking()));
}

TEST_F(MoreDesign, TwoCodesInOnePictureAreAmbiguousInBothTurns) {
  CodeDocument d;
  design(d, 3, ErrorCorrectLevel::M, "twice");
  PicturePtr one = d.get_image_view();
  imaging::Picture two(one->mode, one->width, one->height * 2);
  std::copy(one->data.begin(), one->data.end(), two.data.begin());
  std::copy(one->data.begin(), one->data.end(), two.data.begin() + static_cast<long>(one->data.size()));
  EXPECT_EQ(d.scan_pil(one), "twice");
  EXPECT_THROW(d.scan_pil(imaging::share(std::move(two))), ExceptionMultipleCodesFound);
  imaging::Picture blank(imaging::Mode::RGB, 396, 396, 255);
  EXPECT_THROW(d.scan_pil(imaging::share(std::move(blank))), ScanCheckRecognitionFailError);
}

}  // namespace

namespace {

using namespace codedoc;

TEST_F(MoreDesign, TheOverlayReadInItsBoxIsTheWholeReading) {
  // The reading restricted to the overlay's box against the reading of every
  // pixel: sizes from a few modules to past the picture, off-centre, clipped
  // at the edge, outlined and keyed, with forced modules of both kinds.
  CodeDocument d;
  design(d, 5, ErrorCorrectLevel::H, "boxed reading");
  struct Case {
    int size, posX, posY, outline;
    const char* bgTrans;
    const char* typeFq;
  } cases[] = {
      {30, 0, 0, 0, nullptr, nullptr},      {123, 0, 0, 0, nullptr, "light"}, {200, 37, -11, 2, nullptr, "dark"},
      {160, 230, 0, 0, "border", nullptr},  {400, 0, 0, 1, "color", "light"}, {700, 0, 0, 0, nullptr, nullptr},
      {90, -260, 250, 3, nullptr, "dark"},  {60, 900, 0, 0, nullptr, nullptr},
  };
  int compared = 0;
  for (const Case& c : cases)
    for (bool square : {false, true}) {
      SCOPED_TRACE("size " + std::to_string(c.size) + " at " + std::to_string(c.posX) + "," + std::to_string(c.posY));
      appconf::qri().set_attr("overlayPosX", c.posX);
      appconf::qri().set_attr("overlayPosY", c.posY);
      appconf::qri().set_attr("overlayOutlineAmount", c.outline);
      appconf::qri().set_attr("overlayBgTrans", c.bgTrans ? tools::Value(c.bgTrans) : tools::Value());
      imaging::Picture sq(imaging::Mode::RGB, 60, 40, 255);
      for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 55; ++x) sq.px(x, y)[0] = sq.px(x, y)[1] = static_cast<uint8_t>(x * 4);
      appconf::ws().overlay =
          std::make_shared<logolayer::Overlay>(square ? imaging::share(std::move(sq)) : testkit::logo(100));
      appconf::qri().set_attr("overlaySizeX", c.size);
      d.force_q_clear();
      if (c.typeFq) {
        appconf::qri().set_attr("typeFq", c.typeFq);
        d.force_q_from_overlay();
      } else {
        // Forced modules away from the logo, light over dark where both are.
        imaging::Matrix<int> dark(37, 37, 0), light(37, 37, 0);
        for (int i = 1; i < 8; ++i) dark(i, i + 2) = dark(30 - i, 4) = 1;
        for (int i = 3; i < 6; ++i) light(i, i + 2) = light(33, i) = 1;
        d.pinBlack()->set_all(std::optional(dark));
        d.pinWhite()->set_all(std::optional(light));
      }
      auto boxed = d.q_from_overlay_scan();
      const auto& ol = *appconf::ws().overlay;
      if (!ol.npIm) {
        EXPECT_FALSE(boxed);
        continue;
      }
      ASSERT_TRUE(boxed);
      EXPECT_EQ(boxed->first.data(), d.q_from_image(*ol.npIm, true, 0).data());
      EXPECT_EQ(boxed->second.data(), d.q_from_image(*ol.npIm, true, 255).data());
      ++compared;
    }
  EXPECT_GE(compared, 14);
  d.force_q_clear();
}

}  // namespace

namespace {

using namespace codedoc;

TEST_F(MoreDesign, AFailedSearchRestoresTheSizeAndItsForcedModules) {
  CodeDocument d;
  design(d, 5, ErrorCorrectLevel::H, "https://www.example.com/maximize");
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(160));
  appconf::qri().set_attr("maximizeFq", 1);
  appconf::qri().set_attr("overlaySizeX", -90);  // hidden: comes back visible
  int updates = 0;
  struct Stop : std::runtime_error {
    Stop() : std::runtime_error("stop") {}
  };
  EXPECT_THROW(d.maximize_overlay({.guiUpdateFunc =
                                       [&] {
                                         if (++updates == 3) throw Stop();
                                       }}),
               Stop);
  EXPECT_GT(d.maximizeTrials.size(), 2u);  // sizes had passed on the way
  EXPECT_EQ(appconf::qri().attr("overlaySizeX").as_int(), 90);
  auto cov = d.get_covered_q();
  ASSERT_TRUE(cov);
  EXPECT_EQ(d.pinWhite()->count(), std::count(cov->data().begin(), cov->data().end(), 1));
  EXPECT_EQ(d.maximizeRunning, false);
}

}  // namespace

namespace {

using namespace codedoc;

TEST_F(MoreDesign, TheScanGetsTheGreyPictureOfTheStepByStepPreparation) {
  // What zbar is handed (one pass: resize and grey) against the steps as
  // they were made: the view picture copied to RGB, resize_for_scan, grey.
  // Versions, module sizes (one step, two steps, odd factors, the doubling of
  // 1-pixel modules), logos and the picture modes a written file comes in.
  CodeDocument d;
  struct Case {
    int version, moduleSize, logo, styled;
  } cases[] = {{2, 12, 0, 0}, {5, 12, 1, 0}, {10, 12, 2, 1}, {20, 12, 1, 0}, {7, 24, 1, 1},
               {5, 15, 2, 0},  {3, 21, 0, 1}, {4, 1, 1, 0},   {6, 9, 2, 0},   {9, 5, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("v" + std::to_string(c.version) + " at " + std::to_string(c.moduleSize) + " px");
    appconf::qr().set_attr("moduleSizePixels", c.moduleSize);
    appconf::qri().set_attr("shrinkMod", c.styled ? 2 : 0);
    appconf::qri().set_attr("antiAlias", c.styled);
    design(d, c.version, ErrorCorrectLevel::H, "grey pictures");
    if (c.logo) {
      imaging::Picture sq(imaging::Mode::RGBA, 50, 30, 0);
      for (size_t i = 0; i < sq.data.size(); ++i) sq.data[i] = static_cast<uint8_t>(i * 7 % 251);
      appconf::ws().overlay =
          std::make_shared<logolayer::Overlay>(c.logo == 1 ? testkit::logo(120) : imaging::share(std::move(sq)));
      appconf::qri().set_attr("overlaySizeX", d.get_size_pixels().second / 3);
    } else {
      appconf::ws().overlay.reset();
    }
    d.make_q();
    PicturePtr view = d.get_image_view();
    PicturePtr rgb = imaging::share(imaging::convert(*view, imaging::Mode::RGB));
    EXPECT_EQ(readback::grey_for_scan(*view, d.scan_steps_for(*view), true),
              readback::grey_for_scan(*d.resize_for_scan(rgb)));
    for (imaging::Mode m : {imaging::Mode::RGBA, imaging::Mode::RGB, imaging::Mode::L, imaging::Mode::CMYK}) {
      PicturePtr file = imaging::share(imaging::convert(*view, m));
      EXPECT_EQ(readback::grey_for_scan(*file, d.scan_steps_for(*file)),
                readback::grey_for_scan(*d.resize_for_scan(file)))
          << imaging::mode_name(m);
    }
    EXPECT_EQ(d.scan_pil(view), "grey pictures");
  }
  appconf::ws().overlay.reset();
}

}  // namespace
