// The content editor panel against recording fakes of the other panes and
// the real design document.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "contactcard/contactcard.h"
#include "prjstore/prjstore.h"
#include "recordsheet/batch.h"
#include "recordsheet/panel.h"
#include "rs_fixture.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "tools/text.h"
#include "decode.h"
#include "widgetkit/fake_panes.h"

namespace rs = recordsheet;
namespace wk = widgetkit;

namespace {

class Panel : public RsTest {
 protected:
  void SetUp() override {
    RsTest::SetUp();
    appconf::new_project();
    codedoc::q();  // the application's document, registered as qrI
    cell = tk::make<wk::Frame>(tk::root());
    cell->grid({{"row", 0}, {"column", 0}, {"sticky", "nesw"}});
    other = tk::make<wk::Label>(cell, tk::Options{{"text", "the pane below"}});
    other->grid({{"row", 20}, {"column", 10}});
  }
  void TearDown() override {
    FakeHost::uninstall();
    RsTest::TearDown();
  }
  // The host's side: main object, content pane and both views.
  void host() { fakes.install(); }
  std::shared_ptr<rs::RecordsheetPanel> panel() {
    auto p = rs::RecordsheetPanel::create(cell);
    wk::register_pane<wk::IRecordPanel>(wk::roles::recordSheet, p);
    return p;
  }
  static std::string content_text() { return appconf::qri().attr("dataSymString").as_text(); }
  static std::string document_text() {
    auto& d = codedoc::q();
    return d.data ? d.data->dataSymString : std::string();
  }
  // The stacking order of the cell's children, lowest first.
  std::vector<std::string> stacking() const { return tk::callv({"winfo", "children", cell->path()}).strings(); }

