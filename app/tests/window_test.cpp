// The main window for real: started as bin/glyphora starts it, typed into
// and clicked with xdotool (real X input), checked by decoding the picture
// it shows with zbar; and the picture of the window that the README shows.
#include <gtest/gtest.h>

#include "app/host.h"
#include "app/wires.h"
#include "appconf/appconf.h"
#include "contentpane/contentpane.h"
#include "imaging/convert.h"
#include "imaging/png_io.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "testkit/zbar.h"
#include "tk/testing.h"
#include "widgetkit/fake_panes.h"
#include "pane_slots.h"
#include "xdo.h"

namespace {

namespace wk = widgetkit;

using app_test::click;
using app_test::xdo;

class MainWindow : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    host = std::make_unique<app::Host>(tk::root());
    app::start(*host, {.resources = std::string(GLY_SOURCE_DIR) + "/resources", .mode = "easy"});
    // A build without the preview pane: a stand-in takes the picture.
    if (!wk::find(wk::roles::viewPane)) wk::register_pane<wk::IViewPane>(wk::roles::viewPane, fake_view);
    pane = std::dynamic_pointer_cast<contentpane::ContentPane>(wk::lookup(wk::roles::contentPane));
    ASSERT_TRUE(pane);
    ASSERT_TRUE(wait_for([] { return tk::root()->winfo_viewable(); }));
    ASSERT_TRUE(wait_for([&] { return status() == "ok."; }));
  }
  void TearDown() override {
    app_test::forget_panes();
    pane.reset();
    host.reset();
    std::filesystem::remove_all(testkit::temp_folder());
    GuiTest::TearDown();
  }
  std::string status() const { return pane->labelStatus->get(); }
  // What zbar reads in the preview: the stand-in's last picture, or the
  // screen (where the edit view shows the same design).
  std::vector<std::string> decode_preview() {
    if (wk::lookup(wk::roles::viewPane).get() == fake_view.get()) {
      if (fake_view->shown.empty()) return {};
      imaging::Picture g = imaging::convert(*fake_view->shown.back(), imaging::Mode::L);
      return testkit::zbar_qr_symbols(g.data, g.width, g.height);
    }
    std::filesystem::create_directories(testkit::temp_folder());
    auto shot = testkit::temp_folder() / "screen.png";
    testkit::run("import -window root " + shot.string());
    imaging::Picture g = imaging::convert(imaging::read_png(shot.string()), imaging::Mode::L);
    return testkit::zbar_qr_symbols(g.data, g.width, g.height);
  }
  void type_into_entry(const std::string& text) {
    pane->entryQrData()->set("");
    pane->entryQrData()->focus_force();
    tk::update();
    xdo({"type", "--delay", "15", text});
  }

  std::unique_ptr<app::Host> host;
  std::shared_ptr<contentpane::ContentPane> pane;
  std::shared_ptr<wk::fakes::ViewPane> fake_view = std::make_shared<wk::fakes::ViewPane>();
};

TEST_F(MainWindow, TypedUrlIsGeneratedAndDecodes) {
  const std::string url = "https://example.org/glyphora?a=1&b={x}";
  type_into_entry(url);
  EXPECT_EQ(pane->entryQrData()->get(), url);
  EXPECT_EQ(appconf::qri().attr("dataSymString").as_text(), url);  // every key release stored it
  pane->set_status_bar("");
  click(*pane->buttonGenerate);
  ASSERT_TRUE(wait_for([&] { return status() == "ok."; }));
  EXPECT_EQ(pane->labelStatus->cget("foreground"), "black");
  // The preview (and the edit view beside it, which shows the same design).
  auto found = decode_preview();
  ASSERT_FALSE(found.empty());
  for (auto& f : found) EXPECT_EQ(f, url);
  EXPECT_EQ(tk::grab_current(), "");
}

TEST_F(MainWindow, TooLongDataForVersionOneShowsTheErrorInRed) {
  pane->labelComboQrVersion->set("1");
  pane->labelComboQrVersion->combo->event_generate("<<ComboboxSelected>>");
  type_into_entry("this text is far too long for version one");
  EXPECT_EQ(pane->labelCharsLeft->cget("foreground"), "red");
  click(*pane->buttonGenerate);
  ASSERT_TRUE(wait_for([&] { return pane->labelStatus->cget("foreground") == "red"; }));
  EXPECT_EQ(status(), "Error: code length overflow");  // the design options pane's text, not the kind
  EXPECT_FALSE(pane->busyAnim->running());
  EXPECT_EQ(tk::grab_current(), "");
  EXPECT_FALSE(host->busy());
  EXPECT_FALSE(host->worker2running());
  // Return in the entry generates as well: shorter data, and all is well again.
  type_into_entry("SHORT");
  xdo({"key", "Return"});
  ASSERT_TRUE(wait_for([&] { return status() == "ok."; }));
  EXPECT_EQ(pane->labelStatus->cget("foreground"), "black");
}

TEST_F(MainWindow, DataOutsideItsFormatShowsTheDesignOptionsText) {
  // "|0" asks for the numeric format: letters do not belong in it.
  type_into_entry("|0123abc");
  click(*pane->buttonGenerate);
  ASSERT_TRUE(wait_for([&] { return pane->labelStatus->cget("foreground") == "red"; }));
  EXPECT_EQ(status(), "Error: wrong datatype");
  EXPECT_FALSE(host->worker2running());
}

// The picture the README shows, taken by the project's script: the window
// has its size, is not blank, and the code it shows decodes.
class Screenshot : public testkit::TempDirTest {};

TEST_F(Screenshot, TheScriptPicturesTheMainWindow) {
  auto out = dir / "main-window.png";
  int status = 0;
  const std::string said = testkit::command_output(
      std::string(GLY_SOURCE_DIR) + "/scripts/screenshot.sh " + out.string() + " " + GLY_BINARY_DIR + " 2>&1", &status);
  ASSERT_EQ(status, 0) << said;
  imaging::Picture shot = imaging::read_png(out.string());
  EXPECT_GT(shot.width, 350);
  EXPECT_GT(shot.height, 300);
  imaging::Picture g = imaging::convert(shot, imaging::Mode::L);
  int lo = 255, hi = 0;
  for (uint8_t v : g.data) lo = std::min<int>(lo, v), hi = std::max<int>(hi, v);
  EXPECT_LT(lo, 60);   // text and frames ...
  EXPECT_GT(hi, 200);  // ... on a light background
#ifdef GLY_WIRE_VIEWPANE
  auto found = testkit::zbar_qr_symbols(g.data, g.width, g.height);  // the preview and the edit view
  ASSERT_FALSE(found.empty());
  for (auto& f : found) EXPECT_EQ(f, "https://www.Glyphora.app");
#endif
}

}  // namespace
