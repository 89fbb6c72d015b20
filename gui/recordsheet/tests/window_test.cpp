// The content editor in a real window: keys and clicks come from xdotool
// through the X server, the generated design is read back by zbar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "recordsheet/panel.h"
#include "rs_fixture.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "decode.h"
#include "widgetkit/fake_panes.h"

namespace rs = recordsheet;
namespace wk = widgetkit;

namespace {

class Window : public RsTest {
 protected:
  void SetUp() override {
    RsTest::SetUp();
    ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
    appconf::new_project();
    codedoc::q();
    tk::root()->geometry("1000x720+0+0");
    tk::root()->title("Glyphora");
    fakes.install();
    cell = tk::make<wk::Frame>(tk::root());
    cell->grid({{"row", 0}, {"column", 0}, {"sticky", "nesw"}});
    tk::root()->grid_rowconfigure(0, {{"weight", 1}});
    tk::root()->grid_columnconfigure(0, {{"weight", 1}});
    panel = rs::RecordsheetPanel::create(cell);
    wk::register_pane<wk::IRecordPanel>(wk::roles::recordSheet, panel);
  }
  void TearDown() override {
    FakeHost::uninstall();
    RsTest::TearDown();
  }
  static std::string content_text() { return appconf::qri().attr("dataSymString").as_text(); }
  // Clicks the middle of a widget with the real pointer.
  static void click(const tk::Widget& w) {
    tk::update();
    const int x = w.winfo_rootx() + w.winfo_width() / 2, y = w.winfo_rooty() + w.winfo_height() / 2;
    testkit::shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }
  static void type(tk::Widget& w, const std::string& text) {
    w.focus_force();
    tk::update();
    testkit::shell("xdotool type --delay 20 '" + text + "'");
  }
  // The one text zbar reads from the design document's view picture.
  static std::string decoded() {
    auto symbols = decoded_view();
    return symbols.size() == 1 ? symbols[0] : "(" + std::to_string(symbols.size()) + " symbols)";
  }

