#include "seriesrun/seriesrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "appconf/appconf.h"
#include "fake_document.h"
#include "series_support.h"
#include "seriesrun/appdocument.h"

using namespace seriesrun;
using seriesrun_test::QrDocument;
namespace fs = std::filesystem;

namespace {

class SeriesRunTest : public seriesrun_test::SeriesTest {
 protected:
  void TearDown() override {
    SeriesTest::TearDown();
    appconf::new_project();
  }
  static void set_mask(int v) { appconf::qr().set_attr("maskPattern", v); }
  static int mask() { return static_cast<int>(appconf::qr().attr("maskPattern").as_int()); }
  std::vector<int> patterns() const {
    std::vector<int> out;
    for (auto& c : doc.calls) out.push_back(c.forcePattern);
    return out;
  }
  std::string out(const std::string& name = "") const { return (dir / name).string(); }

  QrDocument doc;
};

std::vector<DataSet> plain_sets(std::vector<std::string> texts) {
  std::vector<DataSet> out;
  for (size_t i = 0; i < texts.size(); ++i) out.push_back({{"filename", "f" + std::to_string(i)}, {"qrdata", texts[i]}});
  return out;
}

}  // namespace

TEST_F(SeriesRunTest, MaskFallbackSequences) {
  struct Case {
    int setting;
    bool allowFallback;
    std::deque<int> margins;
    std::vector<int> tried;
    std::optional<std::string> error;  // argument of BatchErrorCorrectionError
  } cases[] = {
      {appconf::MASK_SETTING_AUTO, true, {0, 0, 2}, {-1, 9, 10}, std::nullopt},
      {appconf::MASK_SETTING_AUTO, true, {0, 3}, {-1, 9}, std::nullopt},
      {appconf::MASK_SETTING_AUTO, true, {0, 0, -100}, {-1, 9, 10}, "-100"},
      {appconf::MASK_OPT_A, true, {-100, 1}, {9, 10}, std::nullopt},
      {appconf::MASK_OPT_A, true, {0, 0}, {9, 10}, "0"},
      {appconf::MASK_OPT_B, true, {0}, {10}, "0"},
      {3, true, {0}, {3}, "0"},
      {appconf::MASK_SETTING_AUTO, false, {0}, {-1}, "0"},
      {appconf::MASK_OPT_A, true, {1}, {9}, std::nullopt},
  };
  for (auto& c : cases) {
    QrDocument d;
    d.margins = c.margins;
    set_mask(c.setting);
    SeriesRun run(out(), false, d);
    std::optional<std::string> got;
    try {
      run._generate("data", c.allowFallback);
    } catch (const BatchErrorCorrectionError& e) {
      got = e.arg();
      EXPECT_EQ(e.message(), "Readability critical.");
    }
    std::vector<int> tried;
    for (auto& call : d.calls) tried.push_back(call.forcePattern);
    EXPECT_EQ(tried, c.tried) << "setting " << c.setting;
    EXPECT_EQ(got, c.error) << "setting " << c.setting;
    EXPECT_EQ(mask(), c.setting);
  }
}

TEST_F(SeriesRunTest, MaskSettingRestoredWhenATrialRaises) {
  for (int setting : {appconf::MASK_SETTING_AUTO, appconf::MASK_OPT_A}) {
    QrDocument d;
    d.margins = {0, QrDocument::kThrow};
    set_mask(setting);
    SeriesRun run(out(), false, d);
    EXPECT_THROW(run._generate("data", true), tools::MyException);
    EXPECT_EQ(mask(), setting);
  }
}