  std::shared_ptr<wk::Frame> cell;
  std::shared_ptr<wk::Label> other;
  FakeHost fakes;
  wk::fakes::GuiMain& main = fakes.main;
  std::shared_ptr<wk::fakes::ContentPane>& content = fakes.content;
  std::shared_ptr<wk::fakes::ViewPane>& view = fakes.view;
  std::shared_ptr<wk::fakes::ViewPane>& edit = fakes.edit;
};

TEST_F(Panel, Construction) {
  auto p = panel();
  EXPECT_FALSE(p->visible());
  EXPECT_EQ(p->toggledFrame->labelTitle->get(), "Recordsheet");
  std::vector<std::string> names;
  for (auto& page : p->pages) names.push_back(page->displayString);
  EXPECT_EQ(names, (std::vector<std::string>{"URL (http link)", "URL secure (https link)", "eMail",
                                             "Telephone number (direct dial)", "SMS (phone text message)",
                                             "vCard (contact data)", "Geo coordinates", "Text (plain)"}));
  EXPECT_EQ(tk::callv({p->typeCombo->combo->path(), "cget", "-values"}).strings(), names);
  EXPECT_EQ(p->typeCombo->get(), "URL (http link)");
  EXPECT_EQ(p->currentPage, p->pages.front());
  auto pageOrder = tk::callv({"winfo", "children", p->pageFrame->path()}).strings();
  EXPECT_EQ(pageOrder.back(), p->httpPage->frame->path());  // the first page lies on top
  ASSERT_TRUE(p->importButton);
  EXPECT_EQ(p->importButton->cget("text"), "Import...");
  // Hidden: the panel's frame lies beneath the other pane of the cell, and
  // out of the grid, so nothing of it shows below that pane.
  EXPECT_TRUE(p->toggledFrame->grid_info().empty());
  auto order = stacking();
  EXPECT_LT(std::find(order.begin(), order.end(), p->toggledFrame->path()) - order.begin(),
            std::find(order.begin(), order.end(), other->path()) - order.begin());
  p->show();
  EXPECT_EQ(p->toggledFrame->grid_info().at("row"), "20");
}

TEST_F(Panel, WithoutHostOnlyErrorsAreMarked) {
  auto p = panel();
  const std::string before = content_text();
  p->httpPage->set_field_text("not a url");
  p->update_data();
  EXPECT_EQ(p->httpPage->urlField->label->cget("foreground"), "red");
  EXPECT_EQ(content_text(), before);
}

TEST_F(Panel, ShowOpensThePageThatRecognisesTheText) {
  host();
  auto p = panel();
  struct Case {
    std::string text, page, committed;
  } cases[] = {
      {"Https://www.example.org/x", "URL secure (https link)", "Https://www.example.org/x"},
      {"TEL:+49 30 123", "Telephone number (direct dial)", "TEL:+4930123"},
      {"no scheme at all", "Text (plain)", "no scheme at all"},
      {"line one\nline two", "Text (plain)", "line one\nline two"},
      {"geo:1,2;u=30", "Geo coordinates", "geo:1.000000,2.000000;u=30"},
      {"mailto:a@b.de?cc=c@d.de", "eMail", "mailto:a@b.de?cc=c@d.de"},
      {"BEGIN:VCARD\nVERSION:2.1\nN:Lee;Ann\nEND:VCARD", "vCard (contact data)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    appconf::qri().set_attr("dataSymString", c.text);
    p->show();
    EXPECT_TRUE(p->visible());
    EXPECT_EQ(p->typeCombo->get(), c.page);
    EXPECT_EQ(p->currentPage->displayString, c.page);
    if (!c.committed.empty()) {
      EXPECT_EQ(content_text(), c.committed);
    }
    EXPECT_EQ(document_text(), content_text());
    EXPECT_EQ(content->entry_state, "disabled");
    p->hide();
    EXPECT_FALSE(p->visible());
    EXPECT_EQ(content->entry_state, "normal");
  }
  EXPECT_TRUE(content_text().starts_with("BEGIN:VCARD\n")) << content_text();
  EXPECT_NE(content_text().find("N:Lee;Ann"), std::string::npos);
  EXPECT_GT(main.resized, 0);
  EXPECT_GT(view->displays, 0);
  EXPECT_GT(edit->displays, 0);
}

TEST_F(Panel, LinkPagesShareTheAddress) {
  host();
  auto p = panel();
  appconf::qri().set_attr("dataSymString", std::string("HTTPS://a.example.org"));
  p->show();
  EXPECT_EQ(p->currentPage, p->httpsPage);
  EXPECT_EQ(p->httpPage->get_field_text(), "a.example.org");
  p->switch_page(p->httpPage);
  EXPECT_EQ(content_text(), "HTTP://a.example.org");
  p->httpPage->set_field_text("b.example.org");
  p->switch_page(p->telPage);  // leaving a link page hands its address over
  EXPECT_EQ(content_text(), "tel:");  // an empty page composes its scheme alone
  p->switch_page(p->httpsPage);
  EXPECT_EQ(content_text(), "HTTPS://b.example.org");
  EXPECT_EQ(p->importButton->winfo_ismapped(), false);
  p->switch_page(p->vcardPage);
  tk::update();
  EXPECT_FALSE(p->importButton->grid_info().empty());
  p->switch_page(p->geoPage);
  EXPECT_TRUE(p->importButton->grid_info().empty());
}

// An undecodable vCard is reported, shown as plain text, and nothing is committed.
TEST_F(Panel, UndecodableVCardIsNotOverwritten) {
  host();
  auto p = panel();
  p->vcardPage->firstName->set("old form");
  const std::string text = "BEGIN:VCARD\nthis is no card at all";
  appconf::qri().set_attr("dataSymString", text);
  codedoc::q().data_set(text);
  const int grays = view->gray_outs;
  p->show();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], rs::vcard_status_message(2));
  EXPECT_EQ(p->currentPage, p->plainTextPage);
  EXPECT_EQ(p->typeCombo->get(), "Text (plain)");
  EXPECT_EQ(content_text(), text);
  EXPECT_EQ(document_text(), text);
  EXPECT_EQ(view->gray_outs, grays);
  EXPECT_EQ(p->vcardPage->firstName->get(), "old form");
  p->hide();  // the plain text page gives the same text back
  EXPECT_EQ(content_text(), text);
}

TEST_F(Panel, CommitConvertsLineEndsAndBytes) {
  host();
  auto p = panel();
  p->update_data(std::string("a|nb|Nc"));
  EXPECT_EQ(content_text(), "a\nb\nc");
  EXPECT_EQ(document_text(), "a\nb\nc");
  p->update_data(std::string("caf\xE9"));  // not UTF-8: read as Windows-1252
  EXPECT_EQ(content_text(), "café");
  p->update_data(std::string("x\x81y"));  // a byte Windows-1252 leaves undefined
  EXPECT_EQ(content_text(), "x\u0081y");
  EXPECT_EQ(document_text(), "x\u0081y");
  EXPECT_EQ(p->currentPage, p->httpPage);  // no page was loaded
}

