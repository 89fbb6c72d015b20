// Trust cases of the written-size read: over logos of several kinds (made by
// ImageMagick, logos/make_logos.sh), every level, versions 2 to 20, plain and
// styled modules, and logo sizes swept from small to too large, no design
// that passes the scan check or the batch engine's scan-back fails to read
// at its written size with zbar (every pixel line, as zbarimg reads) or with
// zxing-cpp (its default hints, as the other tests read). The sweep reaches
// designs that fail, so the boundary itself is crossed; near it are designs
// that only one of the two readers reads, so neither reader alone would do
// for the check.
#include <gtest/gtest.h>
#include <zbar.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "imaging/open.h"
#include "imaging/png_io.h"
#include "logolayer/logolayer.h"
#include "series_support.h"
#include "testkit/fitted_version.h"
#include "seriesrun/seriesrun.h"
#include "testkit/zxing.h"

using namespace seriesrun;
namespace fs = std::filesystem;

namespace {

const std::string LOGOS = std::string(GLY_TEST_DIR) + "/tests/logos/";

// The file's pixels laid over white, grey by the luma rule: what a reader
// of the file sees. Independent of the scan unit's own preparation.
std::vector<uint8_t> file_grey(const std::string& f, int& w, int& h) {
  const imaging::Picture p = imaging::open_picture(f);
  w = p.width, h = p.height;
  std::vector<uint8_t> g(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* q = p.px(x, y);
      const int b = p.bands();
      const int a = (b == 2 || b == 4) ? q[b - 1] : 255;
      auto over = [&](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
      const int v = b >= 3 ? (299 * over(q[0]) + 587 * over(q[1]) + 114 * over(q[2])) / 1000 : over(q[0]);
      g[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = static_cast<uint8_t>(v);
    }
  return g;
}

// A bare zbar scanner as zbarimg sets it up for QR codes: every pixel row
// and column, the symbol's own bytes. The data of every symbol found.
std::vector<std::string> zbar_symbols(std::vector<uint8_t> grey, int w, int h) {
  zbar::zbar_image_scanner_t* s = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
  zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  zbar::zbar_scan_image(s, image);
  std::vector<std::string> out;
  for (const zbar::zbar_symbol_t* y = zbar::zbar_image_first_symbol(image); y; y = zbar::zbar_symbol_next(y))
    out.emplace_back(zbar::zbar_symbol_get_data(y), zbar::zbar_symbol_get_data_length(y));
  zbar::zbar_image_destroy(image);
  zbar::zbar_image_scanner_destroy(s);
  return out;
}

struct Case {
  const char* logo;
  int ecl;
  int version;
  bool styled;
  const char* text;
};

const char* const kUrl = "https://www.example.com/products/item?id=20261231";
const char* const kCard = "BEGIN:VCARD\nVERSION:2.1\nN:Doe;Jane\nTEL;WORK:+49 30 1234567\nEND:VCARD";
const char* const kPlain = "Plain text with a logo";
const char* const kUmlaut = "Umlaut \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC";

// Every logo at every level, plain and styled, the versions spread over 2 to 20.
std::vector<Case> cases() {
  const char* logos[] = {"emblem.png", "photo.png", "paper.png", "stripes.png", "glow.png", "checker.png"};
  const int versions[] = {2, 4, 6, 8, 10, 13, 15, 20};
  const char* texts[] = {kUrl, kPlain, kCard, kUmlaut};
  std::vector<Case> out;
  int k = 0;
  for (const char* logo : logos)
    for (int ecl : {codedoc::ErrorCorrectLevel::L, codedoc::ErrorCorrectLevel::M, codedoc::ErrorCorrectLevel::Q, codedoc::ErrorCorrectLevel::H})
      for (bool styled : {false, true}) {
        out.push_back({logo, ecl, versions[k % 8], styled, texts[k % 4]});
        ++k;
      }
  // Designs near which zxing-cpp reads the written picture and zbar does
  // not (found by a sweep over all levels, versions and texts), each text.
  const Case zbarOnly[] = {{"paper.png", codedoc::ErrorCorrectLevel::H, 15, true, nullptr},
                           {"paper.png", codedoc::ErrorCorrectLevel::Q, 15, true, nullptr},
                           {"photo.png", codedoc::ErrorCorrectLevel::L, 10, true, nullptr},
                           {"photo.png", codedoc::ErrorCorrectLevel::H, 10, true, nullptr},
                           {"photo.png", codedoc::ErrorCorrectLevel::H, 20, false, nullptr},
                           {"photo.png", codedoc::ErrorCorrectLevel::Q, 20, false, nullptr}};
  for (Case c : zbarOnly)
    for (const char* t : texts) {
      c.text = t;
      out.push_back(c);
    }
  return out;
}

class WrittenSize : public seriesrun_test::SeriesTest {
 protected:
  void SetUp() override {
    SeriesTest::SetUp();
    appconf::guiMain() = nullptr;
    set_design_document(nullptr);
  }
  void TearDown() override {
    appconf::ws().overlay.reset();
    SeriesTest::TearDown();
  }

  // The settings of a case at its version, or at the smallest one above
  // that its text fits; the version.
  static int design(const Case& c) {
    return testkit::design_at_fitted_version(codedoc::q(), c.text, c.ecl, c.version, appconf::MASK_OPT_A, c.styled);
  }

  // Both readers read the file as `want`, the one symbol it holds.
  static void reads_at_written_size(const std::string& file, const std::string& want) {
    int w = 0, h = 0;
    const std::vector<uint8_t> grey = file_grey(file, w, h);
    EXPECT_EQ(zbar_symbols(grey, w, h), std::vector<std::string>{want}) << "zbar, " << file;
    EXPECT_EQ(testkit::zxing_qr_symbols(grey, w, h), std::vector<std::string>{want}) << "zxing-cpp, " << file;
  }
};

TEST_F(WrittenSize, NoDesignThatPassesFailsToReadWithZbarOrZxingAtItsWrittenSize) {
  int checked = 0, checkPassed = 0, batchPassed = 0, batchScanFailed = 0, i = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.logo) + " ecl " + std::to_string(c.ecl) + " v" + std::to_string(c.version) +
                 (c.styled ? " styled" : " plain"));
    const int version = design(c);
    SCOPED_TRACE("at version " + std::to_string(version));
    codedoc::CodeDocument& d = codedoc::q();
    const int side = d.get_size_pixels().second;
    appconf::ws().overlay = std::make_shared<logolayer::Overlay>(imaging::share(imaging::open_picture(LOGOS + c.logo)));
    const std::string want = d.get_cleaned_dataSymString(c.text);
    SeriesRun run((dir / "out").string(), false);
    for (int percent = 20; percent <= 70; percent += 10) {
      SCOPED_TRACE("logo " + std::to_string(percent) + " % of the side");
      appconf::qri().set_attr("overlaySizeX", side * percent / 100);
      // The scan check of the design options pane, on a full rendering.
      design(c);
      d.make_q();
      bool passed = true;
      try {
        d.scan_test({.last = true});
      } catch (const codedoc::ScanCheckFailError&) {
        passed = false;
      } catch (const codedoc::ScanCheckRecognitionFailError&) {
        passed = false;
      } catch (const codedoc::ExceptionMultipleCodesFound&) {
        passed = false;
      }
      ++checked;
      if (passed) {
        ++checkPassed;
        const std::string png = (dir / ("check" + std::to_string(i++) + ".png")).string();
        imaging::export_png(png, *d.get_image_view({.last = true}), 300);
        reads_at_written_size(png, want);
      }
      // The batch engine's own call: generated, written, read back.
      const DataSet D{{"filename", "row" + std::to_string(i++)}, {"qrdata", c.text}};
      try {
        run.process_data_set(D, false);
        ++batchPassed;
        reads_at_written_size(run.filename, want);
      } catch (const BatchErrorCorrectionError&) {
        // refused on its margin before anything was read
      } catch (const BatchScanCheckFailError&) {
        ++batchScanFailed;
      } catch (const codedoc::ScanCheckRecognitionFailError&) {
        ++batchScanFailed;
      } catch (const codedoc::ExceptionMultipleCodesFound&) {
        ++batchScanFailed;
      }
    }
    appconf::ws().overlay.reset();
  }
  // The sweep crosses the boundary on both paths.
  EXPECT_GT(checkPassed, checked / 4);
  EXPECT_LT(checkPassed, checked * 3 / 4);
  EXPECT_GT(batchPassed, 0);
  EXPECT_GT(batchScanFailed, 0);
  std::printf("%d designs: %d pass the scan check; %d pass the batch scan-back, %d fail its reads\n", checked,
              checkPassed, batchPassed, batchScanFailed);
}

}  // namespace
