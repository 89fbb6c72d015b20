// The field widgets and the content pages in real Tk widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "appconf/appconf.h"
#include "recordsheet/pages.h"
#include "richentry/richentry.h"
#include "rs_fixture.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "tools/text.h"

namespace rs = recordsheet;
namespace wk = widgetkit;

namespace {

std::pair<int, int> cell(const tk::Widget& w) {
  auto info = w.grid_info();
  return {std::stoi(info.at("row")), std::stoi(info.at("column"))};
}

// --- fields -----------------------------------------------------------------------------------

class Fields : public RsTest {};

TEST_F(Fields, DefaultCaptionsAndRows) {
  auto f = area();
  rs::DataField data(std::nullopt, f);
  rs::TextBoxField box(std::nullopt, f);
  rs::EmailField mail(std::nullopt, f);
  rs::PhoneField phone(std::nullopt, f);
  rs::WebsiteField web(std::nullopt, f);
  rs::CoordinateField coord(std::nullopt, f);
  rs::DataField empty("", f);
  EXPECT_EQ(data.label->cget("text"), "Text");
  EXPECT_EQ(box.label->cget("text"), "Body");
  EXPECT_EQ(mail.label->cget("text"), "eMail address");
  EXPECT_EQ(phone.label->cget("text"), "Text");
  EXPECT_EQ(web.label->cget("text"), "Text");
  EXPECT_EQ(coord.label->cget("text"), "Text");
  EXPECT_EQ(empty.label->cget("text"), "");
  EXPECT_EQ(mail.vCode, "email");
  EXPECT_EQ(web.vCode, "website");
  EXPECT_FALSE(data.vCode);
  EXPECT_EQ(rs::EmailField("eMail", f, "eMail").vCode, "eMail");
  EXPECT_EQ(rs::EmailField("eMail", f, "").vCode, "email");  // an empty code keeps the kind's

  // Caption and input share a row; the next field is ten rows further.
  EXPECT_EQ(cell(*data.label).second, 0);
  EXPECT_EQ(cell(*data.entry), std::make_pair(cell(*data.label).first, 1));
  EXPECT_EQ(cell(*box.label).first, cell(*data.label).first + 10);
  EXPECT_EQ(cell(*box.text).first, cell(*box.label).first);
  EXPECT_EQ(data.entry->grid_info().at("columnspan"), "100");
  EXPECT_FALSE(box.entry);
}

TEST_F(Fields, FieldsWithoutMasterGoIntoPFrame) {
  auto f = area();
  wk::set_pFrame(f);
  rs::DataField d;
  EXPECT_EQ(d.label->master_path(), f->path());
  EXPECT_EQ(d.entry->master_path(), f->path());
}

TEST_F(Fields, MarkErrorColoursTheCaption) {
  auto f = area();
  rs::EmailField mail(std::nullopt, f);
  const std::string normal = mail.label->cget("foreground");
  mail.set("ann@example.org");
  mail.mark_error(true);
  EXPECT_EQ(mail.label->cget("foreground"), "red");
  mail.mark_error();
  EXPECT_EQ(mail.label->cget("foreground"), normal);
  mail.set("a@@b");
  mail.mark_error();
  EXPECT_EQ(mail.label->cget("foreground"), "red");
  mail.set("");  // an empty text is never in error
  mail.mark_error();
  EXPECT_EQ(mail.label->cget("foreground"), normal);
}

TEST_F(Fields, ReadingsOfTheKinds) {
  auto f = area();
  rs::TextBoxField box(std::nullopt, f);
  box.set("a|nb");
  EXPECT_EQ(box.text->tk::Text::get("1.0", "end"), "a\nb\n");
  EXPECT_EQ(box.get(), "a|nb|n");
  box.set("abc|");
  EXPECT_EQ(box.get(), "abc|n");
  box.set("");
  EXPECT_EQ(box.get(), "|n");

  rs::PhoneField phone(std::nullopt, f);
  phone.set("0049 (0)30-123/45");
  EXPECT_EQ(phone.entry->get(), "+493012345");
  phone.entry->set("030 12 34");  // typed by hand: the entry keeps it, get normalises
  EXPECT_EQ(phone.entry->get(), "030 12 34");
  EXPECT_EQ(phone.get(), "0301234");
  phone.entry->set("- / ()");
  EXPECT_FALSE(phone.validate());  // nothing left: empty, no error

  rs::CoordinateField coord(std::nullopt, f);
  coord.set("48,137");
  EXPECT_EQ(coord.get(), "48.137");
  EXPECT_FALSE(coord.validate());
  coord.set("1,000,5");
  EXPECT_TRUE(coord.validate());

  rs::WebsiteField web(std::nullopt, f);
  web.set("HTTPS://WWW.EXAMPLE.ORG");
  EXPECT_FALSE(web.validate());
  EXPECT_EQ(web.get(), "HTTPS://WWW.EXAMPLE.ORG");  // shows what the user typed
}

TEST_F(Fields, SpacerTakesARowBelowAllRowsInUse) {
  auto f = area();
  rs::DataField a("a", f);
  rs::SpacerLine spacer(f);
  rs::DataField b("b", f);
  auto slaves = tk::callv({"grid", "slaves", f->path(), "-column", 0}).strings();
  ASSERT_EQ(slaves.size(), 3u);  // b, the spacer, a (newest first)
  auto info = tk::callv({"grid", "info", slaves[1]}).strings();
  ASSERT_GE(info.size(), 6u);
  ASSERT_EQ(info[4], "-row");
  const int spacer_row = std::stoi(info[5]);
  EXPECT_GT(spacer_row, cell(*a.label).first);
  EXPECT_EQ(cell(*b.label).first, cell(*a.label).first + 10);
}

// --- pages ----------------------------------------------------------------------------------------

class Pages : public RsTest {
 protected:
  template <class P>
  std::shared_ptr<P> page() {
    auto p = std::make_shared<P>();
    p->init_gui(area());
    return p;
  }
};

TEST_F(Pages, TypeNamesAndSchemes) {
  struct Case {
    std::shared_ptr<rs::UriTypePage> page;
    std::string display, uri;
  } cases[] = {{std::make_shared<rs::PlainTextPage>(), "Text (plain)", ""},
               {std::make_shared<rs::HttpUrlPage>(), "URL (http link)", "http://"},
               {std::make_shared<rs::HttpsUrlPage>(), "URL secure (https link)", "https://"},
               {std::make_shared<rs::TelPage>(), "Telephone number (direct dial)", "tel:"},
               {std::make_shared<rs::GeoPage>(), "Geo coordinates", "geo:"},
               {std::make_shared<rs::SmsPage>(), "SMS (phone text message)", "smsto:"},
               {std::make_shared<rs::MailtoPage>(), "eMail", "mailto:"},
               {std::make_shared<rs::VCardPage>(), "vCard (contact data)", "generic:xcvyxvckdsfkjeiw"}};
  for (auto& c : cases) {
    EXPECT_EQ(c.page->displayString, c.display);
    EXPECT_EQ(c.page->uri, c.uri);
  }
  EXPECT_EQ(rs::ContentTypePage().displayString, "minimal:dev");
  EXPECT_EQ(rs::SmsPage().example, "+15555550123");
  rs::ContentTypePage base;
  EXPECT_FALSE(base.checks(""));
  EXPECT_THROW(base.dumps(), tools::AttributeError);
  auto f = area();
  base.init_gui(f);  // no fields: no weights, no failure
  EXPECT_EQ(base.frame->grid_rowconfigure(0, "weight"), "0");
}

// Loading a content text and composing it at once.
TEST_F(Pages, LoadThenCompose) {
  auto plain = page<rs::PlainTextPage>();
  auto http = page<rs::HttpUrlPage>();
  auto tel = page<rs::TelPage>();
  auto geo = page<rs::GeoPage>();
  auto sms = page<rs::SmsPage>();
  auto mail = page<rs::MailtoPage>();
  struct Case {
    rs::UriTypePage* page;
    std::string loaded, composed;
  } cases[] = {
      // Doubled escape symbols are one in the fields and doubled again when composed.
      {plain.get(), "Tom || Jerry", "Tom || Jerry"},
      {plain.get(), "a||", "a|||"},  // the final "|" the one-line form drops on reading
      {plain.get(), "http://x", "http://x"},
      {plain.get(), "a|nb", "a|nb"},
      {http.get(), "Http://x", "Http://x"},
      {tel.get(), "TEL:+12 345", "TEL:+12345"},
      {tel.get(), " tel:123", " tel:123"},
      {tel.get(), "abc", "abctel:"},
      {geo.get(), "GEO:1,2", "GEO:1.000000,2.000000"},
      {geo.get(), "geo:12", "geo:"},
      {geo.get(), "geo:1,2?z=3", "geo:1.000000,2.000000?z=3"},
      {geo.get(), "geo:1,2;u=30", "geo:1.000000,2.000000;u=30"},
      {sms.get(), "SMSTO:+12345:Hi", "SMSTO:+12345:Hi"},
      {sms.get(), "smsto:+12345", "smsto:+12345"},
      {sms.get(), "smsto:+12345:a|nb", "smsto:+12345:a|nb"},
      {mail.get(), "mailto:x?subject=Hi%20%26%20bye", "mailto:x?subject=Hi%20%26%20bye"},
      {mail.get(), "mailto:x?subject=s&body=b", "mailto:x?subject=s&body=b"},
      {mail.get(), "mailto:a@b.c?cc=d@e.f&bcc=g@h.i", "mailto:a@b.c?cc=d@e.f&bcc=g@h.i"},
      {mail.get(), "mailto:?subject=s", "mailto:?subject=s"},
      {http.get(), "|Ahttp://x||y", "|Ahttp://x||y"},
      {sms.get(), "smsto:+12345:Call||Anna", "smsto:+12345:Call||Anna"},
      {mail.get(), "mailto:x?subject=a||b&body=c||d", "mailto:x?subject=a||b&body=c||d"},
      {mail.get(), "mailto:x?subject=Hi|nthere", "mailto:x?subject=Hi%0D%0Athere"},
  };
  for (auto& c : cases) {
    c.page->loads(c.loaded);
    EXPECT_EQ(c.page->dumps(), c.composed) << c.loaded;
  }
  EXPECT_EQ(plain->textBox->get(), "a|nb|n");
  plain->loads("Tom || Jerry|n||");
  EXPECT_EQ(plain->textBox->text->tk::Text::get("1.0", "end"), "Tom | Jerry\n|\n");
  mail->loads("mailto:x?subject=a%0D%0Ab");
  EXPECT_EQ(mail->subjectField->get(), "a|nb");
}

TEST_F(Pages, FieldsAfterLoading) {
  auto sms = page<rs::SmsPage>();
  sms->loads("smsto:+12345:at 10:30");
  EXPECT_EQ(sms->phoneField->get(), "+12345");
  EXPECT_EQ(sms->bodyField->get(), "at 10:30|n");

  auto mail = page<rs::MailtoPage>();
  mail->loads("mailto:x?Subject=s");
  EXPECT_EQ(mail->subjectField->get(), "");
  mail->loads("mailto:J%C3%BCrgen@x.de?subject=Gr%C3%BC%C3%9Fe&body=l1|nl2");
  EXPECT_EQ(mail->emailField->get(), "Jürgen@x.de");
  EXPECT_EQ(mail->subjectField->get(), "Grüße");
  EXPECT_EQ(mail->bodyField->text->tk::Text::get("1.0", "end"), "l1\nl2\n");
  // The form the page composes: the text box holds plain line feeds, no
  // carriage-return glyph, and composing gives the text back.
  mail->loads("mailto:x?body=l1%0D%0Al2");
  EXPECT_EQ(mail->bodyField->text->tk::Text::get("1.0", "end"), "l1\nl2\n");
  EXPECT_EQ(mail->dumps(), "mailto:x?body=l1%0D%0Al2");

  auto geo = page<rs::GeoPage>();
  geo->latitudeField->set("10,5");
  geo->longitudeField->set("-20.25");
  EXPECT_EQ(geo->dumps(), "geo:10.500000,-20.250000");
  geo->latitudeField->set("abc");
  EXPECT_EQ(geo->dumps(), "geo:");
  geo->loads("geo:1,2;u=30");
  geo->latitudeField->set("");  // while the number is missing the rest waits
  EXPECT_EQ(geo->dumps(), "geo:");
  geo->latitudeField->set("3");
  EXPECT_EQ(geo->dumps(), "geo:3.000000,2.000000;u=30");
  geo->clear();
  geo->latitudeField->set("1");
  geo->longitudeField->set("1");
  EXPECT_EQ(geo->dumps(), "geo:1.000000,1.000000");
}

TEST_F(Pages, LinkPages) {
  auto http = page<rs::HttpUrlPage>();
  for (auto [typed, composed] : {std::pair<std::string, std::string>{"x", "http://x"},
                                 {"HTTP://x", "HTTP://x"},
                                 {"https://x", "https://x"},  // an address with its own scheme keeps it
                                 {"Https://x|y", "Https://x||y"}}) {
    http->set_field_text(typed);
    EXPECT_EQ(http->dumps(), composed);
  }
  http->loads("Http://x");
  http->set_field_text("");
  EXPECT_EQ(http->dumps(), "Http://");
  EXPECT_EQ(http->current_uri(), "Http://");
  http->loads("no scheme here");
  EXPECT_EQ(http->current_uri(), "http://");
  EXPECT_EQ(http->prefix, "no scheme here");

  auto https = page<rs::HttpsUrlPage>();
  https->loads("HTTP://a.b", "http://");
  https->loaded_uri_to_https();
  EXPECT_EQ(https->dumps(), "HTTPS://a.b");
  http->loads("https://a.b", "https://");
  http->loaded_uri_to_http();
  EXPECT_EQ(http->dumps(), "http://a.b");

  auto tel = page<rs::TelPage>();
  tel->loads("xtel:1");
  tel->clear();
  EXPECT_EQ(tel->dumps(), "xtel:");
}

TEST_F(Pages, ChecksLooksAtTheCleanedTextsStart) {
  auto tel = page<rs::TelPage>();
  EXPECT_TRUE(tel->checks("TEL:123"));
  EXPECT_FALSE(tel->checks("call tel:123"));
  // Markup the document removes does not hide the scheme; it stays as prefix.
  appconf::new_project();
  EXPECT_TRUE(tel->checks("|Atel:123"));
  tel->loads("|Atel:123");
  EXPECT_EQ(tel->prefix, "|A");
  EXPECT_EQ(tel->dumps(), "|Atel:123");
  auto plain = page<rs::PlainTextPage>();
  for (std::string s : {"", "abc", "http://x"}) EXPECT_FALSE(plain->checks(s));
  auto vc = page<rs::VCardPage>();
  EXPECT_TRUE(vc->checks("Begin:vCard|n"));
  EXPECT_FALSE(vc->checks(" BEGIN:VCARD"));
}

// A text from the main entry with format switches or wildcards in what would
// be a field: loading and composing at once gives it back unchanged (opening
// the editor does not change the code); an edit composes what the field shows.
TEST_F(Pages, SyntaxTheFieldsCannotHoldStaysUntilAnEdit) {
  appconf::new_project();
  auto plain = page<rs::PlainTextPage>();
  auto sms = page<rs::SmsPage>();
  auto http = page<rs::HttpUrlPage>();
  struct Case {
    rs::UriTypePage* page;
    std::string loaded;
  } cases[] = {
      {plain.get(), "|0123456"}, {plain.get(), "x|*y"}, {plain.get(), "Tom | Jerry"},
      {sms.get(), "smsto:+1:a|Ab"}, {http.get(), "http://x|Ty"},
      // Ending in "|": the composition keeps the one the commit drops.
      {plain.get(), "x|A||"}, {plain.get(), "Tom|"}, {plain.get(), "|b|||"},
      {sms.get(), "smsto:+1:a|*||"}, {http.get(), "http://x|?|"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.loaded);
    c.page->loads(c.loaded);
    // As the panel commits it.
    EXPECT_EQ(richentry::unescape_newlines(c.page->dumps()), c.loaded);
    EXPECT_EQ(richentry::unescape_newlines(c.page->dumps()), c.loaded);
  }
  plain->loads("|0123456");
  plain->textBox->text->insert("end -1c", "7");
  EXPECT_EQ(plain->dumps(), "||01234567");
  http->loads("http://x|Ty");
  http->loadedUri = "HTTP://";  // the scheme changed: composed anew
  EXPECT_EQ(http->dumps(), "HTTP://x||Ty");
  sms->loads("smsto:+1:a|Ab");
  sms->clear();
  EXPECT_EQ(sms->dumps(), "smsto:");
}

// A project with another escape symbol: the pages double that one, and a
// "|" stays as typed (a final one included, which the one-line form would drop).
TEST_F(Pages, TheDocumentsEscapeSymbolIsTheOneEscaped) {
  appconf::new_project();
  const codedoc::FormatSet hash("#");
  codedoc::CodeDocument doc(3, 1, &hash);
  auto plain = page<rs::PlainTextPage>();
  plain->textBox->text->insert("1.0", "a#b|c|");
  const std::string composed = plain->dumps();
  EXPECT_EQ(composed, "a##b|c||");
  const std::string data = richentry::unescape_newlines(composed);  // as the panel commits it
  EXPECT_EQ(doc.get_cleaned_dataSymString(data), "a#b|c|");
  plain->loads(richentry::escape_newlines(data));
  EXPECT_EQ(plain->textBox->text->tk::Text::get("1.0", "end"), "a#b|c|\n");
  auto sms = page<rs::SmsPage>();
  sms->phoneField->set("+1");
  sms->bodyField->set("x#y|z");
  EXPECT_EQ(sms->dumps(), "smsto:+1:x##y|z");
  sms->loads("smsto:+1:x##y|z");
  EXPECT_EQ(sms->bodyField->get(), "x#y|z|n");
}

TEST_F(Pages, AffixEntriesTakeNoPartInTheText) {
  auto tel = page<rs::TelPage>();
  tel->build_affix_entries();
  ASSERT_TRUE(tel->prefixEntry && tel->suffixEntry);
  EXPECT_EQ(tel->prefixEntry->master_path(), tel->frame->path());
  EXPECT_GT(cell(*tel->suffixEntry).first, cell(*tel->prefixEntry).first);
  tel->prefixEntry->set("pre");
  tel->loads("tel:1");
  EXPECT_EQ(tel->dumps(), "tel:1");
}

// The bindings made while the fields were built reach the hook installed later.
TEST_F(Pages, FieldEditsReachTheHookInstalledAfterwards) {
  auto tel = page<rs::TelPage>();
  int calls = 0;
  tel->update_func = [&] { ++calls; };
  key(*tel->phoneField->entry, "<KeyRelease-a>");
  tk::update();
  EXPECT_EQ(calls, 1);
  tel->phoneField->entry->event_generate("<<menu_modified>>");
  tk::update();
  EXPECT_EQ(calls, 2);
  auto sms = page<rs::SmsPage>();
  int smsCalls = 0;
  sms->update_func = [&] { ++smsCalls; };
  key(*sms->bodyField->text, "<KeyRelease-b>");
  tk::update();
  EXPECT_EQ(smsCalls, 1);
}

// --- vCard page -------------------------------------------------------------------------------------

class VCardPageTest : public RsTest {
 protected:
  void SetUp() override {
    RsTest::SetUp();
    dir = testkit::temp_folder();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    vc = std::make_shared<rs::VCardPage>();
    vc->init_gui(area());
    vc->update_func = [this] { ++hookCalls; };
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    RsTest::TearDown();
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }

  std::filesystem::path dir;
  std::shared_ptr<rs::VCardPage> vc;
  int hookCalls = 0;
};

TEST_F(VCardPageTest, FormOrderAndCaptions) {
  ASSERT_EQ(vc->fields.size(), 26u);
  std::vector<std::string> keys;
  for (auto& f : vc->fields) keys.push_back(f->vCode.value_or("?"));
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "prefix", "firstName", "lastName", "jobTitle", "organisation", "website", "eMail", "telWork",
                      "telHome", "mobile", "fax", "street", "extendedAddress", "postalCode", "city", "province",
                      "country", "postBox", "street2", "extendedAddress2", "postalCode2", "city2", "province2",
                      "country2", "postBox2", "note"}));
  EXPECT_EQ(vc->code2->label->cget("text"), "Postal code");
  EXPECT_EQ(vc->eMail->label->cget("text"), "eMail");
  EXPECT_EQ(vc->eMail->vCode, "eMail");
  EXPECT_EQ(vc->telWork->label->cget("text"), "Work phone*");
  EXPECT_TRUE(std::dynamic_pointer_cast<rs::PhoneField>(vc->fax));
  EXPECT_TRUE(std::dynamic_pointer_cast<rs::WebsiteField>(vc->website));
  EXPECT_EQ(vc->frame, vc->scrollFrame->interior);
  EXPECT_EQ(vc->namePrefix->label->master_path(), vc->scrollFrame->interior->path());
}