TEST_F(Panel, FieldEditCommitsAtOnce) {
  host();
  auto p = panel();
  p->show();  // a hidden panel takes no keys
  p->switch_page(p->smsPage);
  p->smsPage->phoneField->entry->set("+49 170 1");
  key(*p->smsPage->phoneField->entry, "<KeyRelease-1>");
  tk::update();
  EXPECT_EQ(content_text(), "smsto:+491701");
  EXPECT_GT(content->gui_calls, 0);
}

TEST_F(Panel, ToggleKeepsOnePanelShown) {
  host();
  auto p = panel();
  auto batch = std::make_shared<wk::fakes::RecordPanel>();
  wk::register_pane<wk::IRecordPanel>(wk::roles::recordSheetBatch, batch);
  batch->shown = true;
  p->toggle();
  EXPECT_TRUE(p->visible());
  EXPECT_FALSE(batch->shown);
  auto order = stacking();
  EXPECT_EQ(order.back(), p->toggledFrame->path());  // raised above the other pane
  p->toggle();
  EXPECT_FALSE(p->visible());
  EXPECT_EQ(stacking().front(), p->toggledFrame->path());
}

TEST_F(Panel, ClearAndReset) {
  host();
  auto p = panel();
  appconf::qri().set_attr("dataSymString", std::string("tel:123"));
  p->show();
  p->vcardPage->path = "/somewhere";
  const std::string committed = content_text();
  p->clear();
  EXPECT_EQ(p->telPage->get_field_text(), "");
  EXPECT_EQ(p->currentPage, p->telPage);
  EXPECT_EQ(content_text(), committed);
  p->telPage->set_field_text("9");
  p->reset();
  EXPECT_FALSE(p->vcardPage->path);
  EXPECT_EQ(p->telPage->get_field_text(), "9");
}

TEST_F(Panel, EnteringTakesTheWheel) {
  auto p = panel();
  p->on_enter(tk::Event{});
  ASSERT_TRUE(wk::state().mouse_wheel.has());
  EXPECT_FALSE(tk::binding(".", "<Button-4>").empty());
  p->switch_page(p->vcardPage, false);
  EXPECT_EQ(wk::state().mouse_wheel(tk::Event{}), tk::Result::Break);
}

TEST_F(Panel, ThePanelTakesItsWidgetsAndWheelWithIt) {
  auto p = panel();
  p->on_enter(tk::Event{});
  auto frame = p->toggledFrame;
  wk::unregister_pane(wk::roles::recordSheet);
  p.reset();
  EXPECT_FALSE(frame->alive());
  tk::Event up;
  up.num = 4;
  EXPECT_EQ(wk::state().mouse_wheel(up), tk::Result::Continue);  // the stale hook does nothing
  tk::root()->event_generate("<Button-4>");
  tk::update();
  EXPECT_TRUE(background_errors.empty());
}

// With the real document: the composed text is what the generated code holds.
TEST_F(Panel, CommittedTextDecodesFromTheGeneratedCode) {
  host();
  auto p = panel();
  appconf::qri().set_attr("dataSymString", std::string("geo:48.1,11.5"));
  p->show();
  p->geoPage->latitudeField->set("52,52");
  p->geoPage->longitudeField->set("13.405");
  p->update_data();
  EXPECT_EQ(content_text(), "geo:52.520000,13.405000");
  auto symbols = decoded_view();
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0], "geo:52.520000,13.405000");
}

// A vCard 4.0 file of python3-vobject whose work telephone is a tel: URI with
// ";ext=102": imported, the generated code reads back with zbar, and its TEL
// is the number with the extension behind a pause, not a longer number.
TEST_F(Panel, ImportedCardWithAnExtensionDecodesWithTheRightNumber) {
  const auto dir = testkit::temp_folder();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(make_foreign_vcards(dir)) << "make_vcards.py failed";
  host();
  appconf::qr().set_attr("version", 10);  // room for the card
  codedoc::q().set_params(10, 2);
  auto p = panel();
  p->show();
  p->switch_page(p->vcardPage);
  p->vcardPage->import_vcard_file((dir / "vobject40.vcf").string());
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  std::filesystem::remove_all(dir);

  auto symbols = decoded_view();
  ASSERT_EQ(symbols.size(), 1u);
  const std::string& card = symbols[0];
  EXPECT_EQ(card, content_text());
  std::vector<std::string> lines;
  std::istringstream in(card);
  for (std::string l; std::getline(in, l);) lines.push_back(l.ends_with('\r') ? l.substr(0, l.size() - 1) : l);
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_EQ(lines.front(), "BEGIN:VCARD") << card;
  EXPECT_TRUE(has("TEL;WORK:+14186569254,102")) << card;
  EXPECT_TRUE(has("N:Picard;Jean-Luc;;;")) << card;
}