  FakeHost fakes;
  std::shared_ptr<wk::fakes::ViewPane>& view = fakes.view;
  std::shared_ptr<wk::Frame> cell;
  std::shared_ptr<rs::RecordsheetPanel> panel;
};

TEST_F(Window, TypingInAFieldCommitsAndTheCodeReadsIt) {
  appconf::qri().set_attr("dataSymString", std::string("tel:+49"));
  panel->show();
  tk::update();
  ASSERT_EQ(panel->currentPage, panel->telPage);
  auto& entry = *panel->telPage->phoneField->entry;
  entry.icursor("end");
  const int displays = view->displays;
  type(entry, "30 1234");
  ASSERT_TRUE(wait_for([] { return content_text() == "tel:+49301234"; })) << content_text();
  EXPECT_GT(view->displays, displays);  // the preview is redrawn on every key
  EXPECT_EQ(decoded(), "tel:+49301234");
}

TEST_F(Window, ChoosingATypeWithTheMouseSwitchesThePage) {
  panel->show();
  tk::update();
  // Open the list with a click, go to its top and pick "eMail", the third entry.
  click(*panel->typeCombo->combo);
  tk::update();
  testkit::shell("xdotool key --delay 30 Up Up Up Up Up Up Up Up Up Down Down Return");
  ASSERT_TRUE(wait_for([&] { return panel->currentPage == panel->mailtoPage; })) << panel->typeCombo->get();
  EXPECT_EQ(content_text(), "mailto:");
  type(*panel->mailtoPage->emailField->entry, "ann@example.org");
  ASSERT_TRUE(wait_for([] { return content_text() == "mailto:ann@example.org"; })) << content_text();
  type(*panel->mailtoPage->subjectField->entry, "Hi & bye");
  ASSERT_TRUE(wait_for([] { return content_text() == "mailto:ann@example.org?subject=Hi%20%26%20bye"; }))
      << content_text();
  EXPECT_EQ(decoded(), "mailto:ann@example.org?subject=Hi%20%26%20bye");
  if (const char* shot = std::getenv("GLY_SCREENSHOT")) {
    testkit::shell("import -window root " + std::string(shot) + "-mail.png");
    panel->switch_page(panel->vcardPage);
    panel->vcardPage->firstName->set("Ann");
    tk::update();
    testkit::shell("import -window root " + std::string(shot) + "-vcard.png");
  }
}

// Escape symbols typed with real keys into the Text page, an SMS body and a
// link page, where an address with its own scheme takes the page of that
// scheme and the keys that follow go on into its field.
TEST_F(Window, TypedEscapeSymbolsAndSchemesReachTheCodeAsTyped) {
  appconf::qr().set_attr("version", 4);
  codedoc::q().set_params(4, 1);
  panel->show();
  tk::update();
  panel->switch_page(panel->plainTextPage);
  type(*panel->plainTextPage->textBox->text, "Call|Anna or Tom|0815");
  ASSERT_TRUE(wait_for([] { return content_text() == "Call||Anna or Tom||0815"; })) << content_text();
  EXPECT_EQ(decoded(), "Call|Anna or Tom|0815");

  panel->switch_page(panel->smsPage);
  type(*panel->smsPage->phoneField->entry, "+12345");
  ASSERT_TRUE(wait_for([&] { return panel->smsPage->phoneField->get() == "+12345"; }));
  type(*panel->smsPage->bodyField->text, "Tom | Jerry");
  ASSERT_TRUE(wait_for([] { return content_text() == "smsto:+12345:Tom || Jerry"; })) << content_text();
  EXPECT_EQ(decoded(), "smsto:+12345:Tom | Jerry");

  panel->switch_page(panel->httpPage);
  // The address the page holds is replaced: all of it selected, then typed over.
  panel->httpPage->urlField->entry->focus_force();
  tk::update();
  testkit::shell("xdotool key ctrl+a");
  const std::string urlPath = panel->httpPage->urlField->entry->path();
  ASSERT_TRUE(wait_for([&] { return tk::callv({urlPath, "selection", "present"}).str() == "1"; }));
  type(*panel->httpPage->urlField->entry, "https://shop.example/cart");
  ASSERT_TRUE(wait_for([] { return content_text() == "https://shop.example/cart"; })) << content_text();
  EXPECT_EQ(panel->typeCombo->get(), "URL secure (https link)");
  EXPECT_EQ(panel->httpsPage->get_field_text(), "shop.example/cart");
  testkit::shell("xdotool type --delay 20 '?a=1'");
  ASSERT_TRUE(wait_for([] { return content_text() == "https://shop.example/cart?a=1"; })) << content_text();
  EXPECT_EQ(decoded(), "https://shop.example/cart?a=1");
}

// The "Import..." button clicked with the real pointer, the file dialog
// answered by the test: a python3-vobject card saved with a byte-order mark,
// then a 4.0 card whose work telephone is a tel: URI with an extension.
TEST_F(Window, ImportButtonReadsForeignCardsAndTheCodeHoldsTheNumber) {
  const auto dir = testkit::temp_folder();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(make_foreign_vcards(dir)) << "make_vcards.py failed";
  appconf::qr().set_attr("version", 10);  // room for a card
  codedoc::q().set_params(10, 2);
  panel->show();
  panel->switch_page(panel->vcardPage);
  std::string answer;
  panel->vcardPage->askopenfilename = [&](const tk::FileDialogOptions&) { return answer; };
  auto page = panel->vcardPage;

  answer = (dir / "bom30.vcf").string();
  click(*panel->importButton);
  ASSERT_TRUE(wait_for([&] { return page->firstName->get() == "Ann"; })) << page->firstName->get();
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  EXPECT_EQ(page->telWork->get(), "+49301234567");

  answer = (dir / "vobject40.vcf").string();
  click(*panel->importButton);
  ASSERT_TRUE(wait_for([&] { return page->firstName->get() == "Jean-Luc"; })) << page->firstName->get();
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  EXPECT_EQ(page->telWork->get(), "+14186569254,102");
  const std::string card = decoded();
  EXPECT_NE(card.find("\nTEL;WORK:+14186569254,102\n"), std::string::npos) << card;
  if (const char* shot = std::getenv("GLY_SCREENSHOT"))
    testkit::shell("import -window root " + std::string(shot) + "-import.png");
  std::filesystem::remove_all(dir);
}

}  // namespace