TEST_F(VCardPageTest, ComposeAndLoad) {
  const std::string empty = vc->dumps();
  EXPECT_TRUE(empty.starts_with("BEGIN:VCARD|n")) << empty;
  EXPECT_EQ(empty.find('\n'), std::string::npos);

  vc->telWork->set("0049 30 123");
  vc->org->set("A&B");
  vc->city->set("Berlin");
  vc->city2->set("Bonn");
  std::string text = vc->dumps();
  EXPECT_NE(text.find("TEL;WORK:+4930123"), std::string::npos) << text;

  vc->clear();
  vc->firstName->set("stale");
  EXPECT_TRUE(vc->loads(tools::replace_all(text, "A&B", "A&amp;B")));
  EXPECT_EQ(vc->org->get(), "A&B");
  EXPECT_EQ(vc->telWork->get(), "+4930123");
  EXPECT_EQ(vc->city2->get(), "Bonn");
  EXPECT_EQ(vc->firstName->get(), "");  // cleared first
  EXPECT_EQ(hookCalls, 1);
  EXPECT_TRUE(dialogs.empty());
}

// A card with a wildcard and a format switch (written in the main entry):
// loaded, it composes back unchanged, as the other pages keep such a text,
// until a field is edited; a doubled escape symbol is one in its field.
TEST_F(VCardPageTest, SyntaxTheFormCannotHoldStaysUntilAnEdit) {
  appconf::new_project();
  const std::string card = "BEGIN:VCARD|nVERSION:2.1|nN:Lee;Ann|*;;;|nORG:|A123|nEND:VCARD";
  EXPECT_TRUE(vc->loads(card));
  EXPECT_EQ(vc->firstName->get(), "Ann|*");
  EXPECT_EQ(vc->dumps(), card);
  vc->firstName->set("Ann");
  EXPECT_EQ(vc->dumps().find("|A"), std::string::npos) << vc->dumps();
  EXPECT_TRUE(vc->loads("BEGIN:VCARD|nVERSION:2.1|nN:Lee;Ann||Bo;;;|nEND:VCARD"));
  EXPECT_EQ(vc->firstName->get(), "Ann|Bo");
}