// A Latin-1 2.1 card whose note ends a line with CR LF and another with LF
// alone, imported: the stored text, the code zbar reads, closing and opening
// the editor, and a project file saved and loaded all keep "=0D=0A" and
// "=0A" as they came, and the form gets the carriage return back each time.
TEST_F(Panel, LineEndsOfAnImportedNoteSurviveTheCodeTheEditorAndTheProjectFile) {
  const auto dir = testkit::temp_folder();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(make_foreign_vcards(dir)) << "make_vcards.py failed";
  host();
  appconf::qr().set_attr("version", 12);  // room for the card
  codedoc::q().set_params(12, 1);
  auto p = panel();
  p->show();
  p->switch_page(p->vcardPage);
  p->vcardPage->import_vcard_file((dir / "latin21.vcf").string());
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();

  const std::string note = "Grüße\r|naus Köln|nund Bonn";
  const std::string stored = content_text();
  EXPECT_NE(stored.find("\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Gr=C3=BC=C3=9Fe=0D=0Aaus K=C3=B6ln=0Aund Bonn\n"),
            std::string::npos)
      << stored;
  auto symbols = decoded_view();
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0], stored);
  const contactcard::LoadResult read = contactcard::loads(tools::Value(symbols[0]));
  ASSERT_TRUE(read.record);
  EXPECT_EQ(read.record->at("note"), tools::Value(note));

  auto reopen = [&](const char* where) {
    p->hide();
    EXPECT_EQ(content_text(), stored) << where;
    p->show();
    EXPECT_EQ(p->currentPage, p->vcardPage) << where;
    EXPECT_EQ(p->vcardPage->note->get(), note) << where;
    p->hide();
    EXPECT_EQ(content_text(), stored) << where;
  };
  reopen("the editor closed and opened");
  // The project file keeps the text; loaded (its settings read back by the
  // store, as loading a project reads them), the editor shows the same.
  const std::string project = (dir / "card.json").string();
  appconf::save(project);
  appconf::new_project();
  EXPECT_NE(content_text(), stored);
  const tools::Map file = prjstore::load(project);
  const tools::Value saved = file.at("qri").as_map().at("dataSymString");
  EXPECT_EQ(saved, tools::Value(stored));
  appconf::qri().set_attr("dataSymString", saved);
  reopen("the project file read back");
  std::filesystem::remove_all(dir);
}

// An e-mail body of two lines: the code holds "%0D%0A", no raw line feed.
TEST_F(Panel, AMailBodyOfTwoLinesDecodesWithItsLineEndEscaped) {
  host();
  auto p = panel();
  appconf::qri().set_attr("dataSymString", std::string("mailto:a@b.de"));
  p->show();
  ASSERT_EQ(p->currentPage, p->mailtoPage);
  p->mailtoPage->bodyField->set("Hello|nBye");
  p->update_data();
  EXPECT_EQ(content_text(), "mailto:a@b.de?body=Hello%0D%0ABye");
  auto symbols = decoded_view();
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0], "mailto:a@b.de?body=Hello%0D%0ABye");
  // What a scanner reads comes back into the fields as two lines.
  p->mailtoPage->loads(symbols[0]);
  EXPECT_EQ(p->mailtoPage->bodyField->get(), "Hello|nBye|n");
}

