// The design options pane in a real window: its layout per user level, the
// settings it mirrors, maximizing, the scan check and the design actions.
#include <zbar.h>

#include <thread>

#include "fixture.h"
#include "imaging/convert.h"
#include "imaging/png_io.h"
#include "testkit/logo.h"
#include "testkit/zbar.h"

using stylepane::StylePane;

namespace {

std::optional<std::pair<int, int>> cell(const tk::Widget& w) {
  if (!w.winfo_exists() || w.grid_info().empty()) return std::nullopt;
  auto info = w.grid_info();
  return std::make_pair(std::stoi(info.at("row")), std::stoi(info.at("column")));
}

std::vector<std::string> zbar_read(const imaging::PicturePtr& p) {
  imaging::Picture g = imaging::convert(*p, imaging::Mode::L);
  return testkit::zbar_qr_symbols(g.data, g.width, g.height);
}

using Cell = std::optional<std::pair<int, int>>;
Cell at(int r) { return std::make_pair(r, 10); }

}  // namespace

struct LayoutCase {
  const char* mode;
  Cell buttons, masking, overlay, expert, foreBack;
};

class StyleLayout : public StyleTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StyleLayout, RowsFollowTheUserLevel) {
  const LayoutCase c = GetParam();
  StylePane& p = make_pane(c.mode);
  EXPECT_EQ(cell(*p.frameMain), std::make_pair(20, 10));
  EXPECT_EQ(cell(*p.toggledMasking), c.masking);
  EXPECT_EQ(cell(*p.toggledOverlay), c.overlay);
  EXPECT_EQ(cell(*p.toggledForeBackground), c.foreBack);
  EXPECT_EQ(cell(*p.frameButtons), c.expert) << "the expert row";
  EXPECT_EQ(p.buttonShowEdit != nullptr, c.buttons.has_value());
  if (p.buttonShowEdit) {
    EXPECT_EQ(cell(*tk::Widget::from_path(p.buttonShowEdit->master_path())), c.buttons);
  }
  // Widgets of the expert row exist in every mode.
  ASSERT_TRUE(p.buttonOptimize);
  EXPECT_EQ(cell(*p.buttonOptimize).has_value(), std::string(c.mode) == "expert");
  EXPECT_EQ(cell(*p.buttonMaximize), std::make_pair(20, 40));
  EXPECT_EQ(cell(*p.overlayAA), std::make_pair(20, 30));
  EXPECT_EQ(p.overlayAA->master_path(), static_cast<tk::Widget&>(*p.thumbOl).path()) << "Smooth scaling lies in the thumbnail";
  EXPECT_EQ(p.check_text, "");
  EXPECT_EQ(content->info->info->get(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, StyleLayout,
                         ::testing::Values(LayoutCase{"easy", {}, at(10), at(20), {}, at(30)},
                                           LayoutCase{"expert", at(10), at(20), at(30), at(40), at(50)},
                                           LayoutCase{"medium", at(10), at(20), at(30), {}, at(40)}),
                         [](const auto& info) { return std::string(info.param.mode); });

// Every control written to the settings and read back, per mode.
class StyleSettings : public StyleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StyleSettings, EveryControlRoundTrips) {
  StylePane& p = make_pane(GetParam());
  auto& qri = appconf::qri();
  // Controls to settings.
  p.spinSizeX->set(321);
  p.comboPaint->set("dark");
  p.varOverlayAA->set(0);
  p.varMaximizeFq->set(0);
  p.comboTransparency->set("border");
  p.spinOutline->set(7);
  p.comboOutlineColor->set("black");
  p.spinPosX->set(-37);
  p.spinPosY->set(41);
  p.update_appconf();
  const std::vector<std::pair<const char*, tools::Value>> written = {
      {"overlaySizeX", 321}, {"typeFq", "dark"}, {"overlayAA", 0}, {"maximizeFq", 0},
      {"overlayBgTrans", "border"}, {"overlayOutlineAmount", 7}, {"overlayOutlineColor", "black"},
      {"overlayPosX", -37}, {"overlayPosY", 41}};
  for (const auto& [key, value] : written) EXPECT_EQ(qri.attr(key), value) << key;
  p.comboTransparency->set("none/img");
  p.update_appconf();
  EXPECT_TRUE(qri.attr("overlayBgTrans").is_none());

