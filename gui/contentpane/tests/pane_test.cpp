// The content pane in a window, with recording stand-ins of the host and the
// other panes: layout by mode, the transfer of every control both ways, the
// derived displays, overlay rescaling, the status line and generation.
#include <gtest/gtest.h>

#include <cstdio>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "contentpane/contentpane.h"
#include "imaging/convert.h"
#include "testkit/zbar.h"
#include "tk/testing.h"
#include "tools/text.h"
#include "widgetkit/fake_panes.h"

namespace {

namespace cp = contentpane;
namespace wk = widgetkit;

// Shared fixture: SetUp builds a new project and one content pane against the fakes, each test
// drives that pane directly, and TearDown undoes the process-wide state. The background worker is
// a fake whose worker1 and worker2 counters stand for started work, so a test that wants a real
// generation calls generateQr itself.
class PaneTest : public tk::testing::GuiTest {
 protected:
  // The work is done here and not in a constructor because mode() is virtual: during construction
  // of the base class the override in ExpertPaneTest would not be reached yet.
  void SetUp() override {
    GuiTest::SetUp();
    tk::root()->geometry("");
    appconf::appFolder() = std::string(GLY_SOURCE_DIR) + "/resources";
    // The mode has to be in place before make_content_pane below, since the pane lays out its rows
    // by it.
    appconf::mode() = mode();
    appconf::new_project();
    wk::State& s = wk::state();
    wk::initialize(s, tk::root());
    wk::init_styles();
    // The state gets only the address of the host member, so TearDown has to clear guiMain before
    // the fixture object dies.
    s.guiMain.set(&host);
    wk::register_pane<wk::IBackgroundThread>(wk::roles::backgroundThread, worker);
    wk::register_pane<wk::IViewPane>(wk::roles::viewPane, view);
    wk::register_pane<wk::IViewPane>(wk::roles::editArea, edit);
    wk::set_pFrame(nullptr);
    pane = cp::make_content_pane(nullptr);
  }
  // Empties the role slots first and then drops the fixture's own pane pointer. The stylePane and
  // recordSheet slots are filled only by single tests, but they are reset here for each one, so
  // that no fake leaks into the next test.
  void TearDown() override {
    wk::State& s = wk::state();
    for (auto* g : {&s.contentPane, &s.viewPane, &s.editArea, &s.stylePane, &s.recordSheet, &s.backgroundThread})
      g->reset();
    pane.reset();
    s.guiMain.reset();
    wk::set_pFrame(nullptr);
    // appconf::mode() hands out a reference to shared state, so "expert" would otherwise stay set
    // after an ExpertPaneTest.
    appconf::mode() = "easy";
    GuiTest::TearDown();
  }
  // Picks the layout for the whole fixture; ExpertPaneTest differs from PaneTest in this answer
  // alone.
  virtual std::string mode() const { return "easy"; }

  static tools::Value qr(const char* k) { return appconf::qr().attr(k); }
  static tools::Value qri(const char* k) { return appconf::qri().attr(k); }
  // The configured colour as text. It is empty while the label has no colour of its own, which is
  // why some checks below expect "" and others "black".
  static std::string fg(const std::shared_ptr<wk::Label>& l) { return l->cget("foreground"); }
  // Setting the entry changes only the widget. The update_appconf call is what carries the text
  // into dataSymString and refreshes the displays derived from it.
  void type_content(const std::string& text) {
    pane->entryQrData()->set(text);
    pane->update_appconf(true);
  }