// Escape symbols and line breaks typed into the Text, SMS, e-mail and link
// pages: the code zbar reads holds what the page composes from the typed
// characters, and showing the panel again puts the typed text back into the
// fields (and the committed text stays as it was).
TEST_F(Panel, TypedEscapeSymbolsAndLineBreaksReachTheCodeAsTyped) {
  host();
  appconf::qr().set_attr("version", 6);
  codedoc::q().set_params(6, 1);
  auto p = panel();
  p->show();
  auto box = [](rs::TextBoxField& f, const std::string& typed) {
    f.text->delete_("1.0", "end");
    f.text->insert("1.0", typed);
  };
  const std::string nl = "\n";
  for (const std::string& typed : std::vector<std::string>{"|", "||", "a|b", "Call|Anna or Tom|0815", "Tom | Jerry", "line|" + nl + "two"}) {
    SCOPED_TRACE(typed);
    // An entry holds a line break as "|n" (richentry's paste writes it so).
    const std::string oneLine = tools::replace_all(typed, nl, "|n");
    const std::string crlf = tools::replace_all(tools::replace_all(typed, nl, "%0D%0A"), " ", "%20");
    auto boxText = [](rs::TextBoxField& f) { return f.text->tk::Text::get("1.0", "end"); };
    struct Case {
      std::shared_ptr<rs::ContentTypePage> page;
      std::function<void()> type;
      std::string code;
      std::function<bool()> typedBack;
    } cases[] = {
        {p->plainTextPage, [&] { box(*p->plainTextPage->textBox, typed); }, typed,
         [&] { return boxText(*p->plainTextPage->textBox) == typed + nl; }},
        {p->smsPage,
         [&] {
           p->smsPage->phoneField->set("+12345");
           box(*p->smsPage->bodyField, typed);
         },
         "smsto:+12345:" + typed, [&] { return boxText(*p->smsPage->bodyField) == typed + nl; }},
        {p->mailtoPage,
         [&] {
           p->mailtoPage->emailField->set("a@b.de");
           p->mailtoPage->subjectField->set(oneLine);
           box(*p->mailtoPage->bodyField, typed);
         },
         "mailto:a@b.de?subject=" + crlf + "&body=" + crlf,
         [&] {
           return p->mailtoPage->subjectField->get() == oneLine && boxText(*p->mailtoPage->bodyField) == typed + nl;
         }},
        {p->httpsPage, [&] { p->httpsPage->set_field_text("x.example/" + oneLine); },
         "https://x.example/" + typed, [&] { return p->httpsPage->get_field_text() == "x.example/" + oneLine; }},
    };
    for (auto& c : cases) {
      if (c.page == p->httpsPage && typed.find('\n') != std::string::npos) continue;  // no address holds one
      SCOPED_TRACE(c.page->displayString);
      p->switch_page(c.page);
      p->clear();
      c.type();
      p->update_data();
      auto symbols = decoded_view();
      ASSERT_EQ(symbols.size(), 1u) << content_text();
      EXPECT_EQ(symbols[0], c.code) << content_text();
      const std::string committed = content_text();
      p->hide();
      p->show();
      EXPECT_EQ(p->currentPage, c.page);
      EXPECT_EQ(content_text(), committed);
      EXPECT_TRUE(c.typedBack());
    }
  }
}