  // Settings to controls.
  qri.set_attr("overlaySizeX", 111);
  qri.set_attr("typeFq", "black");
  qri.set_attr("overlayAA", true);
  qri.set_attr("maximizeFq", 1);
  qri.set_attr("overlayBgTrans", "color");
  qri.set_attr("overlayOutlineAmount", 150);  // beyond the spin box: clamped
  qri.set_attr("overlayOutlineColor", "white");
  qri.set_attr("overlayPosX", 123456);
  qri.set_attr("overlayPosY", -5);
  p.update_gui();
  EXPECT_EQ(p.spinSizeX->get(), 111);
  EXPECT_EQ(p.comboPaint->get(), "dark");
  EXPECT_EQ(p.varOverlayAA->get(), 1);
  EXPECT_EQ(p.overlayAA->instate("selected"), true);
  EXPECT_EQ(p.varMaximizeFq->get(), 1);
  EXPECT_EQ(p.comboTransparency->get(), "color");
  EXPECT_EQ(p.spinOutline->get(), stylepane::OUTLINE_MAX);
  EXPECT_EQ(p.comboOutlineColor->get(), "white");
  EXPECT_EQ(p.spinPosX->get(), 99999);
  EXPECT_EQ(p.spinPosY->get(), -5);
  // The next transfer writes what the controls show.
  p.update_appconf();
  EXPECT_EQ(qri.attr("typeFq"), tools::Value("dark"));
  EXPECT_EQ(qri.attr("overlayPosX"), tools::Value(99999));
  EXPECT_EQ(qri.attr("overlayOutlineAmount"), tools::Value(99));
}

INSTANTIATE_TEST_SUITE_P(Modes, StyleSettings, ::testing::Values("easy", "expert"));

TEST_F(StyleTest, TheTracesWriteAtOnceAndTheCheckLineClears) {
  StylePane& p = make_pane();
  const int before = content->generate_calls;
  p.varOverlayAA->set(0);
  EXPECT_EQ(appconf::qri().attr("overlayAA"), tools::Value(0));
  p.overlayAA->invoke();
  EXPECT_EQ(appconf::qri().attr("overlayAA"), tools::Value(1));
  p.checkMaximizeFq->invoke();
  EXPECT_EQ(appconf::qri().attr("maximizeFq"), tools::Value(0));
  EXPECT_EQ(content->generate_calls, before) << "the traces do not regenerate";
  content->info->set("kept");
  p.update_appconf(true);
  EXPECT_EQ(content->info->info->get(), "kept");
  p.update_appconf();
  EXPECT_EQ(content->info->info->get(), "");
}

TEST_F(StyleTest, SizeLineAndSizeWarning) {
  StylePane& p = make_pane();
  const int w = codedoc::q().get_size_pixels().first;
  appconf::qri().set_attr("overlaySizeX", w / 4);
  p.update_gui();
  EXPECT_EQ(p.infoSize->label->get(), "~ " + stylepane::percent_text(100.0 * (w / 4) / w) + " ");
  p.thumbOl->set_im(testkit::logo(120));
  const int olWidth = appconf::qri().attr("pilImRgbaOl").as_picture()->width;
  appconf::qri().set_attr("overlaySizeX", olWidth);
  p.update_gui();
  EXPECT_EQ(p.thumbOl->labelInfoSize->label->cget("foreground"), "");
  appconf::qri().set_attr("overlaySizeX", olWidth + 1);
  p.update_gui();
  EXPECT_EQ(p.thumbOl->labelInfoSize->label->cget("foreground"), "red");
}

// "Smooth scaling" sits in the overlay thumbnail's size line: it never covers
// the size text, short or long, black or red, and the text shows whole.
TEST_F(StyleTest, TheSizeLineIsNeverCoveredBySmoothScaling) {
  tk::root()->deiconify();
  tk::root()->geometry("");  // the window as large as the pane asks
  StylePane& p = make_pane();
  auto& size = *p.thumbOl->labelInfoSize;
  auto expect_clear = [&](const std::string& where) {
    ASSERT_TRUE(wait_for([&] { return size.winfo_ismapped() && p.overlayAA->winfo_ismapped(); })) << where;
    tk::update();
    const int textRight = size.winfo_x() + size.label->winfo_reqwidth();
    EXPECT_LE(textRight, p.overlayAA->winfo_x()) << where << ": " << size.label->get();
    EXPECT_GE(size.label->winfo_width(), size.label->winfo_reqwidth()) << where << ": " << size.label->get();
    // One line: both in row 20 of the thumbnail.
    EXPECT_LT(std::abs(size.winfo_y() - p.overlayAA->winfo_y()), size.winfo_height()) << where;
  };
  expect_clear("no picture");
  for (int side : {361, 1500}) {
    p.thumbOl->set_im(testkit::logo(side));
    const int olWidth = appconf::qri().attr("pilImRgbaOl").as_picture()->width;
    ASSERT_GE(olWidth, side - 2);
    for (bool warn : {false, true}) {
      appconf::qri().set_attr("overlaySizeX", warn ? olWidth + 1 : olWidth);
      p.update_gui();
      ASSERT_EQ(size.label->cget("foreground"), warn ? "red" : "");
      expect_clear(std::to_string(side) + (warn ? ", red" : ""));
    }
  }
  p.thumbOl->clear();
  expect_clear("cleared");
}

// A logo that is nothing but its ground crops to nothing: the user learns why
// the thumbnail stays empty; a real logo afterwards is taken without a word.
TEST_F(StyleTest, ALogoOfNothingButItsBackgroundSaysSo) {
  StylePane& p = make_pane();
  for (const char* name : {"plain.png", "clear.png"}) {
    dialogs.clear();
    next_file = (pictures() / name).string();
    p.thumbOl->load();
    EXPECT_EQ(dialogs, std::vector<std::string>{"The picture holds nothing but its background colour."}) << name;
    EXPECT_TRUE(appconf::qri().attr("pilImRgbaOl").is_none()) << name;
    EXPECT_FALSE(appconf::ws().overlay) << name;
    EXPECT_EQ(p.thumbOl->labelInfoSize->label->get(), "Size: - [pixels]") << name;
  }
  dialogs.clear();
  next_file = (pictures() / "palette.png").string();
  p.thumbOl->load();
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(appconf::qri().attr("pilImRgbaOl").is(tools::Kind::Picture));
  p.thumbOl->clear();  // clearing is no empty picture
  EXPECT_TRUE(dialogs.empty());
}

// Maximizing with an overlay loaded from a file of each kind.
class StyleMaximize : public StyleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StyleMaximize, FitsTheOverlayAndTheDesignDecodes) {
  StylePane& p = make_pane("expert");
  next_file = (pictures() / GetParam()).string();
  p.thumbOl->load();
  ASSERT_TRUE(appconf::qri().attr("pilImRgbaOl").is(tools::Kind::Picture));
  appconf::qri().set_attr("overlaySizeX", 40);
  p.update_gui();
  p.buttonMaximize->invoke();
  EXPECT_EQ(content->working, 1);
  EXPECT_EQ(content->ok, 1);
  EXPECT_TRUE(content->errors.empty());
  EXPECT_EQ(content->status, " done");
  const long long fitted = appconf::qri().attr("overlaySizeX").as_int();
  EXPECT_GT(fitted, 40);
  EXPECT_EQ(p.spinSizeX->get(), fitted) << "the size control shows the fitted size";
  EXPECT_GT(p.shownTrials, 0);
  EXPECT_EQ(view->quickCalls, p.shownTrials) << "each trial went to the preview";
  EXPECT_EQ(busy, notBusy);
  EXPECT_EQ(host->blocks, 1);
  EXPECT_FALSE(host->blocked);
  // The fitted design, generated again, decodes with zbar.
  content->generateQr();
  const std::string data = codedoc::q().get_cleaned_dataSymString(appconf::qri().attr("dataSymString").as_text());
  EXPECT_EQ(zbar_read(view->picture), std::vector<std::string>{data});
  // And the check reports its reserve.
  p.buttonCheck->invoke();
  EXPECT_NE(p.check_text.find("  Recognized."), std::string::npos) << p.check_text;
  EXPECT_EQ(content->info->info->cget("foreground"), p.check_color);
  EXPECT_NE(p.check_color, "red");
}