  // Members are destroyed in reverse order, so the host, declared first, outlives the fakes and
  // the pane.
  wk::fakes::GuiMain host;
  std::shared_ptr<wk::fakes::BackgroundThread> worker = std::make_shared<wk::fakes::BackgroundThread>();
  std::shared_ptr<wk::fakes::ViewPane> view = std::make_shared<wk::fakes::ViewPane>();
  std::shared_ptr<wk::fakes::ViewPane> edit = std::make_shared<wk::fakes::ViewPane>();
  std::shared_ptr<cp::ContentPane> pane;
};

class ExpertPaneTest : public PaneTest {
  std::string mode() const override { return "expert"; }
};

TEST_F(PaneTest, EasyModeHidesTheExpertWidgetsAndNamesItsSections) {
  tk::update();
  EXPECT_EQ(pane->toggledFrameParameters->labelTitle->get(), "QR-Parameters");
  EXPECT_EQ(pane->toggledFrameGenerate->labelTitle->get(), "Generate & check");
  EXPECT_EQ(pane->toggledFrameParameters->toggle_button, nullptr);
  EXPECT_NE(pane->toggledFrameStyle->toggle_button, nullptr);
  // In easy mode the expert widgets still exist but have no grid cell, so an empty grid_info is
  // the sign of being hidden. The casts give the braced list a single element type, which the loop
  // needs.
  for (tk::Widget* w : {static_cast<tk::Widget*>(pane->labelSpinboxAntiAlias.get()), static_cast<tk::Widget*>(pane->labelSpinboxHideBytes.get()),
                        static_cast<tk::Widget*>(pane->labelComboDrawMg.get()), static_cast<tk::Widget*>(pane->labelSpinboxCenterShrinkFactor.get()),
                        static_cast<tk::Widget*>(pane->labelSpinboxThresholdBias.get())}) {
    EXPECT_TRUE(w->alive());
    EXPECT_TRUE(w->grid_info().empty()) << w->path();
  }
  // The generate button covers the grab holder: same cell, made later.
  EXPECT_EQ(pane->buttonDummy->grid_info()["row"], pane->buttonGenerate->grid_info()["row"]);
  EXPECT_EQ(pane->buttonDummy->grid_info()["column"], pane->buttonGenerate->grid_info()["column"]);
  EXPECT_EQ(pane->buttonGenerate->cget("text"), "  Generate QR  ");
  // The placeholder is still there because neither initial_update nor update_gui has run in this
  // test.
  EXPECT_EQ(pane->labelCharsLeft->get(), "(x/x)");
}

TEST_F(ExpertPaneTest, ExpertModeShowsTheExpertRows) {
  // Grid options come back as text, so rows are compared as strings.
  EXPECT_EQ(pane->labelSpinboxAntiAlias->grid_info()["row"], "40");
  const std::pair<tk::Widget*, const char*> rows[] = {{pane->labelSpinboxHideBytes.get(), "40"},
                                                      {pane->labelComboDrawMg.get(), "50"},
                                                      {pane->labelSpinboxCenterShrinkFactor.get(), "60"},
                                                      {pane->labelSpinboxThresholdBias.get(), "70"}};
  for (auto& [w, row] : rows) EXPECT_EQ(w->grid_info()["row"], row);
  EXPECT_EQ(pane->valuesQrVersion.size(), 40u);
}

// Every control: a shown value, the setting it stores, and what the box
// shows when update_gui puts the setting back.
TEST_F(ExpertPaneTest, EveryControlTransfersBothWays) {
  pane->initial_update();
  // One row of the table: set_widget acts as the user, stored is the value expected in group and
  // key, and shown reads the widget again to compare with shown_after.
  struct Case {
    std::string name;
    std::function<void()> set_widget;
    const char* group;
    const char* key;
    tools::Value stored;
    std::function<std::string()> shown;
    std::string shown_after;
  };
  // These helpers return closures that hold the widget's shared pointer by value, so they stay
  // valid after the helper call has returned.
  auto combo = [](std::shared_ptr<wk::LabelCombo> c, std::string t) { return [c, t] { c->set(t); }; };
  auto spin = [](std::shared_ptr<wk::LabelSpinbox> s, long long v) { return [s, v] { s->set(v); }; };
  auto text_of = [](std::shared_ptr<wk::LabelCombo> c) { return [c] { return c->get(); }; };
  auto spin_text = [](std::shared_ptr<wk::LabelSpinbox> s) { return [s] { return std::to_string(s->get()); }; };
  auto p = pane;
  // The rows run in order on one pane, and some depend on the row before: "5", "3001" and "abc"
  // are refused, so the 250 stored by "dpi 250" must survive them. The rows for 10 and 3000 show
  // that both ends of the range are accepted. A trailing "!" is a mark on the list entry and not
  // part of the number, so "5!" stores 5 and is shown as "5!" again. Mask names map to numbers
  // outside 0 to 7: auto to -1, optA! to 9, optB to 10.
  const Case cases[] = {
      {"version", combo(p->labelComboQrVersion, "5!"), "qr", "version", 5, text_of(p->labelComboQrVersion), "5!"},
      {"version 7", combo(p->labelComboQrVersion, "7"), "qr", "version", 7, text_of(p->labelComboQrVersion), "7"},
      {"level", combo(p->labelComboQrEcl, "Q (25%)"), "qr", "ecl", 3, text_of(p->labelComboQrEcl), "Q (25%)"},
      {"level L", combo(p->labelComboQrEcl, "L (7%)"), "qr", "ecl", 1, text_of(p->labelComboQrEcl), "L (7%)"},
      {"module size", combo(p->labelComboModuleSize, "7"), "qr", "moduleSizePixels", 7, text_of(p->labelComboModuleSize), "7"},
      {"mask auto", combo(p->labelComboMaskPattern, "auto"), "qr", "maskPattern", -1, text_of(p->labelComboMaskPattern), "auto"},
      {"mask optA!", combo(p->labelComboMaskPattern, "optA!"), "qr", "maskPattern", 9, text_of(p->labelComboMaskPattern), "optA!"},
      {"mask optB", combo(p->labelComboMaskPattern, "optB"), "qr", "maskPattern", 10, text_of(p->labelComboMaskPattern), "optB"},
      {"mask 3", combo(p->labelComboMaskPattern, "3"), "qr", "maskPattern", 3, text_of(p->labelComboMaskPattern), "3"},
      {"dpi 300!", combo(p->labelComboDpi, "300!"), "qr", "dpi", 300, text_of(p->labelComboDpi), "300!"},
      {"dpi 250", combo(p->labelComboDpi, "250"), "qr", "dpi", 250, text_of(p->labelComboDpi), "250"},
      {"dpi 5 ignored", combo(p->labelComboDpi, "5"), "qr", "dpi", 250, text_of(p->labelComboDpi), "250"},
      {"dpi 3001 ignored", combo(p->labelComboDpi, "3001"), "qr", "dpi", 250, text_of(p->labelComboDpi), "250"},
      {"dpi letters ignored", combo(p->labelComboDpi, "abc"), "qr", "dpi", 250, text_of(p->labelComboDpi), "250"},
      {"dpi 10", combo(p->labelComboDpi, "10"), "qr", "dpi", 10, text_of(p->labelComboDpi), "10"},
      {"dpi 3000", combo(p->labelComboDpi, "3000"), "qr", "dpi", 3000, text_of(p->labelComboDpi), "3000"},
      {"shrink", spin(p->labelSpinboxShrinkMod, 4), "qri", "shrinkMod", 4, spin_text(p->labelSpinboxShrinkMod), "4"},
      {"round single", spin(p->labelSpinboxBevelMod, 5), "qri", "bevelMod", 5, spin_text(p->labelSpinboxBevelMod), "5"},
      {"round together", spin(p->labelSpinboxBevelAll, -3), "qri", "bevelAll", -3, spin_text(p->labelSpinboxBevelAll), "-3"},
      {"filter 0", spin(p->labelSpinboxRoundAllFSize, 0), "qri", "roundAllFSize", 3, spin_text(p->labelSpinboxRoundAllFSize), "0"},
      {"filter 9", spin(p->labelSpinboxRoundAllFSize, 9), "qri", "roundAllFSize", 21, spin_text(p->labelSpinboxRoundAllFSize), "9"},
      {"anti alias", spin(p->labelSpinboxAntiAlias, 2), "qri", "antiAlias", 2, spin_text(p->labelSpinboxAntiAlias), "2"},
      {"hide bytes", spin(p->labelSpinboxHideBytes, 12), "qri", "hideBytes", 12, spin_text(p->labelSpinboxHideBytes), "12"},
      {"draw mg 100%", combo(p->labelComboDrawMg, "100%"), "qri", "drawMg", 1, text_of(p->labelComboDrawMg), "100%"},
      {"draw mg 50%", combo(p->labelComboDrawMg, "50%"), "qri", "drawMg", 2, text_of(p->labelComboDrawMg), "50%"},
      {"centre shrink", spin(p->labelSpinboxCenterShrinkFactor, 11), "qri", "centerShrinkFactor", 11,
       spin_text(p->labelSpinboxCenterShrinkFactor), "11"},
      {"threshold bias", spin(p->labelSpinboxThresholdBias, -7), "qri", "moduleThresholdBiasPercent", -7,
       spin_text(p->labelSpinboxThresholdBias), "-7"},
  };
  // No update_gui is called here, so update_appconf(true) has to rewrite the box itself; that is
  // how a refused "abc" turns back into "250" before shown is read.
  for (const Case& c : cases) {
    c.set_widget();
    pane->update_appconf(true);
    // The group is a C string, so it is wrapped in std::string to compare the text and not the
    // pointers.
    auto& group = std::string(c.group) == "qr" ? appconf::qr() : appconf::qri();
    EXPECT_EQ(group.attr(c.key), c.stored) << c.name;
    EXPECT_EQ(c.shown(), c.shown_after) << c.name;
  }
  // Setting to widget for the filter: 5 shows 1, 4 shows 0.
  appconf::qri().set_attr("roundAllFSize", 5);
  pane->update_gui();
  EXPECT_EQ(pane->labelSpinboxRoundAllFSize->get(), 1);
  // The spinbox value n is stored as 2n + 3, so 0 gives 3 and 9 gives 21. Going back, (5 - 3) / 2
  // is 1. An even 4 cannot come from the spinbox, and its half step is dropped to give 0.
  appconf::qri().set_attr("roundAllFSize", 4);
  pane->update_gui();
  EXPECT_EQ(pane->labelSpinboxRoundAllFSize->get(), 0);
}

TEST_F(PaneTest, ContentTextIsStoredOnceAndGreysThePreviewOut) {
  pane->initial_update();
  view->picture = imaging::share(imaging::Picture(imaging::Mode::RGB, 2, 2));
  // Taken after initial_update, so that grey-outs during start-up do not count; the later checks
  // are relative to this number.
  const int before = view->gray_outs;
  // "|n" is how the one-line entry writes a line break; the setting holds the real newline, and
  // get_data returns that form too.
  type_content("first|nsecond");
  EXPECT_EQ(qri("dataSymString").as_text(), "first\nsecond");
  EXPECT_EQ(view->gray_outs, before + 1);
  pane->update_appconf(true);  // nothing changed: no second grey-out
  EXPECT_EQ(view->gray_outs, before + 1);
  EXPECT_EQ(pane->get_data(), "first\nsecond");
  // A text set elsewhere reaches the entry escaped.
  appconf::qri().set_attr("dataSymString", "a\nb");
  pane->update_gui();
  EXPECT_EQ(pane->entryQrData()->get(), "a|nb");
  // A text that ends in "|" is shown as it is and reads back unchanged.
  appconf::qri().set_attr("dataSymString", "a||");
  pane->update_gui();
  EXPECT_EQ(pane->entryQrData()->get(), "a||");
  EXPECT_EQ(pane->get_data(), "a||");
  // A fresh baseline: reading "a||" back must not count as a change. If the text were altered on
  // its way through the entry, the preview would go grey without any edit by the user.
  const int grays = view->gray_outs;
  pane->update_appconf(true);
  EXPECT_EQ(qri("dataSymString").as_text(), "a||");
  EXPECT_EQ(view->gray_outs, grays);

  // gray_check2 returns its second argument and greys the preview only if the two differ.
  // no_gray_check returns the same but leaves the preview alone. The count of before + 1 also
  // shows that the update_gui calls above did not grey anything.
  EXPECT_EQ(pane->gray_check2(5, 5), tools::Value(5));
  EXPECT_EQ(view->gray_outs, before + 1);
  EXPECT_EQ(pane->gray_check2(5, 6), tools::Value(6));
  EXPECT_EQ(view->gray_outs, before + 2);
  EXPECT_EQ(pane->no_gray_check(5, 6), tools::Value(6));
  EXPECT_EQ(view->gray_outs, before + 2);
  // What is typed is stored as typed, only "|n" read as a line break.
  for (const std::string typed : {"a||b", "a|", "a|||", "x|nb|"}) {
    // Only the last of these texts holds a "|n": "x|nb|" is stored as x, newline, b and a closing
    // "|". Doubled and trailing bars stay as they are.
    type_content(typed);
    EXPECT_EQ(qri("dataSymString").as_text(), tools::replace_all(typed, "|n", "\n"));
  }
}

TEST_F(PaneTest, SizeDisplaysForVersionTwo) {
  appconf::qr().set_attr("version", 2);
  appconf::qr().set_attr("moduleSizePixels", 12);
  appconf::qr().set_attr("dpi", 300);
  pane->update_gui();
  // Version 2 has 17 + 4 * 2 = 25 modules a side, and 29 with a border of 2 on both sides. At 12
  // pixels a module that is 300 and 348 pixels. At 300 dpi it makes 1.000 and 1.160 inches, or
  // 2.540 and 2.946 cm.
  EXPECT_EQ(pane->labelInfoSizeModules->label->get(), "Size [modules]: 25 (29) ");
  EXPECT_EQ(pane->labelInfoSizePixels->label->get(), "Size [pixels]: 300 (348)  ");
  EXPECT_EQ(pane->labelInfoSizeCm->label->get(), "Size [cm]: 2.540 (2.946) ");
  EXPECT_EQ(pane->labelInfoSizeIn->label->get(), "   Size [in]: 1.000 (1.160) ");
  EXPECT_EQ(fg(pane->labelInfoSizePixels->label), "");
  // 2500 pixels and more: red, and no generation starts.
  appconf::qr().set_attr("version", 40);
  // Version 40 has 177 modules a side, so 15 pixels each gives 2655 even without the border, which
  // is over the limit.
  appconf::qr().set_attr("moduleSizePixels", 15);
  pane->update_gui();
  EXPECT_EQ(fg(pane->labelInfoSizePixels->label), "red");
  // The size check comes before the worker is started. The count is still 0 because this test
  // never called initial_update, which starts a generation of its own.
  pane->generate_event();
  EXPECT_EQ(worker->worker2, 0);
  EXPECT_EQ(pane->labelStatus->get(), "Code too large (max:2500px)");
  EXPECT_EQ(fg(pane->labelStatus), "red");
}

TEST_F(PaneTest, CountFollowsTheContentAndTurnsRedOnOverflow) {
  appconf::qr().set_attr("version", 1);
  appconf::qr().set_attr("ecl", 1);
  pane->update_gui();
  type_content("HELLO");
  // Has to be read after type_content, so that it describes the same text as the label. The result
  // can be empty, hence the ASSERT before it is dereferenced.
  auto l = cp::qrI().lengths_get();
  ASSERT_TRUE(l);
  // The capacity is in bits. Easy mode shows it as bytes less 2, so 152 bits would read as 17.
  EXPECT_EQ(pane->labelCharsLeft->get(), std::to_string(l->characters) + "/" + std::to_string(l->capacity / 8 - 2));
  EXPECT_EQ(fg(pane->labelCharsLeft), "black");
  // Lower-case letters need the byte format, and version 1 at level L holds at most 17 such
  // characters, so 60 overflow it.
  type_content(std::string(60, 'x'));
  EXPECT_EQ(fg(pane->labelCharsLeft), "red");
  // Coloured by hand to prove that a text that fits puts this label back to black as well as the
  // count.
  pane->labelComboQrEcl->label->configure({{"foreground", "red"}});
  type_content("HELLO");
  EXPECT_EQ(fg(pane->labelCharsLeft), "black");
  EXPECT_EQ(fg(pane->labelComboQrEcl->label), "black");
  // A character the numeric format cannot carry.
  type_content("|0123a");
  EXPECT_EQ(pane->labelCharsLeft->get(), "Character not in data table (|x)");
  EXPECT_EQ(fg(pane->labelCharsLeft), "red");
  EXPECT_EQ(qri("dataSymString").as_text(), "|0123a");  // kept as typed
}

TEST_F(ExpertPaneTest, ExpertCountNamesBitsAndTheFormat) {
  appconf::qr().set_attr("version", 1);
  pane->update_gui();
  type_content("|0123");
  auto l = cp::qrI().lengths_get();
  ASSERT_TRUE(l);
  // Expert mode shows the characters left and the used and total bits, and ends with the prefix of
  // the format in use, here the "|0" that was typed.
  EXPECT_EQ(pane->labelCharsLeft->get(), "ca. " + std::to_string(l->characters) + " left, (" + std::to_string(l->used) +
                                             "/" + std::to_string(l->capacity) + " bits) |0");
}

TEST_F(PaneTest, EasyModeShowsAStoredVersionBeyondItsList) {
  appconf::qr().set_attr("version", 25);
  // The box has to take the bare number although its list has no such entry. If it kept another
  // choice, the next update_appconf would store that choice over the 25.
  pane->update_gui();
  EXPECT_EQ(pane->labelComboQrVersion->get(), "25");
  pane->update_appconf();  // and reads it back unchanged
  EXPECT_EQ(qr("version"), tools::Value(25));
}

TEST_F(PaneTest, OverlayScalesWithTheEdgeLength) {
  pane->initial_update();
  appconf::qri().set_attr("overlaySizeX", 100);
  appconf::qri().set_attr("overlayPosX", 10);
  appconf::qri().set_attr("overlayOutlineAmount", 3);
  appconf::qr().set_attr("borderOffsetModules", 2);
  pane->labelComboQrVersion->set("5!");
  // This transfer fixes the starting point for the ratios below: version 5 has 37 modules, or 41
  // with the border of 2 on both sides.
  pane->update_appconf();
  // Registered only now, so that gui_calls counts the version change below and none of the
  // transfers before it.
  auto style = std::make_shared<wk::fakes::StylePane>();
  wk::register_pane<wk::IStylePane>(wk::roles::stylePane, style);
  pane->labelComboQrVersion->set("10");
  pane->update_appconf();
  // Version 10 has 57 + 4 = 61 modules, so the factor is 61 / 41. The size 148.78 becomes 148, the
  // nearest even number; the position 14.88 is rounded to 15; the outline 4.46 loses its fraction.
  EXPECT_EQ(qri("overlaySizeX"), tools::Value(148));
  EXPECT_EQ(qri("overlayPosX"), tools::Value(15));
  EXPECT_EQ(qri("overlayOutlineAmount"), tools::Value(4));
  EXPECT_EQ(style->gui_calls.size(), 2u);  // its own refresh and the one after scaling
  pane->labelComboQrVersion->set("5!");
  pane->update_appconf();
  // Back by 41 / 61: the size 99.47 goes to the even 100 and the position 10.08 to 10, but the
  // outline 2.69 is cut to 2 and does not return to 3.
  EXPECT_EQ(qri("overlaySizeX"), tools::Value(100));
  EXPECT_EQ(qri("overlayPosX"), tools::Value(10));
  EXPECT_EQ(qri("overlayOutlineAmount"), tools::Value(2));  // small amounts drift
  // Module size 12 → 6 halves; nothing changed leaves them alone.
  appconf::qri().set_attr("overlayOutlineAmount", 4);
  pane->labelComboModuleSize->set("6");
  pane->update_appconf();
  EXPECT_EQ(qri("overlaySizeX"), tools::Value(50));
  EXPECT_EQ(qri("overlayPosX"), tools::Value(5));
  EXPECT_EQ(qri("overlayOutlineAmount"), tools::Value(2));
  // The same controls a second time: the factor must be 1, or the size would be halved again to
  // 25.
  pane->update_appconf();
  EXPECT_EQ(qri("overlaySizeX"), tools::Value(50));
  // A size set by hand elsewhere is taken over before any scaling.
  appconf::qri().set_attr("overlaySizeX", 77);
  pane->update_appconf();
  EXPECT_EQ(qri("overlaySizeX"), tools::Value(77));
  // The pane remembers the size it last saw, so the next change of edge length starts from 77 and
  // not from its own earlier 50.
  EXPECT_EQ(pane->lastOverlaySizeX, 77);
}

// The pane's controls at their extremes and the overlay rescaled by the
// largest step (module size 1 -> 99) from the design options pane's spinbox
// limits: the project saved then loads again, unchanged.
TEST_F(ExpertPaneTest, ExtremesTheControlsAndTheRescalingStoreLoadAgain) {
  pane->initial_update();
  // The layer hooks are shared by the whole process. The present ones are kept here and put back
  // after the loop; until then the stubs do nothing, and the overlay stub yields a null pointer.
  const appconf::LayerHooks hooks = appconf::layer_hooks();
  appconf::register_backdrop_hooks([](const tools::Value&) {}, [](const tools::Value&) {});
  appconf::register_overlay_hook([](const tools::Value&) { return std::shared_ptr<logolayer::Overlay>(); });
  const std::string file = ::testing::TempDir() + "pane_extremes.gly";
  struct Case {
    const char* name;
    long long spin;  // every spinbox is set to this, which it clamps to its range
    long long size, outline, pos;
    long long sizeAfter, outlineAfter, posAfter;
  };
  // Version and border stay the same, so the factor is exactly 99: 5000 gives 495000, 99 gives
  // 9801 and 99999 gives 9899901. The second row repeats this with negative values and an outline
  // of 0, which stays 0.
  const Case cases[] = {
      {"tops", 1'000'000, 5000, 99, 99999, 495000, 9801, 9899901},
      {"bottoms, hidden overlay", -1'000'000, -5000, 0, -99999, -495000, 0, -9899901},
  };
  auto p = pane;
  for (const Case& c : cases) {
    for (auto& s : {p->labelSpinboxShrinkMod, p->labelSpinboxBevelMod, p->labelSpinboxBevelAll, p->labelSpinboxRoundAllFSize,
                    p->labelSpinboxAntiAlias, p->labelSpinboxCenterShrinkFactor, p->labelSpinboxThresholdBias,
                    p->labelSpinboxHideBytes})
      s->set(c.spin);
    // Version and module size 1 are applied before the overlay values are written. In the second
    // round the module size is still 99 here, and scaling down to 1 after writing them would spoil
    // the numbers.
    pane->labelComboQrVersion->set("40");
    pane->labelComboModuleSize->set("1");
    pane->update_appconf();
    appconf::qri().set_attr("overlaySizeX", c.size);
    appconf::qri().set_attr("overlayOutlineAmount", c.outline);
    appconf::qri().set_attr("overlayPosX", c.pos);
    appconf::qri().set_attr("overlayPosY", -c.pos);
    pane->labelComboModuleSize->set("99");
    pane->update_appconf();
    EXPECT_EQ(qri("overlaySizeX"), tools::Value(c.sizeAfter)) << c.name;
    EXPECT_EQ(qri("overlayOutlineAmount"), tools::Value(c.outlineAfter)) << c.name;
    EXPECT_EQ(qri("overlayPosX"), tools::Value(c.posAfter)) << c.name;
    EXPECT_EQ(qri("overlayPosY"), tools::Value(-c.posAfter)) << c.name;
    // Shows that the spinbox clamped: a million becomes 9, stored as 21, and minus a million
    // becomes 0, stored as 3.
    EXPECT_EQ(qri("roundAllFSize"), tools::Value(c.spin > 0 ? 21 : 3)) << c.name;

    const tools::Map saved = appconf::to_dict(appconf::prj());
    appconf::save(file);
    // A failed load is reported with the name of its case and the loop goes on. An exception that
    // left the test here would skip the code that restores the hooks and removes the file.
    try {
      appconf::load(file);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
      continue;
    }
    EXPECT_EQ(tools::Value(appconf::to_dict(appconf::prj())), tools::Value(saved)) << c.name;
  }
  appconf::register_backdrop_hooks(hooks.set_foreground, hooks.set_background);
  appconf::register_overlay_hook(hooks.make_overlay);
  std::remove(file.c_str());
}

TEST_F(PaneTest, ModuleSizeZeroDoesNotScaleTheOverlay) {
  pane->initial_update();
  appconf::qri().set_attr("overlaySizeX", 100);
  appconf::qri().set_attr("overlayPosX", 10);
  // Written straight to the setting, without update_gui, so the pane meets the 0 as the old edge
  // length. No factor can be formed from it, so the new module size is stored and the overlay
  // keeps its values.
  appconf::qr().set_attr("moduleSizePixels", 0);  // a damaged project
  pane->labelComboModuleSize->set("12");
  pane->update_appconf();
  EXPECT_EQ(qr("moduleSizePixels"), tools::Value(12));
  EXPECT_EQ(qri("overlaySizeX"), tools::Value(100));
  EXPECT_EQ(qri("overlayPosX"), tools::Value(10));
}

TEST_F(PaneTest, StatusLineStates) {
  pane->initial_update();
  EXPECT_EQ(pane->labelStatus->get(), " done");
  EXPECT_FALSE(pane->busyAnim->running());
  pane->set_status_error("first");
  // The first error stays on the line, since later ones are often only its consequences.
  pane->set_status_error("second");
  EXPECT_EQ(pane->labelStatus->get(), "first");
  EXPECT_EQ(fg(pane->labelStatus), "red");
  // Ordinary text replaces the message and its colour but leaves the error flag set.
  pane->set_status_bar("plain");
  EXPECT_EQ(fg(pane->labelStatus), "black");
  EXPECT_TRUE(pane->error.value_or(false));
  // With false the animation runs without taking the grab, so the window stays usable.
  pane->set_status_working(false);
  EXPECT_TRUE(pane->busyAnim->running());
  EXPECT_EQ(tk::grab_current(), "");
  pane->set_status_error();
  EXPECT_EQ(pane->labelStatus->get(), "Error");
  EXPECT_FALSE(pane->busyAnim->running());
  EXPECT_GT(view->gray_outs, 0);
  // With a grab: only the hidden button takes the pointer, until ok.
  tk::update();
  // The tk::update above maps the window first, because Tk refuses a grab on a window that is not
  // viewable. The grab goes to buttonDummy, which lies under the generate button, so clicks
  // elsewhere in the application do nothing.
  pane->set_status_working();
  EXPECT_EQ(tk::grab_current(), pane->buttonDummy->path());
  pane->set_status_ok();
  EXPECT_EQ(tk::grab_current(), "");
  EXPECT_EQ(pane->labelStatus->get(), " done");
  pane->set_status_ok();  // no grab held: nothing to release
  // The published hooks are this pane's.
  wk::set_status_error("via hook");
  EXPECT_EQ(pane->labelStatus->get(), "via hook");
}

TEST_F(PaneTest, GenerateEventFiltersEventsAndStartsTheWorker) {
  pane->initial_update();
  EXPECT_EQ(worker->worker2, 1);  // initial_update's generation
  tk::Event right;
  // Button 3 inside the content entry must not generate. The handler answers Break, which ends
  // Tk's handling of the event; the same click on the status label does start the worker.
  right.num = 3;
  right.widget = pane->entryQrData()->path();
  EXPECT_EQ(pane->generate_event(&right), tk::Result::Break);
  EXPECT_EQ(worker->worker2, 1);
  right.widget = pane->labelStatus->path();
  pane->generate_event(&right);
  EXPECT_EQ(worker->worker2, 2);
  auto text = tk::make<wk::Text>(nullptr);
  // Return in a multi-line text field belongs to the text, so it generates only while the host
  // reports Alt as held.
  tk::Event ret;
  ret.keysym = "Return";
  ret.widget = text->path();
  pane->generate_event(&ret);
  EXPECT_EQ(worker->worker2, 2);
  host.alt = true;
  pane->generate_event(&ret);
  EXPECT_EQ(worker->worker2, 3);
  // The content editor, when shown, writes its content first.
  auto sheet = std::make_shared<wk::fakes::RecordPanel>();
  sheet->shown = true;
  wk::register_pane<wk::IRecordPanel>(wk::roles::recordSheet, sheet);
  // A null event stands for a direct call and passes the filters. The second argument asks for the
  // mask warning and is kept in warnMaskPattern.
  pane->generate_event(nullptr, true);
  EXPECT_EQ(sheet->data.size(), 1u);
  EXPECT_TRUE(pane->warnMaskPattern);
}

TEST_F(PaneTest, MaskLabelWarnsOnOptBOnlyWhenAsked) {
  pane->initial_update();
  pane->labelComboMaskPattern->set("optB");
  pane->generate_event(nullptr, true);
  EXPECT_EQ(fg(pane->labelComboMaskPattern->label), "red");
  // Without the second argument the warning is taken back, even though optB is still chosen.
  pane->generate_event();
  EXPECT_EQ(fg(pane->labelComboMaskPattern->label), "");
}

// The generated picture reaches the preview and reads back as the content.
TEST_F(ExpertPaneTest, GenerateQrShowsTheViewPictureAndReportsOk) {
  pane->initial_update();
  type_content("https://example.org/a?b=c");
  pane->set_status_error("an older error");
  // Called directly, since the fake worker only counts; the encoding runs to its end before the
  // next line.
  pane->generateQr();
  EXPECT_EQ(pane->labelStatus->get(), "ok.");
  EXPECT_FALSE(pane->error.value_or(false));  // a new generation clears the flag
  ASSERT_FALSE(view->shown.empty());
  // zbar reads 8-bit grey pixels, so the preview picture is converted before it is decoded.
  imaging::Picture grey = imaging::convert(*view->shown.back(), imaging::Mode::L);
  EXPECT_EQ(testkit::zbar_qr_symbols(grey.data, grey.width, grey.height),
            std::vector<std::string>{"https://example.org/a?b=c"});
  EXPECT_FALSE(pane->busyAnim->running());  // the generation is over
  // "Current:" names the mask of this encoding, not of the one before.
  codedoc::CodeDocument& q = codedoc::q();
  ASSERT_TRUE(q.lastPattern);
  EXPECT_EQ(pane->labelInfoMaskCurrent->label->get().find("Current:"), 0u);
  // The space before the number keeps a mask such as 0 from being found inside 10.
  EXPECT_NE(pane->labelInfoMaskCurrent->label->get().find(" " + std::to_string(*q.lastPattern) + "  ps: "),
            std::string::npos)
      << pane->labelInfoMaskCurrent->label->get();
  pane->set_status_error("later");
  EXPECT_EQ(pane->labelStatus->get(), "later");
}

TEST_F(PaneTest, EasyGenerationShowsBothPicturesAndHidesTheAnimation) {
  pane->initial_update();
  pane->generateQr();
  // The generation asked for by initial_update was only counted by the fake worker, so the single
  // picture in each pane comes from the generateQr call above.
  EXPECT_EQ(view->shown.size(), 1u);
  EXPECT_EQ(edit->shown.size(), 1u);
  EXPECT_EQ(worker->worker1, 1);
  EXPECT_FALSE(pane->busyAnim->running());
  EXPECT_EQ(pane->labelStatus->get(), "ok.");
}

TEST_F(PaneTest, TooLongDataLeavesGenerateQrWithTheEncoderError) {
  pane->initial_update();
  appconf::qr().set_attr("version", 1);
  pane->update_gui();
  type_content(std::string(200, 'x'));
  // Typing the long text does not throw; the encoder does, and generateQr lets the exception
  // through, so whoever calls it has to catch it.
  EXPECT_THROW(pane->generateQr(), symbolcode::ExceptionCodeLengthOverflow);
}

TEST_F(PaneTest, BusyAnimationPlaysItsFrames) {
  EXPECT_EQ(pane->busyAnim->frame_count(), 8);
  pane->busyAnim->start();
  int first = pane->busyAnim->frame();
  // The frames advance from the event loop, so the test waits for any change from the frame seen
  // just after the start and does not rely on a fixed time.
  EXPECT_TRUE(wait_for([&] { return pane->busyAnim->frame() != first; }));
  pane->busyAnim->hide();
  EXPECT_FALSE(pane->busyAnim->running());
}

}  // namespace
