// Series on the application's own design document: the real encoder,
// renderer and scan check make every code; zbarimg reads the written files.
#include <gtest/gtest.h>

#include <filesystem>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "imaging/open.h"
#include "logolayer/logolayer.h"
#include "series_support.h"
#include "seriesrun/appdocument.h"
#include "seriesrun/columns.h"
#include "seriesrun/seriesrun.h"
#include "testkit/command.h"
#include "testkit/logo.h"

using namespace seriesrun;
using seriesrun_test::process_all;
using seriesrun_test::vcard_text;
using testkit::zbarimg;
namespace fs = std::filesystem;

namespace {

const std::string FIXTURES = std::string(GLY_TEST_DIR) + "/tests/fixtures/";

class RealSeries : public seriesrun_test::SeriesTest {
 protected:
  void SetUp() override {
    SeriesTest::SetUp();
    appconf::guiMain() = nullptr;
    set_design_document(nullptr);
  }

  // As the batch panel drives a run: check, then every row.
  std::vector<std::string> drive(DataSetTable& table, SeriesRun& run) {
    std::vector<std::string> errors;
    table.reset();
    try {
      run.check(table);
    } catch (const BatchRunWarning& w) {
      errors.push_back(tools::exc_info(w));
    }
    for (auto& e : process_all(table, run)) errors.push_back(e);
    return errors;
  }
};

}  // namespace

TEST_F(RealSeries, PlainSheetToPngAndCmykTiff) {
  DataSetTable table(DATA_COLUMNS, FIXTURES + "plain.xls");
  for (bool tif : {false, true}) {
    SCOPED_TRACE(tif ? "tif" : "png");
    fs::path out = dir / (tif ? "tif" : "png");
    SeriesRun run(out.string(), tif);
    EXPECT_EQ(drive(table, run), std::vector<std::string>{});
    const std::string ext = tif ? ".tif" : ".png";
    struct Expect {
      std::string file, text;
    } expect[] = {{"card" + ext, "Hello batch"},
                  {"example.com~shop" + ext, "https://example.com/shop"},
                  {"num" + ext, "42"},
                  {"Umlaut" + ext, "Grüße aus Köln"},
                  {"pipe" + ext, "a|b"},
                  // Passes the run's test in any letter case, the export's exact one appends.
                  {"card.PNG" + ext, "upper case extension"}};
    for (auto& e : expect) {
      fs::path f = out / e.file;
      EXPECT_TRUE(fs::exists(f)) << f;
      if (!tif) {
        EXPECT_EQ(zbarimg(f), e.text) << f;
      }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 6);
    if (tif) {
      std::string info = testkit::command_output("tiffinfo '" + (out / "card.tif").string() + "' 2>/dev/null");
      EXPECT_NE(info.find("separated"), std::string::npos) << info;
      EXPECT_NE(info.find("Resolution: 300, 300"), std::string::npos) << info;
      EXPECT_NE(info.find("LZW"), std::string::npos) << info;
      // The scan unit reads the CMYK file back to the row's text.
      EXPECT_EQ(run.scanResult, "upper case extension");
    }
  }
}

TEST_F(RealSeries, VCardSheet) {
  // vCard texts need a larger symbol than the project's default.
  appconf::qr().set_attr("version", 12);
  appconf::qr().set_attr("ecl", 1);
  DataSetTable table(VCARD_COLUMNS, FIXTURES + "vcard.xls");
  VCardSeriesRun run(dir.string(), false);
  EXPECT_EQ(drive(table, run), std::vector<std::string>{});
  table.reset();
  for (DataSet* D; (D = table.next());) EXPECT_EQ(zbarimg(dir / (D->at("filename") + ".png")), vcard_text(*D) + "\n");
}

// Escapes before non-ASCII characters and wildcards: every row passes the
// run's scan check and its file reads as the code was made.
TEST_F(RealSeries, RowsWithEscapesAndWildcardsWriteFilesThatDecode) {
  DataSetTable table(DATA_COLUMNS, FIXTURES + "escapes.xls");
  SeriesRun run(dir.string(), false);
  EXPECT_EQ(drive(table, run), std::vector<std::string>{});
  const std::pair<const char*, const char*> expect[] = {
      {"euro", "price5"}, {"cjk", "ab"}, {"wild", "x3y1z"}, {"mixed", "3x1"}, {"wideeuro", "\u20AC3\u20AC1"}};
  for (auto& [file, text] : expect) EXPECT_EQ(zbarimg(dir / (std::string(file) + ".png")), text) << file;
}