TEST_F(VCardPageTest, UndecodableTextKeepsTheForm) {
  vc->firstName->set("kept");
  EXPECT_FALSE(vc->loads("BEGIN:VCARD|nthis is no card"));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], rs::vcard_status_message(2));
  EXPECT_EQ(vc->firstName->get(), "kept");
  EXPECT_EQ(hookCalls, 0);
}

TEST_F(VCardPageTest, ScrollOneUnitWhateverTheDelta) {
  for (int i = 0; i < 40; ++i) rs::DataField("pad", vc->frame);  // make the form taller than the view
  tk::root()->geometry("400x200+0+0");
  tk::update();
  auto top = [&] { return std::stod(vc->scrollFrame->canvas->saved_yview().substr(0, 8)); };
  if (!vc->scrollFrame->scrolling()) GTEST_SKIP() << "the form fits the window";
  tk::Event down;
  down.num = 5;
  vc->scroll(down);
  vc->scroll(down);
  const double two = top();
  EXPECT_GT(two, 0.0);
  tk::Event up;
  up.delta = 1;
  vc->scroll(up);
  tk::Event up120;
  up120.delta = 120;
  vc->scroll(up120);
  EXPECT_DOUBLE_EQ(top(), 0.0);
  tk::Event minus;
  minus.delta = -120;
  vc->scroll(minus);
  tk::Event b4;
  b4.num = 4;
  vc->scroll(b4);
  EXPECT_DOUBLE_EQ(top(), 0.0);
}

