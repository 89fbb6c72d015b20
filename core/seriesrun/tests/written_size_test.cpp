// Trust cases of the written-size read: over logos of several kinds (made by
// ImageMagick, logos/make_logos.sh), every level, versions 2 to 20, plain and
// styled modules, module sizes of 12, 3 and 2 pixels, and logo sizes swept
// from small to too large, no design that passes the scan check or the batch
// engine's scan-back fails to read at its written size with zbar (every
// pixel line, as zbarimg reads) or with zxing-cpp (its default hints, as the
// other tests read), and the written-size read passes every file that both
// of them read. The sweep reaches designs that fail, so the boundary itself
// is crossed; near it are designs that only one of the two readers reads, so
// neither reader alone would do for the check. Plain designs at every module
// size are set against zbarimg and zxing-cpp as well.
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
#include "readback/readback.h"
#include "testkit/command.h"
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
  int moduleSize = 12;  // the project default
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
  // Small modules, where a module is narrower than a sparse scan's step:
  // every logo at 2 and 3 pixels a module, plain and styled.
  k = 0;
  for (const char* logo : logos)
    for (int ms : {2, 3})
      for (bool styled : {false, true}) {
        out.push_back({logo, k % 4, versions[k % 8], styled, texts[(k + 1) % 4], ms});
        ++k;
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
    appconf::qr().set_attr("moduleSizePixels", c.moduleSize);
    return testkit::design_at_fitted_version(codedoc::q(), c.text, c.ecl, c.version, appconf::MASK_OPT_A, c.styled);
  }

  // Whether the written-size read (the batch engine's) reads the file as `want`.
  static bool written_read(codedoc::CodeDocument& d, const std::string& file, const std::string& want) {
    try {
      return d.scan_pil_full(readback::open_image_file(file)) == want;
    } catch (const codedoc::ScanCheckRecognitionFailError&) {
    } catch (const codedoc::ExceptionMultipleCodesFound&) {
    }
    return false;
  }

  // Whether both readers read the file as `want`, the one symbol it holds.
  static bool both_read(const std::string& file, const std::string& want) {
    int w = 0, h = 0;
    const std::vector<uint8_t> grey = file_grey(file, w, h);
    return zbar_symbols(grey, w, h) == std::vector<std::string>{want} &&
           testkit::zxing_qr_symbols(grey, w, h) == std::vector<std::string>{want};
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
  int checked = 0, checkPassed = 0, batchPassed = 0, batchScanFailed = 0, i = 0, readable = 0, refused = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.logo) + " ecl " + std::to_string(c.ecl) + " v" + std::to_string(c.version) +
                 (c.styled ? " styled" : " plain") + ", " + std::to_string(c.moduleSize) + " px a module");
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
      // The file the design writes, read at its written size by the read
      // itself and by both readers: they agree both ways.
      const std::string png = (dir / ("check" + std::to_string(i++) + ".png")).string();
      imaging::export_png(png, *d.get_image_view({.last = true}), 300);
      const bool bothRead = both_read(png, want);
      const bool readPasses = written_read(d, png, want);
      EXPECT_EQ(readPasses, bothRead) << png << (bothRead ? ": both read it, the read refuses it" : ": the read passes it, a reader fails");
      readable += bothRead;
      if (passed) {
        ++checkPassed;
        reads_at_written_size(png, want);
      } else if (bothRead) {
        ++refused;  // the scan-size read or the reserve refused it
      }
      // The batch engine's own call: generated, written, read back.
      const DataSet D{{"filename", "row" + std::to_string(i++)}, {"qrdata", c.text}};
      bool scanFailed = false;
      try {
        run.process_data_set(D, false);
        ++batchPassed;
        reads_at_written_size(run.filename, want);
      } catch (const BatchErrorCorrectionError&) {
        // refused on its margin before anything was read
      } catch (const BatchScanCheckFailError&) {
        scanFailed = true;
      } catch (const codedoc::ScanCheckRecognitionFailError&) {
        scanFailed = true;
      } catch (const codedoc::ExceptionMultipleCodesFound&) {
        scanFailed = true;
      }
      if (scanFailed) {
        ++batchScanFailed;
        // Its read at the written size refuses only what a reader fails (the
        // scan-back's read at the scan size may refuse more).
        EXPECT_EQ(written_read(d, run.filename, want), both_read(run.filename, want)) << run.filename;
      }
    }
    appconf::ws().overlay.reset();
  }
  // The sweep crosses the boundary on both paths.
  EXPECT_GT(checkPassed, checked / 4);
  EXPECT_LT(checkPassed, checked * 3 / 4);
  EXPECT_GT(batchPassed, 0);
  EXPECT_GT(batchScanFailed, 0);
  EXPECT_GT(readable, 0);
  EXPECT_LT(readable, checked);
  std::printf("%d designs: %d pass the scan check; %d pass the batch scan-back, %d fail its reads; %d read by both "
              "readers at their written size, %d of them refused by the check on its other grounds\n",
              checked, checkPassed, batchPassed, batchScanFailed, readable, refused);
}