// Texts with either escape symbol typed into the vCard page's fields, in a
// project whose escape symbol is "|" and in one whose symbol is "~": the
// code zbar reads is a card whose fields hold them as typed, and showing the
// panel again puts them back into the fields, the committed text unchanged.
// ("|" has a vCard form of its own, "=7C"; "~" stands in the card as it is.)
TEST_F(Panel, TypedVCardTextsReachTheCodeAsTypedWithEitherEscapeSymbol) {
  host();
  auto p = panel();
  for (const std::string esc : {"|", "~"}) {
    SCOPED_TRACE("escape symbol " + esc);
    appconf::prj().set_attr("escapeSymbol", esc);
    const codedoc::FormatSet formats(esc);
    codedoc::CodeDocument doc(10, 1, &formats);  // the editor's document while it lives
    p->show();
    p->switch_page(p->vcardPage);
    auto& v = *p->vcardPage;
    const struct Case {
      std::shared_ptr<rs::DataField> field;
      std::string typed;
    } cases[] = {
        {v.firstName, "Call~Anna"},      {v.firstName, "Call|Anna"}, {v.org, "Tom ~ Jerry"},
        {v.org, "Tom | Jerry"},          {v.eMail, "a~b@example.com"}, {v.title, "~A123 ~*x~?"},
        {v.note, "ends in ~"},           {v.note, "ends in |"},      {v.note, "~~|~|"},
        {v.city, "|A|b||"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      p->clear();
      c.field->entry->set(c.typed);
      key(*c.field->entry, "<KeyRelease-x>");
      tk::update();
      std::vector<std::string> symbols;
      // A typed escape symbol read as a format switch can make the encoding fail.
      EXPECT_NO_THROW(symbols = decoded_view(doc)) << content_text();
      ASSERT_EQ(symbols.size(), 1u) << content_text();
      auto read = contactcard::loads(tools::Value(symbols[0]));
      ASSERT_TRUE(read.record) << symbols[0];
      EXPECT_EQ(read.record->at(*c.field->vCode).as_text(), c.typed) << symbols[0];
      const std::string committed = content_text();
      p->hide();
      p->show();
      EXPECT_EQ(p->currentPage, p->vcardPage);
      EXPECT_EQ(c.field->get(), c.typed);
      EXPECT_EQ(content_text(), committed);
    }
    p->hide();
  }
  appconf::prj().set_attr("escapeSymbol", "|");
}

// A card file's characters are all literal, whatever the escape symbol:
// imported, the fields hold them as the file does, and so does the code.
TEST_F(Panel, AnImportedCardsEscapeSymbolsAreLiteral) {
  const auto dir = testkit::temp_folder();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  host();
  auto p = panel();
  const std::string note = "a~~b ~A end~ x|y||z|";
  {
    std::ofstream(dir / "card.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nNOTE:" << note
                                    << "\r\nEND:VCARD\r\n";
  }
  for (const std::string esc : {"|", "~"}) {
    SCOPED_TRACE("escape symbol " + esc);
    appconf::prj().set_attr("escapeSymbol", esc);
    const codedoc::FormatSet formats(esc);
    codedoc::CodeDocument doc(10, 1, &formats);
    p->show();
    p->switch_page(p->vcardPage);
    p->vcardPage->import_vcard_file((dir / "card.vcf").string());
    EXPECT_TRUE(dialogs.empty()) << dialogs.front();
    EXPECT_EQ(p->vcardPage->note->get(), note);
    std::vector<std::string> symbols;
    EXPECT_NO_THROW(symbols = decoded_view(doc)) << content_text();
    ASSERT_EQ(symbols.size(), 1u) << content_text();
    auto read = contactcard::loads(tools::Value(symbols[0]));
    ASSERT_TRUE(read.record) << symbols[0];
    EXPECT_EQ(read.record->at("note").as_text(), note) << symbols[0];
    p->hide();
  }
  appconf::prj().set_attr("escapeSymbol", "|");
  std::filesystem::remove_all(dir);
}

// An address typed or pasted with its own scheme on either link page, then
// the other Type chosen: one well-formed link each time, its page in Type.
TEST_F(Panel, AnAddressWithItsOwnSchemeGetsNoSecondOne) {
  host();
  auto p = panel();
  p->show();
  struct Case {
    bool startSecure;
    std::string typed, code, page;
    bool switchAfter;
    std::string codeAfter;
  } cases[] = {
      {false, "https://secure.example/p", "https://secure.example/p", "URL secure (https link)", true,
       "http://secure.example/p"},
      {true, "https://shop.example/cart", "https://shop.example/cart", "URL secure (https link)", true,
       "http://shop.example/cart"},
      {false, "http://a.example/x", "http://a.example/x", "URL (http link)", true, "https://a.example/x"},
      {true, "HTTP://a.example/x", "HTTP://a.example/x", "URL (http link)", true, "HTTPS://a.example/x"},
      {true, "Https://a.example/x", "Https://a.example/x", "URL secure (https link)", false, ""},
      {false, "a.example/x", "http://a.example/x", "URL (http link)", true, "https://a.example/x"},
      {true, "a.example/x", "https://a.example/x", "URL secure (https link)", true, "http://a.example/x"},
      {false, "http://https://b.example", "https://b.example", "URL secure (https link)", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    p->switch_page(c.startSecure ? std::static_pointer_cast<rs::ContentTypePage>(p->httpsPage)
                                 : std::static_pointer_cast<rs::ContentTypePage>(p->httpPage));
    p->clear();
    p->httpPage->loadedUri.clear();
    p->httpsPage->loadedUri.clear();
    auto& entry = *(c.startSecure ? p->httpsPage->urlField->entry : p->httpPage->urlField->entry);
    entry.set(c.typed);
    key(entry, "<KeyRelease-x>");
    tk::update();
    EXPECT_EQ(p->typeCombo->get(), c.page);
    EXPECT_EQ(p->currentPage->displayString, c.page);
    EXPECT_EQ(content_text(), c.code);
    auto symbols = decoded_view();
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0], c.code);
    if (!c.switchAfter) continue;
    const bool secure = p->currentPage == p->httpsPage;
    p->switch_page(secure ? std::static_pointer_cast<rs::ContentTypePage>(p->httpPage)
                          : std::static_pointer_cast<rs::ContentTypePage>(p->httpsPage));
    EXPECT_EQ(content_text(), c.codeAfter);
    symbols = decoded_view();
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0], c.codeAfter);
  }
  // Set without an edit event, then another Type chosen: the chosen one gives the scheme.
  p->switch_page(p->httpsPage);
  p->httpsPage->set_field_text("https://c.example");
  p->switch_page(p->httpPage);
  EXPECT_EQ(p->currentPage, p->httpPage);
  EXPECT_EQ(content_text(), "http://c.example");
}

