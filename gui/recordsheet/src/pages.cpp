// The content pages.
#include "recordsheet/pages.h"

#include <filesystem>

#include "appconf/appconf.h"
#include "tools/errors.h"
#include "tools/text.h"

namespace recordsheet {

namespace wk = widgetkit;

// Asked of the current document on each call and not stored, so loading and composing follow
// whichever document is set at that moment.
char escape_symbol() { return document().fmt.esc(); }

// The pointer form of dynamic_cast gives null instead of throwing, also for a null pointer; in
// both cases codedoc::q() steps in, so callers always get a reference.
codedoc::CodeDocument& document() {
  if (auto* d = dynamic_cast<codedoc::CodeDocument*>(appconf::qrI())) return *d;
  return codedoc::q();
}

// Gives weight to the row and column where the grid counters stand, so that cell takes the spare
// space on resizing. It has to run after the last child is placed. A column that is not an integer
// is left without weight.
void weight_last_cell(const std::shared_ptr<tk::Widget>& container) {
  auto c = wk::grid_counters(container);
  if (!c) return;  // nothing placed: no weights
  container->grid_rowconfigure(c->row_number(), {{"weight", 10}});
  if (auto col = wk::parse_integer(c->column)) container->grid_columnconfigure(static_cast<int>(*col), {{"weight", 10}});
}

namespace {

// The exception type matters: the panel's commit_data catches tools::AttributeError and then
// commits nothing.
[[noreturn]] void no_member(const char* name) {
  throw tools::AttributeError(std::string("the page has no attribute '") + name + "'");
}

}  // namespace

// --- the page base ------------------------------------------------------------------------

ContentTypePage::ContentTypePage() : displayString("minimal:dev") {}

// A page that does not override this is never chosen by its content.
bool ContentTypePage::checks(const std::string&) { return false; }

// The panel passes one and the same master for its pages, so they lie over each other and lift
// decides which one is seen. Fields are built before the weights are set, since the weights go to
// the cell filled last.
void ContentTypePage::init_gui(const std::shared_ptr<tk::Widget>& master) {
  frame = tk::make<wk::Frame>(master);
  wk::gri(frame, {{"row", 0}, {"sticky", "nesw"}});  // also makes it pFrame
  // The lambda holds a shared pointer of its own, so lift depends neither on this page object nor
  // on a later change of the frame member.
  auto f = frame;
  lift = [f] { f->lift(); };
  build_fields();
  weight_last_cell(frame);
}

void ContentTypePage::scroll(const tk::Event& event) {
  // A page that does not scroll itself hands the wheel to the areas around
  // it (the shared cell of the main window).
  if (frame && frame->alive()) wk::scroll_wheel(event, frame->path());
}

// A page without a data form throws in these three instead of returning something empty that could
// be committed by mistake.
bool ContentTypePage::loads(const std::string&, const std::optional<std::string>&) { no_member("loads"); }
std::string ContentTypePage::dumps() { no_member("dumps"); }
void ContentTypePage::clear() { no_member("clear"); }

// --- the scheme page base -----------------------------------------------------------------

UriTypePage::UriTypePage() { displayString = "generic:xcvyxvckdsfkjeiw"; }

// Only the text is lowered, so uri itself has to be in lower case: "TEL:1" becomes "tel:1" and
// matches "tel:".
bool UriTypePage::checks(const std::string& s) {
  const std::string cleaned = bytes_to_text(document().get_cleaned_dataSymString(s));
  return lower(cleaned).starts_with(uri);
}

// Marking is for the eye only: update_data goes on to commit whether or not a field shows an
// error.
void UriTypePage::mark_errors() {
  for (auto& f : fields) f->mark_error();
}

// Without u the page's own scheme is searched. The panel passes the other link page's scheme to
// read an https text into the http page and the other way round.
UriSplit UriTypePage::split_uri(const std::string& s, const std::optional<std::string>& u) const {
  return recordsheet::split_uri(s, u ? *u : uri);
}

// Splits twice, because escapes before the scheme are format switches and must stay, while those
// after it are undone. With "|" as escape symbol, "|ATEL:1||2" is first cut into "|A" and
// "TEL:1||2"; the second part is unescaped to "TEL:1|2" and split again, giving before "|A",
// scheme "TEL:" and rest "1|2".
UriSplit UriTypePage::split_loaded(const std::string& s, const std::optional<std::string>& u) const {
  UriSplit raw = split_uri(s, u);
  // Without a scheme the whole text stands in before, still escaped, and is kept that way.
  if (raw.scheme.empty()) return raw;
  UriSplit parts = split_uri(unescape_data_syntax(std::string_view(s).substr(raw.before.size()), escape_symbol()), u);
  parts.before = raw.before + parts.before;
  return parts;
}

// Fills the page from a text in one-line form. The prefix and the scheme are stored in the
// spelling they came in, for dumps to write them back.
bool UriTypePage::loads(const std::string& s, const std::optional<std::string>& u) {
  UriSplit parts = split_loaded(s, u);
  prefix = parts.before;
  loadedUri = parts.scheme;
  clear();
  set(parts.rest);
  // Has to come last: it records state(), which covers the prefix, the scheme and the filled
  // fields.
  keep_if_unrepresentable(s, prefix.size());
  return true;
}

// A snapshot for comparing, not for display. The NUL between the parts keeps the fields "a" and
// "b" apart from "ab" and an empty one.
std::string UriTypePage::state() {
  std::string st = prefix + '\0' + loadedUri;
  for (auto& f : fields) st += '\0' + f->get();
  return st;
}

// Tests whether unescaping and escaping again gives the same text. With "|", "a||b" survives the
// round trip and nothing is kept. "x|Ay" would come back as "x||Ay", so the loaded text itself is
// remembered and dumps returns it until a field changes.
void UriTypePage::keep_if_unrepresentable(const std::string& s, size_t from) {
  // Dropped first, so that a text kept by an earlier load cannot turn up in place of this one.
  keptText_.reset();
  // The limit is needed because substr throws when it starts behind the end.
  const std::string_view part = std::string_view(s).substr(std::min(from, s.size()));
  const char esc = escape_symbol();
  if (escape_data_syntax(unescape_data_syntax(part, esc), esc) == part) return;
  // As a composition: committing reads it back as the text that was loaded.
  keptText_ = keep_final_bar(s);
  // The fields must already hold the loaded text here, or the next kept_text() would take the
  // loading itself for an edit.
  keptState_ = state();
}

// Once a call finds the state changed, the kept text is gone for good: typing the old value again
// does not bring it back.
std::optional<std::string> UriTypePage::kept_text() {
  if (keptText_ && state() != keptState_) keptText_.reset();
  return keptText_;
}

// The loaded prefix stays as it was written (format switches before the
// scheme keep their meaning); what the page composes reaches the code as typed.
std::string UriTypePage::dumps() {
  if (auto kept = kept_text()) return *kept;
  // The prefix goes in separately because join_escaped escapes only its second argument: "|A" and
  // "TEL:1|2" give "|ATEL:1||2".
  return join_escaped(prefix, compose_uri("", current_uri(), get()), escape_symbol());
}

// Leaves prefix and loadedUri alone, since loads stores both before it calls this.
void UriTypePage::clear() {
  for (auto& f : fields) f->set("");
}

// These four work on field, which build_fields must have set. The geo, SMS, mail and vCard pages
// do not set it and bring their own loads and dumps.
std::string UriTypePage::get() { return field->get(); }
void UriTypePage::set(const std::string& text) { field->set(text); }
std::string UriTypePage::get_field_text() { return field->get(); }
void UriTypePage::set_field_text(const std::string& text) { field->set(text); }
std::string UriTypePage::current_uri() const { return recordsheet::current_uri(loadedUri, uri); }

// The order of adding is the order in state() and in the vCard loops. The handlers hold a bare
// this, so the page must outlive the events of its fields.
void UriTypePage::add_field(const std::shared_ptr<DataField>& f) {
  fields.push_back(f);
  for (const char* sequence : {"<KeyRelease>", "<Button-1>", "<<menu_modified>>"})
    f->bind(sequence, [this](const tk::Event&) {
      on_field_event();
      return tk::Result::Continue;
    });
}

// update_func is empty until the panel has built the page, so events before that have no effect.
void UriTypePage::on_field_event() {
  if (update_func) update_func();
}

void UriTypePage::build_affix_entries() {
  wk::gri(tk::make<wk::Label>(frame, tk::Options{{"text", "Prefix (optional)"}}), {{"sticky", "nw"}});
  prefixEntry = tk::make<wk::Entry>(frame);
  wk::gri(prefixEntry, {{"column", "plus10"}, {"sticky", "nwe"}});
  wk::gri(tk::make<wk::Label>(frame, tk::Options{{"text", "Suffix (optional)"}}), {{"sticky", "nw"}});
  suffixEntry = tk::make<wk::Entry>(frame);
  wk::gri(suffixEntry, {{"column", "plus10"}, {"sticky", "nwe"}});
}

// --- text, link and telephone --------------------------------------------------------------

void PlainTextPage::define_type() {
  displayString = "Text (plain)";
  uri = "";
}

void PlainTextPage::build_fields() {
  textBox = std::make_shared<TextBoxField>("Text", frame);
  add_field(textBox);
  field = textBox;
}

// The text box ends its reading with a "|n" that nobody typed, so one is taken off: "a|nb|n" is
// written as "a|nb".
std::string PlainTextPage::dumps() {
  if (auto kept = kept_text()) return *kept;
  return join_escaped("", drop_final_newline_mark(textBox->get()), escape_symbol());
}

// Accepts any text, which lets the panel fall back on this page when no other one can read the
// data.
bool PlainTextPage::loads(const std::string& s, const std::optional<std::string>&) {
  clear();
  set(keep_final_bar(unescape_data_syntax(s, escape_symbol())));
  // Compared from the first character, as this page has no prefix that stays escaped.
  keep_if_unrepresentable(s, 0);
  return true;
}

// urlField keeps the concrete type because the panel reaches through it for the entry and its
// focus; field is the same object for the shared get and set.
void LinkPage::build_fields() {
  urlField = std::make_shared<WebsiteField>(uri, frame);
  add_field(urlField);
  field = urlField;
}

std::string LinkPage::dumps() {
  if (auto kept = kept_text()) return *kept;
  const std::string address = get();
  if (link_scheme_of(address).empty()) return UriTypePage::dumps();
  return join_escaped(prefix, address, escape_symbol());
}

void HttpUrlPage::define_type() {
  displayString = "URL (http link)";
  uri = "http://";
}

void HttpUrlPage::loaded_uri_to_http() { loadedUri = recordsheet::loaded_uri_to_http(loadedUri); }

void HttpsUrlPage::define_type() {
  displayString = "URL secure (https link)";
  uri = "https://";
}

void HttpsUrlPage::loaded_uri_to_https() { loadedUri = recordsheet::loaded_uri_to_https(loadedUri); }

void TelPage::define_type() {
  displayString = "Telephone number (direct dial)";
  uri = "tel:";
}

void TelPage::build_fields() {
  phoneField = std::make_shared<PhoneField>("Phone number\n(should start with +countrycode)", frame);
  add_field(phoneField);
  field = phoneField;
}

std::string TelPage::get() { return phoneField->get(); }
void TelPage::set(const std::string& text) { phoneField->set(text); }

// --- geo, SMS and e-mail -----------------------------------------------------------------------

void GeoPage::define_type() {
  displayString = "Geo coordinates";
  uri = "geo:";
}

void GeoPage::build_fields() {
  latitudeField = std::make_shared<CoordinateField>("Latitude", frame);
  add_field(latitudeField);
  longitudeField = std::make_shared<CoordinateField>("Longitude", frame);
  add_field(longitudeField);
}

// Both numbers or nothing: "10,5" and "-20.25" give "10.500000,-20.250000", while one empty or
// unreadable field gives an empty text.
std::string GeoPage::get() { return geo_coordinates(latitudeField->get(), longitudeField->get()); }

// With no coordinates the remainder is left out too, and just the prefix and the scheme are
// written.
std::string GeoPage::dumps() {
  if (auto kept = kept_text()) return *kept;
  return join_escaped(prefix, compose_geo("", current_uri(), get(), remainder), escape_symbol());
}

bool GeoPage::loads(const std::string& s, const std::optional<std::string>&) {
  UriSplit parts = split_loaded(s);
  prefix = parts.before;
  loadedUri = parts.scheme;
  GeoParse g = parse_geo(parts.rest);
  clear();
  // "12" has no longitude, so neither field is filled.
  if (g.complete) {
    latitudeField->set(g.latitude);
    longitudeField->set(g.longitude);
  }
  // Set after clear(), which empties it. For "1,2,100;crs=wgs84" it holds ",100;crs=wgs84", which
  // dumps puts back behind the numbers.
  remainder = g.remainder;
  keep_if_unrepresentable(s, prefix.size());
  return true;
}

// Without this the remainder of an earlier position would be attached to the next one.
void GeoPage::clear() {
  UriTypePage::clear();
  remainder.clear();
}

void SmsPage::define_type() {
  displayString = "SMS (phone text message)";
  uri = "smsto:";
  example = "+15555550123";
}

void SmsPage::build_fields() {
  phoneField = std::make_shared<PhoneField>("Mobile number\n(should start with +countrycode)", frame);
  add_field(phoneField);
  bodyField = std::make_shared<TextBoxField>("Body (optional, experimental)", frame);
  add_field(bodyField);
}

// A body of blanks adds no colon: "+12345" with "   |n" gives "smsto:+12345", with "Hi|n" it gives
// "smsto:+12345:Hi".
std::string SmsPage::dumps() {
  if (auto kept = kept_text()) return *kept;
  return join_escaped(prefix, compose_sms("", current_uri(), phoneField->get(), bodyField->get()), escape_symbol());
}

bool SmsPage::loads(const std::string& s, const std::optional<std::string>&) {
  UriSplit parts = split_loaded(s);
  prefix = parts.before;
  loadedUri = parts.scheme;
  // Cut at the first colon, so "+12345:at 10:30" keeps "at 10:30" as its body.
  SmsParse p = parse_sms(parts.rest);
  clear();
  phoneField->set(p.number);
  if (p.body) bodyField->set(keep_final_bar(*p.body));  // the text box turns "|n" into line ends
  keep_if_unrepresentable(s, prefix.size());
  return true;
}

void MailtoPage::define_type() {
  displayString = "eMail";
  uri = "mailto:";
}

void MailtoPage::build_fields() {
  emailField = std::make_shared<EmailField>(std::nullopt, frame);
  add_field(emailField);
  subjectField = std::make_shared<DataField>("Subject (optional, experimental)", frame);
  add_field(subjectField);
  bodyField = std::make_shared<TextBoxField>("Body (optional, experimental)", frame);
  add_field(bodyField);
}

// Parameters without a field, such as cc, are written behind subject and body, in the order they
// were loaded.
std::string MailtoPage::dumps() {
  if (auto kept = kept_text()) return *kept;
  return join_escaped(prefix,
                      compose_mailto("", current_uri(), emailField->get(), subjectField->get(), bodyField->get(),
                                     otherParams),
                      escape_symbol());
}

bool MailtoPage::loads(const std::string& s, const std::optional<std::string>&) {
  UriSplit parts = split_loaded(s);
  prefix = parts.before;
  loadedUri = parts.scheme;
  MailtoParse m = parse_mailto(parts.rest);
  clear();
  if (!m.address.empty()) emailField->set(m.address);
  if (m.subject) subjectField->set(*m.subject);
  if (m.body) bodyField->set(keep_final_bar(*m.body));
  // After clear() for the same reason as the geo remainder.
  otherParams = m.other_pairs;
  keep_if_unrepresentable(s, prefix.size());
  return true;
}

// Parameters such as cc belong to the loaded address and must not reach a mail typed afterwards.
void MailtoPage::clear() {
  UriTypePage::clear();
  otherParams.clear();
}

// --- vCard ---------------------------------------------------------------------------------------

void VCardPage::define_type() {
  displayString = "vCard (contact data)";
  path.reset();
}

// Looks at the raw text and not at the cleaned one: the card has to begin at the very first
// character, in any letter case.
bool VCardPage::checks(const std::string& s) { return vcard_checks(s); }

// Replaces the base version, because frame is here the inside of a scrolled area. It is the outer
// widget that must be placed and lifted.
void VCardPage::init_gui(const std::shared_ptr<tk::Widget>& master) {
  scrollFrame = tk::make<wk::VerticalScrolledFrame>(master);
  wk::gri(scrollFrame, {{"row", 0}, {"column", 10}, {"sticky", "nesw"}});
  auto sf = scrollFrame;
  lift = [sf] { sf->lift(); };
  frame = scrollFrame->interior;
  // Before build_fields(), because the fields and headings name no parent of their own and go into
  // the current one.
  wk::set_pFrame(frame);
  build_fields();
  scrollFrame->grid_rowconfigure(0, {{"weight", 10}});
  scrollFrame->grid_columnconfigure(0, {{"weight", 10}});
}

void VCardPage::scroll(const tk::Event& event) {
  // The form first, one unit; at its end the areas around it.
  wk::scroll_wheel(event, scrollFrame->path());
}

// The key is the name of the value in the contact record; dumps and loads match fields and record
// through it.
template <class F>
std::shared_ptr<F> VCardPage::field_row(const std::string& caption, const std::string& key) {
  auto f = std::make_shared<F>(caption, nullptr, key);
  add_field(f);
  return f;
}

void VCardPage::heading(const std::string& text) {
  wk::gri(tk::make<wk::Label>(tk::Options{{"text", text}}), {{"row", "plus10"}, {"columnspan", 100}, {"column", 0}});
}

// The members must come in the order of the rows table, since they are paired by index. The suffix
// tells the two addresses apart in the record: "street" and "street2". The parameter title hides
// the job title field of the same name.
void VCardPage::address_rows(const std::string& title, const std::string& keySuffix,
                             const std::array<std::shared_ptr<DataField>*, 7>& members) {
  static const std::array<std::pair<const char*, const char*>, 7> rows = {{{"Street house-number", "street"},
                                                                          {"Extended address", "extendedAddress"},
                                                                          {"Postal code", "postalCode"},
                                                                          {"City", "city"},
                                                                          {"Province", "province"},
                                                                          {"Country", "country"},
                                                                          {"Postbox", "postBox"}}};
  heading(title);
  for (size_t i = 0; i < rows.size(); ++i)
    *members[i] = field_row<DataField>(rows[i].first, rows[i].second + keySuffix);
}

void VCardPage::build_fields() {
  namePrefix = field_row<DataField>("Name prefix", "prefix");
  firstName = field_row<DataField>("First name", "firstName");
  lastName = field_row<DataField>("Last name", "lastName");
  title = field_row<DataField>("Job title", "jobTitle");
  // The object is not kept; creating it at this point of the sequence is what counts.
  SpacerLine{};
  org = field_row<DataField>("Organisation", "organisation");
  website = field_row<WebsiteField>("Website", "website");
  SpacerLine{};
  eMail = field_row<EmailField>("eMail", "eMail");
  telWork = field_row<PhoneField>("Work phone*", "telWork");
  telHome = field_row<PhoneField>("Home phone*", "telHome");
  mobile = field_row<PhoneField>("Mobile phone*", "mobile");
  fax = field_row<PhoneField>("Fax", "fax");
  SpacerLine{};
  address_rows("Primary address", "", {&street, &extended, &code, &city, &province, &country, &postBox});
  SpacerLine{};
  address_rows("Secondary address", "2", {&street2, &extended2, &code2, &city2, &province2, &country2, &postBox2});
  SpacerLine{};
  note = field_row<DataField>("Note", "note");
  SpacerLine{};
  heading("*Phone numbers should start with +countrycode, e.g. +445550198");
}

// What the fields hold reaches the code as typed, as on the other pages.
std::string VCardPage::dumps() {
  if (auto kept = kept_text()) return *kept;
  // Empty fields go into the record as empty texts; fields without a key stay out.
  contactcard::Record record;
  for (auto& f : fields)
    if (f->vCode) record[*f->vCode] = f->get();
  return join_escaped("", compose_vcard(record), escape_symbol());
}

// The card is parsed before anything is cleared, so a text that cannot be read leaves the fields
// untouched and returns false.
bool VCardPage::loads(const std::string& data, const std::optional<std::string>&) {
  contactcard::LoadResult r = parse_vcard(unescape_data_syntax(data, escape_symbol()));
  if (!r.record) {
    wk::error(vcard_status_message(2));
    return false;
  }
  // Level 1 means that part of the card was read: the user is told and loading goes on.
  if (r.level == 1) wk::error(vcard_status_message(1));
  if (r.warning) wk::error(*r.warning);  // a file of several cards: the user learns that only the first is read
  clear();
  for (auto& f : fields) {
    if (!f->vCode) continue;
    auto it = r.record->find(*f->vCode);
    // A value the card lacks leaves its field empty, as clear() left it.
    if (it == r.record->end() || it->second.is_none()) continue;
    // A carriage return stays (a card's "=0D=0A" is written back as it
    // came); the field shows it as a box before the "|n".
    const std::string value = tools::make_unicode(it->second);
    if (!value.empty()) f->set(value);
  }
  keep_if_unrepresentable(data, 0);
  // An import from a file has no commit after it, so the new card is handed over from here.
  if (update_func) update_func();
  return true;
}

// Starts in the folder of the last import, or in the project's path when there is none yet.
void VCardPage::open_vcard_file() {
  std::string initial = path && !path->empty() ? *path : tools::make_unicode(appconf::prj().attr("path"));
  tk::FileDialogOptions o;
  o.title = "vCard file";
  o.filetypes = tk::any_letter_case({{"vCard 2.1, 3.0", {"*.vcf"}}});
  o.defaultextension = ".vcf";
  o.initialdir = initial;
  const std::string name = askopenfilename(o);
  // An empty name means the dialog was cancelled: the content and the remembered folder stay.
  if (name.empty()) return;
  import_vcard_file(name);
  // Also reached when the import ended in an error message, but not when reading the file throws.
  const std::string folder = std::filesystem::absolute(std::filesystem::path(name)).parent_path().string();
  path = folder;
  appconf::prj().set_attr("path", folder);
}

// Escaping here cancels the unescaping in loads: "50|2" goes in as "50||2" and arrives in the
// field as "50|2".
void VCardPage::import_vcard_file(const std::string& filename) {
  // Reads no more than the size limit; a missing file throws tools::IOError, which is passed on to
  // the caller.
  std::string bytes = read_vcard_file(filename);
  // Windows writers start the file with a byte-order mark: no part of the card.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  // The file's characters are all literal: none of them is data-text syntax.
  if (checks(bytes))
    loads(escape_data_syntax(bytes_to_text(bytes), escape_symbol()));
  else
    wk::error("Error loading vCard file:\n " + filename);
}

}  // namespace recordsheet