TEST_F(SeriesRunTest, LongestIndex) {
  struct Case {
    std::vector<std::string> texts;
    int index;
  } cases[] = {
      {{"aaaaa", "bbbbbbbbb", "ccccccccc", "dd"}, 1},
      {{}, -1},
      {{""}, 0},
      // Measured in characters: four umlauts (8 bytes) are shorter than five letters.
      {{"äääää", "abcde", "üüüü"}, 0},
      {{"üüüü", "abcde"}, 1},
  };
  for (auto& c : cases) {
    DataSetList sets(plain_sets(c.texts));
    DataSource src;
    auto [i, text] = src.longest_index(sets);
    EXPECT_EQ(i, c.index);
    EXPECT_EQ(text, c.index < 0 ? "" : c.texts[static_cast<size_t>(c.index)]);
    EXPECT_EQ(src.data, c.texts.empty() ? "" : c.texts.back());
  }
}

TEST_F(SeriesRunTest, CheckOfALongestDataSetThatFails) {
  doc.capacity = 5;
  SeriesRun run(out(), false, doc);
  DataSetList sets(plain_sets({"abc", "too long", "xy"}));
  try {
    run.check(sets);
    FAIL() << "no error";
  } catch (const seriesrun_test::ExceptionCodeLengthOverflow& e) {
    EXPECT_EQ(e.iBad, 1);
    EXPECT_EQ(e.dataBad, "too long");
  }
  EXPECT_FALSE(fs::exists(out("f1.png")));
}

TEST_F(SeriesRunTest, CheckWarnsWhenOnlyTheFallbackSucceeds) {
  // The user's setting optA! falls short, optB holds.
  doc.marginFor = [](const std::string&, int pattern) { return pattern == appconf::MASK_OPT_B ? 3 : 0; };
  auto expectWarning = [&](SeriesRun& run) {
    DataSetList sets(plain_sets({"abc"}));
    try {
      run.check(sets);
      FAIL() << "no warning";
    } catch (const BatchRetryWarning& e) {
      EXPECT_EQ(e.message(), "Close to error correction limit, generation may fail or be slow.");
      EXPECT_FALSE(e.iBad.has_value());
    }
    EXPECT_EQ(mask(), appconf::MASK_OPT_A);
  };
  SeriesRun plain(out(), false, doc);
  expectWarning(plain);
  // A vCard run asked to generate without the fallback makes its trials all
  // the same, so that it is warned as well.
  VCardSeriesRun vcard(out(), false, doc);
  doc.calls.clear();
  expectWarning(vcard);
  EXPECT_EQ(patterns(), (std::vector<int>{9, 10, 9, 10, 9, 9}));

  doc.marginFor = nullptr;
  doc.margins = {4};
  DataSetList sets(plain_sets({"abc"}));
  EXPECT_NO_THROW(plain.check(sets));
}

TEST_F(SeriesRunTest, VCardTrialsAppendALineFeed) {
  VCardSeriesRun run(out(), false, doc);
  run._generate("BEGIN:VCARD", true);
  ASSERT_EQ(doc.calls.size(), 2u);
  EXPECT_EQ(doc.calls[0].data, "BEGIN:VCARD");
  EXPECT_EQ(doc.calls[1].data, "BEGIN:VCARD\n");

  // The second trial decides: below the limit there, the error has no argument.
  doc.calls.clear();
  doc.marginFor = [](const std::string& d, int) { return d.back() == '\n' ? 0 : 5; };
  try {
    run._generate("BEGIN:VCARD", true);
    FAIL() << "no error";
  } catch (const BatchErrorCorrectionError& e) {
    EXPECT_FALSE(e.arg().has_value());
  }
  EXPECT_EQ(doc.calls.size(), 3u);  // 5, then 0 under optA! and 0 under optB

  // A first trial below the limit is passed over.
  doc.calls.clear();
  doc.marginFor = [](const std::string& d, int) { return d.back() == '\n' ? 5 : 0; };
  EXPECT_NO_THROW(run._generate("BEGIN:VCARD", true));

  // An overflow leaves at once, as a new error without the encoder's text.
  doc.calls.clear();
  doc.marginFor = nullptr;
  doc.capacity = 3;
  try {
    run._generate("BEGIN:VCARD", true);
    FAIL() << "no error";
  } catch (const seriesrun_test::ExceptionCodeLengthOverflow& e) {
    EXPECT_EQ(e.message(), "");
  }
  EXPECT_EQ(doc.calls.size(), 1u);
}