// --- the wheel inside a scrolled cell -------------------------------------------------------

// As the main window holds the panels: in the interior of a scrolled cell
// lower than they are.
class PanelInScrolledCell : public Panel {
 protected:
  void SetUp() override {
    Panel::SetUp();
    cell->grid_remove();
    outer = tk::make<wk::VerticalScrolledFrame>(tk::root());
    outer->grid({{"row", 1}, {"column", 0}, {"sticky", "nw"}});
    outer->canvas->configure({{"height", 150}});
    tk::root()->geometry("");
    host();
  }
  // A wheel turn over the widget, through the hook the panel installed.
  void wheel(const tk::Widget& over, int button) {
    tk::Event e;
    e.num = button;
    e.x_root = over.winfo_rootx() + 3;
    e.y_root = over.winfo_rooty() + 3;
    wk::state().mouse_wheel(e);
    tk::update();
  }
  double outer_top() const { return outer->canvas->canvasy(0); }
  std::shared_ptr<wk::VerticalScrolledFrame> outer;
};

TEST_F(PanelInScrolledCell, TheFormScrollsToItsEndThenTheCellAroundIt) {
  auto p = rs::RecordsheetPanel::create(outer->interior);
  wk::register_pane<wk::IRecordPanel>(wk::roles::recordSheet, p);
  appconf::qri().set_attr("dataSymString", std::string("BEGIN:VCARD|nFN:Ann|nEND:VCARD"));
  p->show();
  ASSERT_EQ(p->currentPage, p->vcardPage);
  tk::update();
  outer->fit_content();
  tk::update();
  auto& form = *p->vcardPage->scrollFrame;
  ASSERT_TRUE(form.scrolling());
  ASSERT_TRUE(outer->scrolling());
  p->on_enter(tk::Event{});
  const auto& over = *p->vcardPage->firstName->entry;
  int turns = 0;
  while (form.can_scroll(1) && turns < 200) {
    wheel(over, 5);
    ++turns;
    EXPECT_EQ(outer_top(), 0) << "the form moves first";
  }
  EXPECT_GT(turns, 0);
  // At the form's end the cell around the panel moves, down to the Note field.
  auto& note = *p->vcardPage->note->entry;
  auto seen = [&] {
    return note.winfo_rooty() >= outer->canvas->winfo_rooty() &&
           note.winfo_rooty() + note.winfo_height() <= outer->canvas->winfo_rooty() + outer->canvas->winfo_height();
  };
  for (int i = 0; i < 200 && outer->can_scroll(1); ++i) wheel(over, 5);
  EXPECT_GT(outer_top(), 0);
  EXPECT_TRUE(seen()) << "Note at " << note.winfo_rooty() << ", cell " << outer->canvas->winfo_rooty() << " + "
                      << outer->canvas->winfo_height();
  // Up over the panel's header, where no form is, the form still goes
  // first: the page owns the wheel.
  const double cellTop = outer_top();
  wheel(*p->typeCombo->label, 4);
  EXPECT_TRUE(form.can_scroll(1));
  EXPECT_EQ(outer_top(), cellTop);
}

