// The content editor in the real main window: "Data..." and "Batch..." of the
// content pane open the two panels, keys typed with xdotool reach a page's
// field, and the code generated afterwards decodes (zbar) to the composed text.
#include <gtest/gtest.h>

#include "app/host.h"
#include "app/wires.h"
#include "appconf/appconf.h"
#include "contentpane/contentpane.h"
#include "imaging/convert.h"
#include "recordsheet/batch.h"
#include "recordsheet/panel.h"
#include "testkit/zbar.h"
#include "tk/testing.h"
#include "widgetkit/fake_panes.h"
#include "pane_slots.h"
#include "xdo.h"

namespace {

namespace wk = widgetkit;

using app_test::click;
using app_test::xdo;

class EditorWindow : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    host = std::make_unique<app::Host>(tk::root());
    app::start(*host, {.resources = std::string(GLY_SOURCE_DIR) + "/resources", .mode = "easy"});
    // The picture the generation shows goes to a recording preview.
    wk::register_pane<wk::IViewPane>(wk::roles::viewPane, view);
    pane = std::dynamic_pointer_cast<contentpane::ContentPane>(wk::lookup(wk::roles::contentPane));
    sheet = std::dynamic_pointer_cast<recordsheet::RecordsheetPanel>(wk::lookup(wk::roles::recordSheet));
    batch = std::dynamic_pointer_cast<recordsheet::BatchmanagerPanel>(wk::lookup(wk::roles::recordSheetBatch));
    ASSERT_TRUE(pane && sheet && batch);
    ASSERT_TRUE(wait_for([] { return tk::root()->winfo_viewable(); }));
  }
  void TearDown() override {
    app_test::forget_panes();
    pane.reset();
    sheet.reset();
    batch.reset();
    host.reset();
    GuiTest::TearDown();
  }
  std::string status() const { return pane->labelStatus->get(); }
  // Whether the panel's frame lies above every other pane of its cell.
  static bool on_top(const recordsheet::RecordsheetPanel& p) {
    auto order = tk::callv({"winfo", "children", p.toggledFrame->master_path()}).strings();
    return !order.empty() && order.back() == p.toggledFrame->path();
  }
  std::vector<std::string> decode_preview() const {
    if (view->shown.empty()) return {};
    imaging::Picture g = imaging::convert(*view->shown.back(), imaging::Mode::L);
    return testkit::zbar_qr_symbols(g.data, g.width, g.height);
  }

  std::unique_ptr<app::Host> host;
  std::shared_ptr<contentpane::ContentPane> pane;
  std::shared_ptr<recordsheet::RecordsheetPanel> sheet;
  std::shared_ptr<recordsheet::BatchmanagerPanel> batch;
  std::shared_ptr<wk::fakes::ViewPane> view = std::make_shared<wk::fakes::ViewPane>();
};

TEST_F(EditorWindow, DataOpensTheEditorAndTypedTextIsGenerated) {
  EXPECT_FALSE(sheet->visible());
  EXPECT_FALSE(on_top(*sheet));
  pane->entryQrData()->set("tel:+49");
  click(*pane->buttonData);
  ASSERT_TRUE(wait_for([&] { return sheet->visible(); }));
  EXPECT_TRUE(on_top(*sheet));
  EXPECT_EQ(sheet->currentPage, sheet->telPage);  // the entry's text was taken over
  EXPECT_TRUE(pane->entryQrData()->instate("disabled"));

  auto& entry = *sheet->telPage->phoneField->entry;
  entry.icursor("end");
  entry.focus_force();
  tk::update();
  xdo({"type", "--delay", "15", "30 1234"});
  EXPECT_EQ(appconf::qri().attr("dataSymString").as_text(), "tel:+49301234");
  EXPECT_EQ(pane->entryQrData()->get(), "tel:+49301234");  // the content pane follows

  pane->set_status_bar("");
  click(*pane->buttonGenerate);
  ASSERT_TRUE(wait_for([&] { return status() == "ok."; })) << status();
  auto found = decode_preview();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "tel:+49301234");

  click(*sheet->closeButton);
  ASSERT_TRUE(wait_for([&] { return !sheet->visible(); }));
  EXPECT_FALSE(pane->entryQrData()->instate("disabled"));
}

// Escape symbols typed into the Text page reach the code as typed, the check
// reports success, and closing the editor and generating again keeps them;
// an https address typed over the http page's address gives one link.
TEST_F(EditorWindow, TypedEscapeSymbolsAndSchemesAreGeneratedAsTyped) {
  const std::string typed = "Tom | Jerry or Call|Anna|";
  click(*pane->buttonData);
  ASSERT_TRUE(wait_for([&] { return sheet->visible(); }));
  sheet->switch_page(sheet->plainTextPage);
  auto& box = *sheet->plainTextPage->textBox->text;
  box.focus_force();
  tk::update();
  xdo({"type", "--delay", "15", typed});
  auto generated = [&] {
    pane->set_status_bar("");
    click(*pane->buttonGenerate);
    EXPECT_TRUE(wait_for([&] { return status() == "ok."; })) << status();
    auto found = decode_preview();
    return found.size() == 1 ? found[0] : "(" + std::to_string(found.size()) + " symbols)";
  };
  EXPECT_EQ(generated(), typed);

  click(*sheet->closeButton);
  ASSERT_TRUE(wait_for([&] { return !sheet->visible(); }));
  EXPECT_EQ(generated(), typed);
  click(*pane->buttonData);
  ASSERT_TRUE(wait_for([&] { return sheet->visible(); }));
  EXPECT_EQ(sheet->currentPage, sheet->plainTextPage);
  EXPECT_EQ(box.tk::Text::get("1.0", "end"), typed + "\n");

  sheet->switch_page(sheet->httpPage);
  auto& url = *sheet->httpPage->urlField->entry;
  url.focus_force();
  tk::update();
  xdo({"key", "ctrl+a"});
  xdo({"type", "--delay", "15", "https://shop.example/cart"});
  EXPECT_EQ(sheet->typeCombo->get(), "URL secure (https link)");
  EXPECT_EQ(generated(), "https://shop.example/cart");
}

TEST_F(EditorWindow, BatchTakesOverFromTheEditor) {
  click(*pane->buttonData);
  ASSERT_TRUE(wait_for([&] { return sheet->visible(); }));
  const std::string content = appconf::qri().attr("dataSymString").as_text();
  click(*pane->buttonBatch);
  ASSERT_TRUE(wait_for([&] { return batch->visible(); }));
  EXPECT_FALSE(sheet->visible());
  EXPECT_TRUE(on_top(*batch));
  EXPECT_EQ(batch->currentPage, batch->pages[0]);
  EXPECT_EQ(appconf::qri().attr("dataSymString").as_text(), content);
  click(*pane->buttonBatch);
  ASSERT_TRUE(wait_for([&] { return !batch->visible(); }));
}

}  // namespace
