// How maximizing ends where the trials and the design as it is written
// disagree: every result reads as written (rendered in full, read at its own
// size by zbar and by zxing-cpp), a failure says why and brings the size from
// before back, and an error after passing trials keeps the largest size that
// reads as written. The logos are palette PNGs made by ImageMagick
// (make_logos.sh), as logo files often are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "codedoc/document.h"
#include "design_fixture.h"
#include "imaging/open.h"
#include "imaging/png_io.h"
#include "testkit/command.h"
#include "testkit/logo.h"
#include "testkit/tempdir.h"
#include "testkit/zxing.h"

namespace {

using namespace codedoc;

struct Style {
  int shrinkMod = 0, bevelMod = 0, bevelAll = 0, antiAlias = 0;
  const char* bgTrans = nullptr;  // background removal of the logo
  int outline = 0;
};

struct Case {
  int version;
  const char* logo;
  const char* text;
  int mask;
  Style style;
  int ecl = ErrorCorrectLevel::L;
};

const char* const kUrl = "https://www.example.com/products/item?id=20261231";
const char* const kCard = "BEGIN:VCARD\nVERSION:2.1\nN:Doe;Jane\nTEL;WORK:+49 30 1234567\nEND:VCARD";
const char* const kPlain = "Plain text with a logo, somewhat longer than the others are";
const char* const kShort = "https://www.example.com/maximize";

class MaximizeEnd : public codedoc_test::ProjectDirTest {
 protected:
  std::string logo_file(const std::string& name) {
    const std::string folder = file("logos");
    if (!std::filesystem::exists(folder)) {
      const std::string cmd = std::string(GLY_TEST_DIR) + "/tests/make_logos.sh '" + folder + "'";
      if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_logos.sh failed");
    }
    return folder + "/" + name + ".png";
  }

  // The case's version and level (L unless it says), its style, its logo at
  // the size 100.
  void design(CodeDocument& d, const Case& c) {
    const Style& s = c.style;
    appconf::qr().set_attr("maskPattern", c.mask);
    appconf::qri().set_attr("shrinkMod", s.shrinkMod);
    appconf::qri().set_attr("bevelMod", s.bevelMod);
    appconf::qri().set_attr("bevelAll", s.bevelAll);
    appconf::qri().set_attr("antiAlias", s.antiAlias);
    appconf::qri().set_attr("overlayBgTrans", s.bgTrans ? tools::Value(std::string(s.bgTrans)) : tools::Value());
    appconf::qri().set_attr("overlayOutlineAmount", s.outline);
    appconf::qri().set_attr("dataSymString", c.text);
    appconf::qr().set_attr("version", c.version);
    appconf::qr().set_attr("ecl", c.ecl);
    d.set_params(c.version, c.ecl);
    d.data_set(c.text);
    appconf::ws().overlay = std::make_shared<logolayer::Overlay>(imaging::share(imaging::open_picture(logo_file(c.logo))));
    appconf::qri().set_attr("overlaySizeX", 100);
  }

  // The design left in the document reads as it is written: its full check,
  // and the PNG written from its view picture with zbar and zxing-cpp.
  void expect_reads_as_written(CodeDocument& d, const std::string& want, const std::string& name) {
    EXPECT_NO_THROW(d.scan_test({.last = true}));
    PicturePtr view = d.get_image_view({.last = true});
    const std::string png = file(name + ".png");
    imaging::export_png(png, *view, 300);
    EXPECT_TRUE(testkit::have("zbarimg")) << "zbarimg is not installed";
    EXPECT_EQ(testkit::zbarimg(png), want);
    int w = 0, h = 0;
    const std::vector<uint8_t> grey = codedoc_test::grey_of_file(png, w, h);
    EXPECT_EQ(testkit::zxing_qr_symbols(grey, w, h), std::vector<std::string>{want});
  }