TEST_F(SeriesRunTest, VCardDataText) {
  VCardSource src;
  DataSet D{{"filename", "x"}, {"firstName", " Ann "}, {"note", "a#b"}};
  std::string text = src.get_data(D);
  EXPECT_EQ(src.data, text);
  EXPECT_EQ(text.rfind("BEGIN:VCARD", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 9), "END:VCARD");  // stripped
  EXPECT_NE(text.find(";Ann;"), std::string::npos) << text;
  EXPECT_NE(text.find("NOTE:a#b"), std::string::npos) << text;
  // The escape symbol inside the vCard text stands for itself: doubled.
  appconf::prj().set_attr("escapeSymbol", "#");
  text = src.get_data(D);
  EXPECT_NE(text.find("NOTE:a##b"), std::string::npos) << text;
}

TEST_F(SeriesRunTest, OutputNamesAndFolders) {
  SeriesRun run(out("a/b"), false, doc);
  EXPECT_TRUE(fs::is_directory(dir / "a/b"));  // created with its parents
  struct Case {
    std::string name;
    std::string written;
  } cases[] = {{"card", "card.png"}, {"card.png", "card.png"}, {"card.PNG", "card.PNG.png"}};
  for (auto& c : cases) {
    run.process_data_set({{"filename", c.name}, {"qrdata", "hello"}});
    EXPECT_EQ(run.filename, out("a/b/" + c.written));
    EXPECT_TRUE(fs::exists(run.filename));
    EXPECT_EQ(run.scanResult, "hello");
  }
  SeriesRun tif(out("t"), true, doc);
  tif.process_data_set({{"filename", "card.png"}, {"qrdata", "hello"}});
  EXPECT_EQ(tif.filename, out("t/card.png.tif"));

  // An empty folder text creates nothing and writes into the current folder.
  fs::create_directories(dir / "cwd");
  auto old = fs::current_path();
  fs::current_path(dir / "cwd");
  SeriesRun here("", false, doc);
  here.process_data_set({{"filename", "x"}, {"qrdata", "hi"}});
  fs::current_path(old);
  EXPECT_EQ(here.filename, "x.png");
  EXPECT_TRUE(fs::exists(dir / "cwd/x.png"));
  ensure_folder("");

  // A folder name that is a file fails when written into, not before.
  std::ofstream(out("file")) << "x";
  EXPECT_NO_THROW(ensure_folder(out("file")));
}

TEST_F(SeriesRunTest, NamesThatWouldLeaveTheFolderAreRefused) {
  SeriesRun run(out("o"), false, doc);
  for (std::string bad : {std::string("../up"), std::string("/etc/x"), std::string("a\0b", 3)}) {
    try {
      run.process_data_set({{"filename", bad}, {"qrdata", "hello"}});
      FAIL() << bad;
    } catch (const BadFilenameError& e) {
      EXPECT_EQ(e.message(), "Filename contains forbidden character(s): " + bad);
    }
  }
  EXPECT_TRUE(doc.calls.empty());
  EXPECT_TRUE(fs::is_empty(dir / "o"));
  EXPECT_FALSE(fs::exists(dir / "up.png"));
}