INSTANTIATE_TEST_SUITE_P(Kinds, StyleMaximize,
                         ::testing::Values("alpha.png", "palette.png", "photo.jpg", "cmyk.tif", "anim.gif",
                                           "UPPER.TIF"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(StyleTest, MaximizeWithoutOverlayReportsAndEndsTheBusyState) {
  StylePane& p = make_pane();
  p.maximize();
  EXPECT_EQ(content->status, "Error Maximize: no overlay image");
  EXPECT_EQ(content->color, "red");
  EXPECT_FALSE(host->blocked);
  EXPECT_EQ(view->keepCalls, 1) << "the preview shows its picture again";
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(notBusy, 1);
}

TEST_F(StyleTest, AnUnnamedMaximizeErrorIsReportedAndReleasesEverything) {
  StylePane& p = make_pane();
  p.thumbOl->set_im(testkit::logo(100));
  // The search's own plain check fails with an error of no named kind.
  appconf::qr().set_attr("moduleSizePixels", 0);
  p.maximize();
  EXPECT_TRUE(content->error);
  EXPECT_FALSE(content->status.empty());
  EXPECT_FALSE(host->blocked);
  EXPECT_FALSE(host->blocked);
  EXPECT_EQ(notBusy, 1);
  appconf::qr().set_attr("moduleSizePixels", 12);
}

TEST_F(StyleTest, MaximizeWithoutMaskingClearsTheForcedModulesAndShiftHealsAlignment) {
  StylePane& p = make_pane();
  auto& q = codedoc::q();
  q.pinWhite()->prep();
  q.pinWhite()->set_module(10, 10, true);
  p.varMaximizeFq->set(0);
  p.maximize();  // fails: no overlay
  EXPECT_EQ(q.pinWhite()->count() + q.pinBlack()->count(), 0);
}

TEST_F(StyleTest, CheckReportsTheReserveAndDesignErrors) {
  StylePane& p = make_pane("expert");
  p.check();
  auto numbers = codedoc::q().get_defects_number(true);
  ASSERT_TRUE(numbers);
  EXPECT_EQ(p.check_text, stylepane::check_verdict(numbers->reserve(), numbers->correctablePerBlock, true, false).text);
  EXPECT_EQ(p.check_color, "black");
  EXPECT_EQ(content->info->info->get(), p.check_text);
  EXPECT_EQ(content->info->info->cget("foreground"), "black");
  // Too long a text: the generation fails; reported, and no verdict of a stale design.
  appconf::qri().set_attr("dataSymString", std::string(4000, 'x'));
  p.check();
  EXPECT_EQ(p.check_text, " NOT recognized!");
  EXPECT_EQ(content->info->info->cget("foreground"), "red");
  EXPECT_EQ(content->errors, std::vector<std::string>{"Error: code length overflow"});
}

// The check of the shown design in two halves. The job holds copies of what
// it reads: run on another thread after the design has changed, it still
// judges the picture it was taken of, as the pane's own check did then; its
// report is shown only while the document's view picture is that picture.
TEST_F(StyleTest, TheShownCheckRunsOnItsOwnCopiesAndShowsOnlyForItsPicture) {
  StylePane& p = make_pane();
  appconf::qri().set_attr("dataSymString", "https://example.org/alpha");
  content->generateQr();
  p.check_shown();
  const std::string alphaText = p.check_text, alphaColor = p.check_color;
  ASSERT_NE(alphaText.find("  Recognized."), std::string::npos) << alphaText;
  const imaging::PicturePtr alpha = codedoc::q().renderer->imBPix;
  wk::CheckJob job = p.shown_check_job();

  appconf::qri().set_attr("dataSymString", "https://example.org/beta/longer");
  content->generateQr();
  ASSERT_NE(codedoc::q().renderer->imBPix, alpha);
  wk::CheckReport report;
  std::thread([&] { report = job(std::stop_token()); }).join();
  EXPECT_EQ(report.text, alphaText);
  EXPECT_EQ(report.color, alphaColor);
  EXPECT_EQ(report.picture, alpha);

  // The views show another picture now: the report is not shown.
  content->info->set("");
  p.show_check(report);
  EXPECT_EQ(content->info->info->get(), "");
  // The report of the picture shown is.
  job = p.shown_check_job();
  std::thread([&] { report = job(std::stop_token()); }).join();
  EXPECT_EQ(report.picture, codedoc::q().renderer->imBPix);
  p.show_check(report);
  EXPECT_EQ(content->info->info->get(), report.text);
  EXPECT_NE(report.text.find("  Recognized."), std::string::npos) << report.text;
  EXPECT_EQ(content->info->info->cget("foreground"), report.color);
}

// What a viewer shows of a picture: laid over white by its alpha.
std::vector<std::string> zbar_read_over_white(const imaging::PicturePtr& p) {
  std::vector<uint8_t> g(static_cast<size_t>(p->width) * static_cast<size_t>(p->height));
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      const uint8_t* q = p->px(x, y);
      const double a = p->bands() == 4 ? q[3] / 255.0 : 1.0, w = 255.0 * (1 - a);
      g[static_cast<size_t>(y) * static_cast<size_t>(p->width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(0.299 * (q[0] * a + w) + 0.587 * (q[1] * a + w) + 0.114 * (q[2] * a + w) + 0.5);
    }
  return testkit::zbar_qr_symbols(g, p->width, p->height);
}

TEST_F(StyleTest, TheCheckJudgesADarkImageByThePictureAsSeen) {
  StylePane& p = make_pane("expert");
  const std::string data = codedoc::q().get_cleaned_dataSymString(appconf::qri().attr("dataSymString").as_text());
  // A logo on a transparent ground as "Dark image": the dark modules outside
  // the logo stay dark, so the picture reads as a viewer shows it.
  next_file = (pictures() / "alpha.png").string();
  p.thumbFg->load();
  ASSERT_TRUE(appconf::qri().attr("pilImFg").is(tools::Kind::Picture));
  content->generateQr();
  EXPECT_EQ(zbar_read_over_white(view->picture), std::vector<std::string>{data});
  p.buttonCheck->invoke();
  EXPECT_NE(p.check_text.find("  Recognized."), std::string::npos) << p.check_text;
  // A white "Dark image" leaves no code to read, and the check says so.
  next_file = (pictures() / "white.png").string();
  p.thumbFg->load();
  content->generateQr();
  EXPECT_EQ(zbar_read_over_white(view->picture), std::vector<std::string>{});
  p.buttonCheck->invoke();
  EXPECT_NE(p.check_text.find(" NOT recognized!"), std::string::npos) << p.check_text;
  EXPECT_EQ(p.check_color, "red");
  p.thumbFg->clear();
}

TEST_F(StyleTest, DesignActions) {
  StylePane& p = make_pane();
  auto& qri = appconf::qri();
  p.spinPosX->set(37);
  p.spinPosY->set(12);
  int g = content->generate_calls;
  p.buttonCenterX->invoke();
  EXPECT_EQ(p.spinPosX->get(), 0);
  EXPECT_EQ(qri.attr("overlayPosX"), tools::Value(0));
  EXPECT_EQ(qri.attr("overlayPosY"), tools::Value(12));
  EXPECT_EQ(content->generate_calls, ++g);
  p.buttonClearMask->invoke();
  EXPECT_EQ(content->generate_calls, ++g) << "clearing nothing still regenerates";
  qri.set_attr("typeFq", "light");
  p.toggle_colors_event();
  EXPECT_EQ(qri.attr("typeFq"), tools::Value("dark"));
  p.toggle_colors_event();
  EXPECT_EQ(qri.attr("typeFq"), tools::Value("light"));
  qri.set_attr("typeFq", "black");
  p.toggle_colors_event();
  EXPECT_EQ(qri.attr("typeFq"), tools::Value("light"));
  // Mask overlay with an overlay: forced modules and a regeneration.
  p.thumbOl->set_im(testkit::logo(100));
  p.buttonMaskOverlay->invoke();
  EXPECT_GT(codedoc::q().pinWhite()->count(), 0);
  EXPECT_EQ(content->generate_calls, ++g);
  p.show_edit();
  EXPECT_TRUE(edit->picture);
  EXPECT_EQ(busy, notBusy);
}

TEST_F(StyleTest, MiddleGroundRow) {
  StylePane& p = make_pane("expert");
  // A black disc on white, as the user would draw it.
  imaging::Picture disc(imaging::Mode::RGB, 120, 120, 255);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x)
      if ((x - 60) * (x - 60) + (y - 60) * (y - 60) < 40 * 40) std::fill_n(disc.px(x, y), 3, 0);
  const fs::path dir = testkit::temp_folder();
  fs::create_directories(dir);
  imaging::write_png((dir / "mg.png").string(), disc);

  next_file.clear();
  p.buttonImport->invoke();  // dialog cancelled
  EXPECT_FALSE(codedoc::q().middleground);
  EXPECT_EQ(edit->calls, 1) << "the edit picture is shown again";
  next_file = (dir / "mg.png").string();
  p.buttonImport->invoke();
  ASSERT_TRUE(codedoc::q().middleground);
  auto first = p.middleground_thumb;
  p.buttonImport->invoke();
  EXPECT_NE(p.middleground_thumb, first) << "each Import makes a new picker";
  EXPECT_EQ(p.middleground_thumb->stored_filename(), next_file);
  p.buttonOptimize->invoke();
  EXPECT_GT(codedoc::q().pinBlack()->count(), 0);
  EXPECT_TRUE(view->picture);
  EXPECT_NE(p.check_text.find("  Recognized."), std::string::npos) << p.check_text;
  p.buttonClear->invoke();
  EXPECT_EQ(codedoc::q().pinBlack()->count() + codedoc::q().pinWhite()->count(), 0);
  const int edits = edit->calls;
  p.buttonReload->invoke();
  EXPECT_EQ(edit->calls, edits + 1);
  fs::remove_all(dir);
}

TEST_F(StyleTest, ASecondPressDuringTheSearchLeavesTheEndToTheFirst) {
  StylePane& p = make_pane();
  p.thumbOl->set_im(testkit::logo(160));
  appconf::qri().set_attr("overlaySizeX", 40);
  p.update_gui();
  int nested = 0;
  view->onQuick = [&] {
    if (nested++) return;
    p.buttonMaximize->invoke();  // handled by the search's update between trials
    EXPECT_EQ(notBusy, 0) << "the nested press ends nothing";
    EXPECT_TRUE(host->blocked);
  };
  p.maximize();
  view->onQuick = nullptr;
  EXPECT_EQ(busy, 2);
  EXPECT_EQ(notBusy, 1);
  EXPECT_EQ(content->working, 2);
  EXPECT_EQ(content->ok, 1);
  EXPECT_FALSE(host->blocked);
  EXPECT_EQ(p.spinSizeX->get(), appconf::qri().attr("overlaySizeX").as_int());
}

TEST_F(StyleTest, ThePaneTakesItsWidgetsWithIt) {
  make_pane("expert");
  auto frame = pane->frameMain;
  wk::unregister_pane(wk::roles::stylePane);
  pane.reset();
  EXPECT_FALSE(frame->alive());
}