// Cells holding CR, LF, tab, U+0001 and an "_x0041_" of the text, which the
// .xlsx format writes as "_xHHHH_" escapes (make_xlsx_fixtures.py): each code
// holds the cell's text, byte for byte.
TEST_F(RealSeries, XlsxCellsWithControlCharactersWriteCodesOfTheirText) {
  for (const char* book : {"controls_xlsxwriter.xlsx", "controls_openpyxl.xlsx"}) {
    SCOPED_TRACE(book);
    DataSetTable table(DATA_COLUMNS, FIXTURES + book);
    fs::path out = dir / book;
    SeriesRun run(out.string(), false);
    EXPECT_EQ(drive(table, run), std::vector<std::string>{});
    EXPECT_EQ(zbarimg(out / "controls.png"), "a\rb\x01" "c_x0041_d");
    EXPECT_EQ(zbarimg(out / "lines.png"), "tab\tLF\nCR LF\r\n_x0041_ end");
  }
}

TEST_F(RealSeries, ARowTooLongForTheSymbolFailsAlone) {
  DataSetTable table(DATA_COLUMNS, FIXTURES + "failing.xls");
  SeriesRun run(dir.string(), false);
  table.reset();
  try {
    run.check(table);
    FAIL() << "no error";
  } catch (const codedoc::ExceptionCodeLengthOverflow& e) {
    EXPECT_EQ(e.iBad, 1);
  }
  std::vector<std::string> errors = process_all(table, run);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ExceptionCodeLengthOverflow", 0), 0u) << errors[0];
  EXPECT_EQ(errors[0].substr(errors[0].size() - 7), " Row: 3");
  EXPECT_FALSE(fs::exists(dir / "long.png"));
  EXPECT_EQ(zbarimg(dir / "unreadable.png"), "UNREADABLE code");
  EXPECT_EQ(appconf::qr().attr("maskPattern").as_int(), appconf::MASK_OPT_A);
}

// The logo of the design lies on every file of a batch that follows a size of
// 0 and back and a failed Maximize (whose plain check runs at size 0).
TEST_F(RealSeries, TheLogoIsInEveryFileAfterSizeZeroAndAFailedMaximize) {
  codedoc::CodeDocument& q = codedoc::q();
  ASSERT_EQ(appconf::qr().attr("maskPattern").as_int(), appconf::MASK_OPT_A);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(200));
  auto generate = [&](int size) {
    appconf::qri().set_attr("overlaySizeX", size);
    q.set_params(static_cast<int>(appconf::qr().attr("version").as_int()),
                 static_cast<int>(appconf::qr().attr("ecl").as_int()));
    q.data_set("Hello batch");
    q.make_q();
    q.get_image_view();
  };
  generate(150);
  generate(0);
  generate(150);
  appconf::qri().set_attr("dataSymString", "not the data");
  EXPECT_THROW(q.maximize_overlay(), codedoc::ExceptionMaximizePlainCodeNotWorking);
  ASSERT_EQ(appconf::qri().attr("overlaySizeX").as_int(), 150);

  DataSetTable table(DATA_COLUMNS, FIXTURES + "plain.xls");
  SeriesRun run(dir.string(), false);
  EXPECT_EQ(drive(table, run), std::vector<std::string>{});
  int files = 0;
  for (const auto& f : fs::directory_iterator(dir)) {
    SCOPED_TRACE(f.path().string());
    const imaging::Picture p = imaging::open_picture(f.path().string());
    // testkit::logo's deep blue centre, 150 pixels wide: about 5,000 pixels.
    int blue = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* c = p.px(x, y);
        blue += c[0] == 20 && c[1] == 40 && c[2] == 140;
      }
    EXPECT_GT(blue, 4000);
    EXPECT_FALSE(zbarimg(f.path()).empty());
    ++files;
  }
  EXPECT_EQ(files, 6);
  appconf::ws().overlay.reset();
}