// Cards written by other programs: python3-vobject (vCard 3.0) and an
// Android-style 2.1 card with quoted-printable values.
TEST_F(VCardPageTest, ImportsCardsOfOtherPrograms) {
  ASSERT_TRUE(make_foreign_vcards(dir)) << "make_vcards.py failed";

  vc->import_vcard_file(file("vobject30.vcf"));
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  EXPECT_EQ(vc->firstName->get(), "Ann");
  EXPECT_EQ(vc->lastName->get(), "Lee");
  EXPECT_EQ(vc->namePrefix->get(), "Dr.");
  EXPECT_EQ(vc->org->get(), "Glyph & Co");
  EXPECT_EQ(vc->eMail->get(), "ann.lee@example.org");
  EXPECT_EQ(vc->telWork->get(), "+49301234567");
  EXPECT_EQ(vc->mobile->get(), "+491707654321");
  EXPECT_EQ(vc->street->get(), "Hauptstraße 5");
  EXPECT_EQ(vc->city->get(), "Berlin");
  EXPECT_EQ(vc->website->get(), "https://www.example.org/ann");

  vc->import_vcard_file(file("android21.vcf"));
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  EXPECT_EQ(vc->firstName->get(), "Jürgen");
  EXPECT_EQ(vc->lastName->get(), "Müller");
  EXPECT_EQ(vc->mobile->get(), "+491715550199");
  EXPECT_EQ(vc->telHome->get(), "0305550123");
  EXPECT_EQ(vc->city->get(), "Köln");
  EXPECT_EQ(vc->street->get(), "Gartenweg 3");
  EXPECT_EQ(vc->org->get(), "");  // cleared: the second card has none
  // "=0D=0A": the carriage return stays before the line end.
  EXPECT_EQ(vc->note->get(), "Grüße\r|naus Köln");
  EXPECT_EQ(hookCalls, 2);

  // The same 3.0 card saved with a byte-order mark.
  vc->import_vcard_file(file("bom30.vcf"));
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  EXPECT_EQ(vc->firstName->get(), "Ann");
  EXPECT_EQ(vc->telWork->get(), "+49301234567");
  EXPECT_EQ(vc->note->get(), "first line|nsecond line");

  // 4.0: the work telephone is a tel: URI with an extension, which stays
  // behind a pause instead of running into the number.
  vc->import_vcard_file(file("vobject40.vcf"));
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  EXPECT_EQ(vc->firstName->get(), "Jean-Luc");
  EXPECT_EQ(vc->lastName->get(), "Picard");
  EXPECT_EQ(vc->telWork->get(), "+14186569254,102");
  EXPECT_EQ(hookCalls, 4);
}