TEST_F(SeriesRunTest, ScanCheck) {
  SeriesRun run(out(), false, doc);
  // White space at the ends of the decoded text does not count.
  doc.drawnText = [](const std::string& d) { return "  " + d + "\n"; };
  EXPECT_NO_THROW(run.process_data_set({{"filename", "ws"}, {"qrdata", "Text"}}));
  // Letter case does; the written file stays.
  doc.drawnText = [](const std::string&) { return std::string("text"); };
  try {
    run.process_data_set({{"filename", "case"}, {"qrdata", "Text"}});
    FAIL() << "no error";
  } catch (const BatchScanCheckFailError& e) {
    EXPECT_EQ(e.arg(), "Scan result does not match expected data.");
    EXPECT_EQ(e.message(), "Code not readable.");
  }
  EXPECT_EQ(run.scanResult, "text");
  EXPECT_TRUE(fs::exists(out("case.png")));
  // A picture without a code fails with the scan's own error.
  doc.drawnText = nullptr;
  doc.blankPicture = true;
  EXPECT_THROW(run.process_data_set({{"filename", "blank"}, {"qrdata", "Text"}}),
               seriesrun_test::ScanCheckRecognitionFailError);
  // Escapes are compared in their decoded form.
  doc.blankPicture = false;
  EXPECT_NO_THROW(run.process_data_set({{"filename", "pipe"}, {"qrdata", "a||b"}}));
  EXPECT_EQ(run.scanResult, "a|b");
  // White space that the cleaning brings to the end (before the terminator)
  // is left out of the comparison like the scan result's own.
  EXPECT_NO_THROW(run.process_data_set({{"filename", "term"}, {"qrdata", "abc |Thidden"}}));
  EXPECT_EQ(run.clean_record(" abc |Thidden"), "abc");
}

TEST_F(SeriesRunTest, TheWrittenFileMustAlsoReadAtItsOwnSize) {
  SeriesRun run(out(), false, doc);
  // Another text at the written size fails the data set, though the scan
  // size read it right; the file stays.
  doc.fullScan = [](const imaging::PicturePtr&) { return std::string("other"); };
  EXPECT_THROW(run.process_data_set({{"filename", "differs"}, {"qrdata", "Text"}}), BatchScanCheckFailError);
  EXPECT_EQ(run.scanResult, "Text");
  EXPECT_TRUE(fs::exists(out("differs.png")));
  // Nothing read at the written size: the scan's own error.
  doc.fullScan = [](const imaging::PicturePtr&) -> std::string {
    throw seriesrun_test::ScanCheckRecognitionFailError("QR Code NOT recognized.");
  };
  EXPECT_THROW(run.process_data_set({{"filename", "unread"}, {"qrdata", "Text"}}),
               seriesrun_test::ScanCheckRecognitionFailError);
  // The read gets the very picture opened from the written file.
  imaging::PicturePtr seen;
  doc.fullScan = [&](const imaging::PicturePtr& p) {
    seen = p;
    return seriesrun_test::zbar_decode(*p);
  };
  EXPECT_NO_THROW(run.process_data_set({{"filename", "fine"}, {"qrdata", "Text"}}));
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, *seriesrun_test::open_picture(out("fine.png")));
}

TEST_F(SeriesRunTest, ADuplicateNameReplacesTheEarlierFile) {
  SeriesRun run(out(), false, doc);
  run.process_data_set({{"filename", "same"}, {"qrdata", "first"}});
  EXPECT_EQ(run.replaced, 0);
  run.process_data_set({{"filename", "same"}, {"qrdata", "second"}});
  EXPECT_EQ(seriesrun_test::zbar_decode(*seriesrun_test::open_picture(out("same.png"))), "second");
  EXPECT_EQ(run.replaced, 1);
}

// The run counts the files it wrote that a later data set's file replaced;
// a file that was there before the run, or a name the file system keeps
// apart (letter case here), is no such replacement.
TEST_F(SeriesRunTest, ReplacedFilesOfEarlierDataSetsAreCounted) {
  struct Case {
    std::vector<const char*> names;
    bool oldFile;  // old.png is there before the run
    int replaced;
    size_t files;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, false, 0, 3},
      {{"a", "b", "a", "c", "b", "a"}, false, 3, 3},
      {{"a", "a.png", "a"}, false, 2, 1},
      {{"old", "new"}, true, 0, 2},
      {{"Card", "card"}, false, 0, 2},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    const fs::path folder = dir / ("case" + std::to_string(k++));
    fs::create_directories(folder);
    if (c.oldFile) std::ofstream(folder / "old.png") << "an earlier run's file";
    SeriesRun run(folder.string(), false, doc);
    int row = 0;
    for (const char* name : c.names) run.process_data_set({{"filename", name}, {"qrdata", "row " + std::to_string(row++)}});
    EXPECT_EQ(run.replaced, c.replaced);
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())), c.files);
  }
}