TEST_F(PanelInScrolledCell, TheBatchPanelsBodyScrollsTheCell) {
  auto sheet = panel();
  auto batch = rs::RecordsheetPanel::create<rs::BatchmanagerPanel>(outer->interior);
  wk::register_pane<wk::IRecordPanel>(wk::roles::recordSheetBatch, batch);
  batch->show();
  tk::update();
  outer->fit_content();
  tk::update();
  ASSERT_TRUE(outer->scrolling());
  batch->on_enter(tk::Event{});
  auto& label = *batch->batchDataPage->labelDataFile;
  for (int i = 0; i < 200 && outer->can_scroll(1); ++i) wheel(label, 5);
  EXPECT_GT(outer_top(), 0);
  EXPECT_FALSE(outer->can_scroll(1));
  for (int i = 0; i < 200 && outer->can_scroll(-1); ++i) wheel(label, 4);
  EXPECT_EQ(outer_top(), 0);
}

// --- the batch variant ------------------------------------------------------------------

TEST_F(Panel, BatchVariantShowsTheSeriesPages) {
  host();
  auto sheet = panel();
  auto batch = rs::RecordsheetPanel::create<rs::BatchmanagerPanel>(cell);
  wk::register_pane<wk::IRecordPanel>(wk::roles::recordSheetBatch, batch);
  EXPECT_EQ(batch->toggledFrame->labelTitle->get(), "Batchmanager");
  EXPECT_FALSE(batch->importButton);
  ASSERT_EQ(batch->pages.size(), 2u);
  EXPECT_EQ(batch->pages[0]->displayString, "Batch: Multiple QR Codes");
  EXPECT_EQ(batch->pages[1]->displayString, "Batch: Multiple vCard QR Codes");
  EXPECT_EQ(tk::callv({batch->typeCombo->combo->path(), "cget", "-values"}).strings().size(), 2u);
  EXPECT_EQ(batch->currentPage, batch->pages[0]);
  // The series layout lies in the page's own frame, in the panel's page area.
  ASSERT_TRUE(batch->batchDataPage->labelDataFile);
  EXPECT_EQ(batch->batchDataPage->ContentTypePage::frame->master_path(), batch->pageFrame->path());
  EXPECT_TRUE(batch->batchDataPage->labelDataFile->path().starts_with(
      batch->batchDataPage->ContentTypePage::frame->path() + "."));

  struct Case {
    std::string text;
    std::shared_ptr<rs::ContentTypePage> page;
  } cases[] = {{"BEGIN:VCARD\nVERSION:2.1\nEND:VCARD", batch->batchVCardPage},
               {" BEGIN:VCARD", batch->batchDataPage},
               {"", batch->batchDataPage},
               {"tel:1", batch->batchDataPage}};
  for (const auto& c : cases) {
    appconf::qri().set_attr("dataSymString", c.text);
    sheet->show();  // the batch variant takes over from the content editor
    batch->toggle();
    EXPECT_FALSE(sheet->visible());
    EXPECT_TRUE(batch->visible());
    EXPECT_EQ(batch->currentPage, c.page) << c.text;
    EXPECT_EQ(content_text(), c.text);  // no page composes: the content stays
    batch->switch_page(batch->pages[0]);
    batch->switch_page(batch->pages[1]);
    EXPECT_EQ(content_text(), c.text);
    batch->toggle();
    EXPECT_FALSE(batch->visible());
  }
}

TEST_F(Panel, BatchResetAndReleaseGrabs) {
  host();
  auto sheet = panel();
  auto batch = rs::RecordsheetPanel::create<rs::BatchmanagerPanel>(cell);
  sheet->vcardPage->path = "/kept";
  appconf::prj().set_attr("path", std::string("/tmp"));
  batch->batchDataPage->outputFolder = "/elsewhere";
  batch->reset();
  EXPECT_EQ(batch->batchDataPage->outputFolder, "/tmp/glyr-output");
  EXPECT_EQ(sheet->vcardPage->path, "/kept");

  batch->release_grabs();
  EXPECT_TRUE(batch->batchDataPage->stopRequested);
  EXPECT_TRUE(batch->batchVCardPage->stopRequested);
  EXPECT_FALSE(batch->batchDataPage->running);
  EXPECT_EQ(content->ok, 2);  // both pages: the status shows the work as done
  EXPECT_EQ(main.unblocks, 2);
}

}  // namespace