// A Latin-1 2.1 card whose note ends a line with CR LF and another with LF
// alone: the field keeps the carriage return, and the card composed from the
// form writes each line end back as it came ("=0D=0A", "=0A"); loading that
// card again gives the same field and the same card.
TEST_F(VCardPageTest, CarriageReturnsOfAnImportedCardAreWrittenBack) {
  ASSERT_TRUE(make_foreign_vcards(dir)) << "make_vcards.py failed";
  vc->import_vcard_file(file("latin21.vcf"));
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  EXPECT_EQ(vc->lastName->get(), "Müller");
  EXPECT_EQ(vc->note->get(), "Grüße\r|naus Köln|nund Bonn");
  const std::string composed = vc->dumps();
  EXPECT_NE(composed.find("|nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Gr=C3=BC=C3=9Fe=0D=0Aaus K=C3=B6ln=0Aund Bonn|n"),
            std::string::npos)
      << composed;
  EXPECT_EQ(composed.find('\r'), std::string::npos) << composed;  // the content text stays one line
  vc->clear();
  ASSERT_TRUE(vc->loads(composed));
  EXPECT_EQ(vc->note->get(), "Grüße\r|naus Köln|nund Bonn");
  EXPECT_EQ(vc->dumps(), composed);
}

// Both cards in one file: the first is read, and the user is told so.
TEST_F(VCardPageTest, AFileOfSeveralCardsReadsTheFirstAndSaysSo) {
  ASSERT_TRUE(make_foreign_vcards(dir)) << "make_vcards.py failed";
  {
    std::ofstream both(file("both.vcf"), std::ios::binary);
    for (const char* name : {"vobject30.vcf", "android21.vcf"}) {
      std::ifstream in(file(name), std::ios::binary);
      both << in.rdbuf();
    }
  }
  vc->import_vcard_file(file("both.vcf"));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], "The vCard text holds 2 cards; only the first one is read.");
  EXPECT_EQ(vc->firstName->get(), "Ann");
  EXPECT_EQ(vc->lastName->get(), "Lee");
  EXPECT_EQ(hookCalls, 1);
}