  static int size_now() { return static_cast<int>(appconf::qri().attr("overlaySizeX").as_int()); }
};

// Designs like those of a corpus where every size that passed its trial
// failed as written: level L, versions 8 to 10, palette logos, styled
// modules and logos.
const Case kCases[] = {
    {8, "ring", kUrl, appconf::MASK_SETTING_AUTO, {}},
    {8, "ring", kCard, appconf::MASK_OPT_A, {}},
    {8, "ring", kPlain, appconf::MASK_OPT_A, {.shrinkMod = 2, .antiAlias = 1}},
    {8, "ring", kUrl, appconf::MASK_OPT_A, {.bevelMod = 2}},
    {8, "ring", kCard, appconf::MASK_SETTING_AUTO, {.bgTrans = "color", .outline = 3}},
    {8, "ring", kPlain, appconf::MASK_OPT_A, {.shrinkMod = 2, .antiAlias = 1, .bgTrans = "border", .outline = 2}},
    {9, "lettering", kUrl, appconf::MASK_OPT_A, {.shrinkMod = 2, .antiAlias = 1, .bgTrans = "border", .outline = 2}},
    {9, "gradient", kCard, appconf::MASK_OPT_A, {.bevelAll = 2, .antiAlias = 1}},
    {10, "gradient", kPlain, appconf::MASK_SETTING_AUTO, {.shrinkMod = 1, .bevelMod = 1, .antiAlias = 2, .outline = 1}},
    {10, "lettering", kCard, appconf::MASK_OPT_A, {.shrinkMod = 3}},
};

TEST_F(MaximizeEnd, EveryFittedDesignReadsAsItIsWritten) {
  int below = 0, i = 0;
  for (const Case& c : kCases) {
    ++i;
    SCOPED_TRACE(std::string("v") + std::to_string(c.version) + " " + c.logo + " mask " + std::to_string(c.mask) +
                 " case " + std::to_string(i));
    CodeDocument d;
    design(d, c);
    std::optional<int> fitted;
    try {
      fitted = d.maximize_overlay();
    } catch (const std::exception& e) {
      ADD_FAILURE() << tools::exc_info(e) << " at size " << size_now();
      appconf::ws().overlay.reset();
      continue;
    }
    ASSERT_TRUE(fitted);
    EXPECT_EQ(size_now(), *fitted);
    EXPECT_GE(*fitted, 3);
    expect_reads_as_written(d, d.get_cleaned_dataSymString(c.text), "case" + std::to_string(i));
    // The size is one that passed a trial of its own.
    const auto& trials = d.maximizeTrials;
    EXPECT_TRUE(std::any_of(trials.begin(), trials.end(),
                            [&](const SearchTrial& t) { return t.size == *fitted && !t.verdict; }));
    // At most 26 trials render, and none renders a size already judged.
    EXPECT_LE(rendered_trials(trials), MAXIMIZE_TRIAL_LIMIT + 1);
    std::vector<int> rendered;
    for (const SearchTrial& t : trials)
      if (!t.cached) rendered.push_back(t.size);
    std::sort(rendered.begin(), rendered.end());
    EXPECT_EQ(std::adjacent_find(rendered.begin(), rendered.end()), rendered.end()) << "a size tried twice";
    // Below the first size that passed its trial: the search went on below
    // every size that passed but failed as written.
    auto first = std::find_if(trials.begin(), trials.end(), [](const SearchTrial& t) { return !t.verdict; });
    if (first != trials.end() && *fitted < first->size) ++below;
    appconf::ws().overlay.reset();
  }
  EXPECT_GT(below, 0);
}

const char* const kMailto = "mailto:jane.doe@example.com?subject=Hello%20there";
const char* const kSmsto = "SMSTO:+4930123456789:Please call me back";

// Styled designs with a logo at level H where sizes that passed their trials
// fail as written above the largest size that reads as written, with sizes
// between them never tried: a drawing with many colours (ImageMagick's
// wizard) on a mailto address, which ended at 183 pixels where 213 reads as
// written; a wide bar with lettering on an SMS, which ended at 640 where 683
// reads. The result reads as written, and its next pixel was judged and
// failed its trial or its check as written.
TEST_F(MaximizeEnd, TheFittedSizeIsOnePixelBelowASizeThatFailsACheck) {
  const Case cases[] = {
      {10, "wizard", kMailto, appconf::MASK_OPT_A, {.shrinkMod = 2, .bevelMod = 2, .outline = 2}, ErrorCorrectLevel::H},
      {10, "bar", kSmsto, appconf::MASK_OPT_A,
       {.shrinkMod = 2, .bevelMod = 2, .antiAlias = 1, .bgTrans = "border", .outline = 2}, ErrorCorrectLevel::H},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.logo) + ": " + c.text);
    CodeDocument d;
    design(d, c);
    std::optional<int> fitted;
    try {
      fitted = d.maximize_overlay();
    } catch (const std::exception& e) {
      ADD_FAILURE() << tools::exc_info(e) << " at size " << size_now();
    }
    ASSERT_TRUE(fitted);
    EXPECT_EQ(size_now(), *fitted);
    expect_reads_as_written(d, d.get_cleaned_dataSymString(c.text), c.logo);
    const std::vector<SearchTrial>& trials = d.maximizeTrials;
    const std::vector<SearchTrial>& checks = d.maximizeChecks;
    auto judged = [](const std::vector<SearchTrial>& log, int size, bool passed) {
      return std::any_of(log.begin(), log.end(),
                         [&](const SearchTrial& t) { return t.size == size && !t.cached && !t.verdict == passed; });
    };
    EXPECT_TRUE(judged(trials, *fitted, true));
    EXPECT_TRUE(judged(checks, *fitted, true));
    // A larger size passed its trial and failed as written: the case at hand.
    EXPECT_TRUE(std::any_of(checks.begin(), checks.end(),
                            [&](const SearchTrial& t) { return t.size > *fitted && t.verdict; }));
    const int next = *fitted + 1;
    EXPECT_TRUE(judged(trials, next, false) || judged(checks, next, false))
        << "the next pixel, " << next << ", was never judged or passed both checks";
    EXPECT_LE(rendered_trials(trials), MAXIMIZE_TRIAL_LIMIT + 1);
    appconf::ws().overlay.reset();
  }
}