// Plain designs (no logo, no style) at versions 2, 4, 10 and 25, at every
// module size from 1 to 16 pixels and at larger ones the content pane offers
// (up to 99, as far as the code stays below the size limit, its largest
// size included), the levels taken in turn. The file written from the full
// rendering is read by zbarimg and by zxing-cpp; the full scan check, the
// written-size read of that file (the batch engine's) and, at small module
// sizes, the batch row itself must agree with them both ways: what both
// readers read passes, and what passes, zbarimg reads.
TEST_F(WrittenSize, PlainDesignsAtEveryModuleSizeAgreeWithZbarimgAndZxing) {
  struct Version {
    int version;
    std::string text;  // fits the version at level H
  };
  const Version versions[] = {{2, "https://x.co/q"},
                              {4, "https://www.example.com/a?b=1"},
                              {10, "https://www.example.com/products/item?id=20261231&ref=plain-design-table&lang=en"},
                              {25, std::string("https://www.example.com/long?") + std::string(360, 'k')}};
  fs::create_directories(dir);
  int cases = 0, readable = 0, k = 0;
  for (const Version& v : versions) {
    const int modules = 4 * v.version + 17;
    std::vector<int> sizes;
    for (int ms = 1; ms <= 16; ++ms) sizes.push_back(ms);
    for (int ms : {20, 24, 32, 40, 48, 64, 80, 99})
      if (modules * ms < 2500) sizes.push_back(ms);
    if (const int largest = 2499 / modules; largest > sizes.back()) sizes.push_back(std::min(largest, 99));
    for (int ms : sizes) {
      const int ecl = k++ % 4;
      SCOPED_TRACE("v" + std::to_string(v.version) + " level " + std::to_string(ecl) + ", " + std::to_string(ms) +
                   " px a module");
      appconf::qr().set_attr("moduleSizePixels", ms);
      codedoc::CodeDocument& d = codedoc::q();
      ASSERT_EQ(testkit::design_at_fitted_version(d, v.text.c_str(), ecl, v.version, appconf::MASK_OPT_A, false),
                v.version);
      d.make_q();
      const std::string want = d.get_cleaned_dataSymString(v.text);
      bool checkPasses = true;
      try {
        d.scan_test({.last = false});
      } catch (const codedoc::ScanCheckFailError&) {
        checkPasses = false;
      } catch (const codedoc::ScanCheckRecognitionFailError&) {
        checkPasses = false;
      }
      const std::string png = (dir / ("plain" + std::to_string(k) + ".png")).string();
      imaging::export_png(png, *d.get_image_view({.last = true}), 300);
      const bool byZbarimg = testkit::zbarimg(png) == want;
      int w = 0, h = 0;
      const std::vector<uint8_t> grey = file_grey(png, w, h);
      const bool byZxing = testkit::zxing_qr_symbols(grey, w, h) == std::vector<std::string>{want};
      bool readPasses = false;
      try {
        readPasses = d.scan_pil_full(readback::open_image_file(png)) == want;
      } catch (const codedoc::ScanCheckRecognitionFailError&) {
      }
      const std::string readers = std::string("zbarimg ") + (byZbarimg ? "reads" : "fails") + ", zxing-cpp " +
                                  (byZxing ? "reads" : "fails");
      ++cases;
      if (byZbarimg && byZxing) {
        ++readable;
        EXPECT_TRUE(checkPasses) << readers << ": the scan check refuses it";
        EXPECT_TRUE(readPasses) << readers << ": the written-size read refuses it";
      }
      if (checkPasses) {
        EXPECT_TRUE(byZbarimg) << readers << ": the scan check passes it";
      }
      if (readPasses) {
        EXPECT_TRUE(byZbarimg && byZxing) << readers << ": the written-size read passes it";
      }
      if (ms <= 8) {
        // The batch row: generated, written, read back.
        SeriesRun run((dir / "out").string(), false);
        const DataSet D{{"filename", "plainrow" + std::to_string(k)}, {"qrdata", v.text}};
        bool rowPasses = true;
        try {
          run.process_data_set(D, false);
        } catch (const std::exception& e) {
          rowPasses = false;
          if (byZbarimg && byZxing) ADD_FAILURE() << readers << ": the batch row fails, " << tools::exc_info(e);
        }
        if (rowPasses) {
          EXPECT_EQ(testkit::zbarimg(run.filename), want);
        }
      }
    }
  }
  // Nearly every clean code reads with both, 2 and 3 pixels a module
  // included; zbar reads no plain code at 1 pixel a module.
  EXPECT_GE(readable, cases * 9 / 10);
  std::printf("%d plain designs, %d read by zbarimg and zxing-cpp\n", cases, readable);
}

}  // namespace