TEST_F(VCardPageTest, ImportOfANonCardAndTheDialogFolder) {
  std::ofstream(file("notes.txt")) << "just text\n";
  vc->firstName->set("kept");
  appconf::prj().set_attr("path", std::string("/"));
  std::vector<tk::FileDialogOptions> asked;
  std::string answer = file("notes.txt");
  vc->askopenfilename = [&](const tk::FileDialogOptions& o) {
    asked.push_back(o);
    return answer;
  };
  vc->open_vcard_file();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].initialdir, "/");
  EXPECT_EQ(asked[0].title, "vCard file");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], "Error loading vCard file:\n " + file("notes.txt"));
  EXPECT_EQ(vc->firstName->get(), "kept");
  EXPECT_EQ(vc->path, dir.string());  // remembered all the same
  EXPECT_EQ(tools::make_unicode(appconf::prj().attr("path")), dir.string());

  answer = "";  // cancelled: nothing changes
  vc->path = "/tmp";
  vc->open_vcard_file();
  EXPECT_EQ(asked.back().initialdir, "/tmp");
  EXPECT_EQ(vc->path, "/tmp");
  EXPECT_EQ(dialogs.size(), 1u);

  answer = file("missing.vcf");  // unreadable: an IOError, folder not remembered
  EXPECT_THROW(vc->open_vcard_file(), tools::IOError);
  EXPECT_EQ(vc->path, "/tmp");
}