// The design as written made unreadable after the plain code was checked: a
// heavy anti-aliasing, which the quick trials leave out, blurs every full
// rendering. Trials pass, no size reads as written.
TEST_F(MaximizeEnd, WhenNoSizeReadsAsWrittenTheErrorSaysSoAndTheSizeFromBeforeIsBack) {
  CodeDocument d;
  appconf::qr().set_attr("version", 5);
  appconf::qr().set_attr("ecl", ErrorCorrectLevel::H);
  appconf::qri().set_attr("dataSymString", kShort);
  d.set_params(5, ErrorCorrectLevel::H);
  d.data_set(kShort);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(160));
  appconf::qri().set_attr("overlaySizeX", -70);  // hidden: comes back visible
  ASSERT_TRUE(appconf::qri().attr("maximizeFq").truthy());
  try {
    d.maximize_overlay({.guiUpdateFunc = [] { appconf::qri().set_attr("antiAlias", 200); }});
    FAIL() << "no error";
  } catch (const ExceptionMaximizeShrinking& e) {
    EXPECT_NE(e.message(), "");
    EXPECT_NE(e.message().find("as it is written"), std::string::npos) << e.message();
  }
  EXPECT_EQ(size_now(), 70);
  // Sizes had passed their trials; the search went on below them.
  const auto& trials = d.maximizeTrials;
  auto first = std::find_if(trials.begin(), trials.end(), [](const SearchTrial& t) { return !t.verdict; });
  ASSERT_NE(first, trials.end());
  EXPECT_LT(trials.back().size, first->size);
  // The forced modules belong to the size that is back.
  auto cov = d.get_covered_q();
  ASSERT_TRUE(cov);
  EXPECT_EQ(d.pinWhite()->count(), std::count(cov->data().begin(), cov->data().end(), 1));
  EXPECT_EQ(d.maximizeRunning, false);
}

// A trial ends in an error after sizes have passed (the data grown past the
// symbol's capacity between two trials): the design keeps the largest size
// whose own design reads as written, not the size from before.
TEST_F(MaximizeEnd, AnErrorAfterPassingTrialsKeepsTheLargestSizeThatReadsAsWritten) {
  CodeDocument d;
  appconf::qr().set_attr("version", 5);
  appconf::qr().set_attr("ecl", ErrorCorrectLevel::H);
  appconf::qri().set_attr("dataSymString", kShort);
  ASSERT_EQ(appconf::qr().attr("maskPattern").as_int(), appconf::MASK_OPT_A);  // each trial encodes
  d.set_params(5, ErrorCorrectLevel::H);
  d.data_set(kShort);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(160));
  appconf::qri().set_attr("overlaySizeX", 40);
  int updates = 0;
  try {
    d.maximize_overlay({.guiUpdateFunc = [&] {
      if (++updates == 4) d.data_set(std::string(400, 'x'));
    }});
    FAIL() << "no error";
  } catch (const tools::MyException& e) {
    EXPECT_EQ(e.message().rfind("Maximize overlay: unknown exception while maximizing: ", 0), 0u) << e.message();
  }
  int largest = 0;
  for (const SearchTrial& t : d.maximizeTrials)
    if (!t.verdict) largest = std::max(largest, t.size);
  ASSERT_GT(largest, 40);
  EXPECT_EQ(size_now(), largest);
  expect_reads_as_written(d, kShort, "kept");
  EXPECT_EQ(d.maximizeRunning, false);
}

// At 2 and 3 pixels a module the plain code reads as written (zbar over
// every pixel line and zxing-cpp), so maximizing starts and fits the logo
// instead of stopping at the plain code.
TEST_F(MaximizeEnd, SmallModulesFitTheLogo) {
  for (int ms : {2, 3}) {
    SCOPED_TRACE(std::to_string(ms) + " px a module");
    CodeDocument d;
    appconf::qr().set_attr("moduleSizePixels", ms);
    design(d, {5, "ring", kShort, appconf::MASK_OPT_A, {}});
    std::optional<int> fitted;
    try {
      fitted = d.maximize_overlay();
    } catch (const std::exception& e) {
      ADD_FAILURE() << tools::exc_info(e);
    }
    ASSERT_TRUE(fitted);
    EXPECT_GE(*fitted, 3);
    expect_reads_as_written(d, kShort, "small" + std::to_string(ms));
    appconf::ws().overlay.reset();
  }
}

}  // namespace
