// Maximized designs as the user gets them: after the search the document
// holds the very design whose trial passed, rendered in full, and the PNG
// written from it decodes at its own size with zbar (zbarimg reads the file)
// and with zxing-cpp, a second, independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "codedoc/document.h"
#include "design_fixture.h"
#include "imaging/open.h"
#include "imaging/png_io.h"
#include "rasterfile/rasterfile.h"
#include "testkit/command.h"
#include "testkit/fitted_version.h"
#include "testkit/logo.h"
#include "testkit/tempdir.h"
#include "testkit/zxing.h"

namespace {

using namespace codedoc;
using codedoc_test::grey_of_file;
namespace fs = std::filesystem;

// A wide bar: 800 x 60, dark blue with light stripes.
PicturePtr bar_logo() {
  imaging::Picture p(imaging::Mode::RGB, 800, 60, 0);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 800; ++x) {
      uint8_t* q = p.px(x, y);
      const bool stripe = (x / 40) % 2 == 1 && y > 20 && y < 40;
      q[0] = stripe ? 230 : 10, q[1] = stripe ? 230 : 30, q[2] = stripe ? 240 : 120;
    }
  return imaging::share(std::move(p));
}

// A square on white paper: its background is found and can be keyed.
PicturePtr square_logo() {
  imaging::Picture p(imaging::Mode::RGB, 120, 120, 255);
  for (int y = 10; y < 110; ++y)
    for (int x = 10; x < 110; ++x) {
      uint8_t* q = p.px(x, y);
      const bool inner = x > 40 && x < 80 && y > 40 && y < 80;
      q[0] = inner ? 250 : 150, q[1] = inner ? 200 : 20, q[2] = inner ? 0 : 30;
    }
  return imaging::share(std::move(p));
}

// A soft disc whose alpha falls off towards its edge.
PicturePtr translucent_logo() {
  imaging::Picture p(imaging::Mode::RGBA, 90, 90, 0);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 90; ++x) {
      const double d = std::hypot(x - 44.5, y - 44.5) / 45.0;
      if (d >= 1) continue;
      uint8_t* q = p.px(x, y);
      q[0] = 200, q[1] = 60, q[2] = 20, q[3] = static_cast<uint8_t>(255 * (1 - d * d));
    }
  return imaging::share(std::move(p));
}

enum class Logo { ROUND, BAR, CMYK_TIFF, SQUARE, TRANSLUCENT };

struct Design {
  Logo logo;
  const char* text;
  int ecl;
  int version;
  int mask;
  bool styled;
};

const char* const kUrl = "https://www.example.com/products/item?id=20261231";
const char* const kCard = "BEGIN:VCARD\nVERSION:2.1\nN:Doe;Jane\nTEL;WORK:+49 30 1234567\nEND:VCARD";

const Design kDesigns[] = {
    {Logo::ROUND, kUrl, ErrorCorrectLevel::H, 5, appconf::MASK_OPT_A, false},
    {Logo::ROUND, "Plain text with a logo", ErrorCorrectLevel::Q, 2, appconf::MASK_OPT_A, true},
    {Logo::BAR, kUrl, ErrorCorrectLevel::H, 6, appconf::MASK_OPT_A, false},
    {Logo::BAR, "geo:48.85661,2.35222", ErrorCorrectLevel::M, 3, appconf::MASK_SETTING_AUTO, false},
    {Logo::CMYK_TIFF, kCard, ErrorCorrectLevel::H, 8, appconf::MASK_OPT_A, false},
    {Logo::CMYK_TIFF, "tel:+4930123456789", ErrorCorrectLevel::Q, 4, 3, true},
    {Logo::SQUARE, "Umlaut \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC", ErrorCorrectLevel::H, 10, appconf::MASK_OPT_A, false},
    {Logo::SQUARE, kUrl, ErrorCorrectLevel::M, 7, appconf::MASK_OPT_B, false},
    {Logo::TRANSLUCENT, "mailto:someone@example.com", ErrorCorrectLevel::H, 12, appconf::MASK_OPT_A, true},
    {Logo::TRANSLUCENT, kUrl, ErrorCorrectLevel::L, 15, appconf::MASK_SETTING_AUTO, false},
    {Logo::ROUND, kCard, ErrorCorrectLevel::Q, 20, appconf::MASK_OPT_A, false},
};

class FittedDesign : public codedoc_test::ProjectDirTest {
 protected:
  PicturePtr logo_picture(Logo l) {
    switch (l) {
      case Logo::ROUND: return testkit::logo(200);
      case Logo::BAR: return bar_logo();
      case Logo::SQUARE: return square_logo();
      case Logo::TRANSLUCENT: return translucent_logo();
      case Logo::CMYK_TIFF: {
        // The program's own CMYK export of a logo, read back through the
        // picture layer under an upper-case ending.
        const std::string f = file("logo.TIF");
        rasterfile::save_cmyk_tiff(*square_logo(), f, 300);
        return imaging::share(imaging::open_picture(f));
      }
    }
    return nullptr;
  }