// Tk's own dialog, as a user meets it on X11, where its patterns are
// case-sensitive: it lists the cards in any letter case, and nothing else,
// and the one typed in is imported.
TEST_F(VCardPageTest, TheImportDialogListsCardsInAnyLetterCaseAndImportsThem) {
  const std::filesystem::path cards = dir / "cards";
  ASSERT_TRUE(make_foreign_vcards(cards)) << "make_vcards.py failed";
  std::filesystem::rename(cards / "vobject30.vcf", cards / "Contact.Vcf");
  std::filesystem::copy_file(cards / "Contact.Vcf", cards / "CONTACT.VCF");
  std::ofstream(cards / "notes.txt") << "just text\n";
  std::ofstream(cards / "BOOK.XLSX") << "no card\n";
  std::ofstream(cards / "card.vcf.txt") << "no card\n";
  std::vector<std::string> want;
  for (auto& e : std::filesystem::directory_iterator(cards)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".vcf") want.push_back(e.path().filename().string());
  }
  std::sort(want.begin(), want.end());
  vc->path = cards.string();
  std::vector<std::string> listed;
  tk::testing::FileDialogAnswer answer("Contact.Vcf", listed);
  vc->open_vcard_file();
  EXPECT_EQ(listed, want);
  for (const char* name : {"Contact.Vcf", "CONTACT.VCF", "android21.vcf"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  EXPECT_EQ(vc->firstName->get(), "Ann");
  EXPECT_EQ(vc->lastName->get(), "Lee");
}

}  // namespace