// A write that fails part-way (here at the file size limit) leaves the file
// already there as it was, and no temporary beside it.
TEST_F(SeriesRunTest, AFailedWriteLeavesTheFileAlreadyThere) {
  for (bool tif : {false, true}) {
    SCOPED_TRACE(tif ? "tif" : "png");
    const fs::path folder = dir / (tif ? "tif" : "png");
    SeriesRun run(folder.string(), tif, doc);
    const fs::path file = folder / (tif ? "keep.tif" : "keep.png");
    std::ofstream(file) << "earlier";
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
      run.process_data_set({{"filename", "keep"}, {"qrdata", "hello"}});
    } catch (const std::exception&) {
      failed = true;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
    EXPECT_TRUE(failed);
    std::string content;
    std::getline(std::ifstream(file), content);
    EXPECT_EQ(content, "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

TEST_F(SeriesRunTest, CodeMaker) {
  CodeMaker gen(doc);
  EXPECT_THROW(gen.export_rgb(out("early")), tools::MyException);  // nothing generated yet
  appconf::qr().set_attr("version", 7);
  appconf::qr().set_attr("ecl", 3);
  set_mask(4);
  doc.margins = {2};
  EXPECT_EQ(gen.generate("Grüße"), 2);
  EXPECT_EQ(doc.version, 7);
  EXPECT_EQ(doc.ecl, 3);
  EXPECT_EQ(doc.calls.back().forcePattern, 4);
  EXPECT_EQ(doc.data, "Grüße");
  EXPECT_EQ(gen.prepare_generate("Köln"), "Köln");
  ASSERT_TRUE(gen.im);

  struct Margin {
    long long correctable, maxDefects;
    std::optional<bool> damaged;
    int margin;
  } margins[] = {{4, 4, std::nullopt, 0}, {4, 1, false, 3}, {4, 1, true, -100}, {2, 5, std::nullopt, -3}};
  for (auto& m : margins) {
    DefectNumbers d;
    d.correctablePerBlock = m.correctable;
    d.maxBlockDefects = m.maxDefects;
    d.alignmentDamaged = m.damaged;
    EXPECT_EQ(scan_margin(d), m.margin);
  }

  fs::create_directories(dir);
  EXPECT_EQ(gen.export_file(out("c")), out("c.png"));
  EXPECT_EQ(gen.export_file(out("c"), true), out("c.tif"));
  EXPECT_EQ(gen.export_cmyk(out("c.TIF")), out("c.TIF.tif"));
  EXPECT_EQ(gen.export_rgb(out("c.PNG")), out("c.PNG.png"));
  for (auto* f : {"c.png", "c.tif", "c.TIF.tif", "c.PNG.png"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_THROW(gen.export_rgb(out(std::string("a\0b", 3))), tools::IOError);
  EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST_F(SeriesRunTest, RunsUseTheRegisteredDocument) {
  set_design_document(&doc);
  VCardSeriesRun run(out(), false);
  EXPECT_EQ(run.qrI, &doc);
  EXPECT_EQ(run.gen.qrI, &doc);
  EXPECT_EQ(DataSource().clean_record(" a||b "), "a|b");
  // Without one: the application's design document.
  set_design_document(nullptr);
  SeriesRun app(out(), false);
  auto* adapter = dynamic_cast<ApplicationDocument*>(app.qrI);
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(&adapter->doc, &codedoc::q());
}