  // The design at the given version, or at the smallest one its data fits.
  static int design(CodeDocument& d, const Design& c) {
    return testkit::design_at_fitted_version(d, c.text, c.ecl, c.version, c.mask, c.styled);
  }
};

// What the trials left behind, seen from the progress callback.
struct Rendered {
  int size;
  bool passed;
  const ModuleMatrix* Q;
  std::optional<int> pattern;
};

TEST_F(FittedDesign, TheExportedMaximizedDesignReadsWithZbarAndZxingAtItsSize) {
  ASSERT_TRUE(testkit::have("zbarimg")) << "zbarimg is not installed";
  int patternChanged = 0, i = 0;
  for (const Design& c : kDesigns) {
    SCOPED_TRACE(std::string(c.text) + " v" + std::to_string(c.version) + " ecl " + std::to_string(c.ecl) +
                 " logo " + std::to_string(static_cast<int>(c.logo)));
    CodeDocument d;
    const int version = design(d, c);
    SCOPED_TRACE("at version " + std::to_string(version));
    appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo_picture(c.logo));
    appconf::qri().set_attr("overlaySizeX", 100);
    std::vector<Rendered> rendered;
    std::optional<int> fitted;
    ASSERT_NO_THROW(fitted = d.maximize_overlay({.guiUpdateFunc = [&] {
      const SearchTrial& t = d.maximizeTrials.back();
      if (!t.cached) rendered.push_back({t.size, !t.verdict, d.Q.get(), d.optPattern});
    }}));
    ASSERT_TRUE(fitted);
    const int side = d.get_size_pixels().second;
    EXPECT_EQ(appconf::qri().attr("overlaySizeX").as_int(), *fitted);
    EXPECT_LE(*fitted, side);  // never wider than the whole code
    EXPECT_GT(*fitted, 0);

    // The fitted size carries the matrix and pattern of its own passing trial.
    auto own = std::find_if(rendered.begin(), rendered.end(),
                            [&](const Rendered& r) { return r.size == *fitted && r.passed; });
    ASSERT_NE(own, rendered.end());
    EXPECT_EQ(d.Q.get(), own->Q);
    EXPECT_EQ(d.optPattern, own->pattern);
    if (rendered.back().pattern != own->pattern) ++patternChanged;

    // The picture left is the checked full rendering; written and read back.
    PicturePtr view = d.get_image_view({.last = true});
    EXPECT_NO_THROW(d.scan_test({.last = true}));
    const std::string want = d.get_cleaned_dataSymString(c.text);
    const std::string png = file("code" + std::to_string(i++) + ".png");
    imaging::write_png(png, *view, 300);
    EXPECT_EQ(testkit::zbarimg(png), want);
    int w = 0, h = 0;
    std::vector<uint8_t> grey = grey_of_file(png, w, h);
    EXPECT_EQ(w, side);
    EXPECT_EQ(testkit::zxing_qr_symbols(grey, w, h), std::vector<std::string>{want});
    appconf::ws().overlay.reset();
  }
  // Some of these searches end on a rendered trial with another pattern than
  // the fitted one: the case where the last trial's design used to be kept.
  EXPECT_GT(patternChanged, 0);
}

}  // namespace
namespace {

// A design that reads when shrunk to the scan size but not as written.
TEST_F(FittedDesign, TheCheckReadsThePictureAtItsWrittenSizeToo) {
  CodeDocument d;
  const Design c{Logo::ROUND, "Plain text with a logo", ErrorCorrectLevel::L, 10, appconf::MASK_SETTING_AUTO, false};
  ASSERT_EQ(design(d, c), 10);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(200));
  appconf::qri().set_attr("overlaySizeX", 200);
  d.make_q();
  PicturePtr view = d.get_image_view();
  EXPECT_EQ(d.scan_pil(view), c.text);
  EXPECT_THROW(d.scan_pil_full(view), ScanCheckRecognitionFailError);
  // The file as written does not read either.
  const std::string png = file("shrunk_only.png");
  imaging::write_png(png, *view, 300);
  EXPECT_TRUE(testkit::have("zbarimg")) << "zbarimg is not installed";
  EXPECT_EQ(testkit::zbarimg(png), "");
  // A full rendering is checked at both sizes; a quick one at the scan size.
  EXPECT_THROW(d.scan_test({.last = true}), ScanCheckRecognitionFailError);
  EXPECT_NO_THROW(d.scan_test({.last = false, .quick = true}));
  appconf::ws().overlay.reset();
}

}  // namespace
