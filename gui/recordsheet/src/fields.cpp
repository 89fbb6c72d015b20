// The labelled input fields.
#include "recordsheet/fields.h"

#include "contactcard/contactcard.h"
#include "recordsheet/content.h"
#include "richentry/richentry.h"

namespace recordsheet {

namespace {
// Puts a caption label beside an input widget and lets each kind decide how its text is read,
// written and checked. mark_error calls the virtual validate, which in the checking kinds reads
// through their own get, so the colour follows the cleaned reading and not the raw typing. A kind
// built without the entry must override get, set and bind, as TextBoxField does, because the base
// versions use entry unchecked.
std::shared_ptr<tk::Widget> master_or_pFrame(std::shared_ptr<tk::Widget> master) {
  return master ? master : widgetkit::pFrame();
}
}  // namespace

DataField::DataField(std::optional<std::string> text, std::shared_ptr<tk::Widget> master,
                     std::optional<std::string> vCode)
    : DataField(Kind{"Text", std::nullopt}, std::move(text), std::move(master), std::move(vCode), true) {}

DataField::DataField(const Kind& kind, std::optional<std::string> text, std::shared_ptr<tk::Widget> master,
                     std::optional<std::string> code, bool withEntry)
    : captionText(kind.captionText), vCode(kind.vCode), master_(master_or_pFrame(std::move(master))) {
  // A given caption wins even if it is empty, whereas an empty code leaves the kind's own code in
  // place.
  const std::string caption = text ? *text : captionText;
  if (code && !code->empty()) vCode = code;
  label = tk::make<widgetkit::Label>(master_, tk::Options{{"text", caption}});
  widgetkit::gri(label, {{"row", "plus10"}, {"column", 0}, {"sticky", "nw"}});
  // Remembers the label's colour at creation, which mark_error puts back once the input is valid.
  normalForeground = label->cget("foreground");
  if (withEntry) {
    entry = tk::make<widgetkit::Entry>(master_);
    widgetkit::gri(entry, {{"column", 1}, {"sticky", "nwe"}, {"columnspan", 100}});
  }
}

void DataField::mark_error(bool force) {
  // With force the label turns red without validate being called.
  const bool red = force || validate();
  label->configure({{"foreground", red ? std::string("red") : normalForeground}});
}

bool DataField::validate() { return false; }

std::string DataField::get() { return entry->get(); }

void DataField::set(const std::string& text) { entry->set(text); }

void DataField::bind(const std::string& sequence, tk::BindFn fn) { entry->bind(sequence, std::move(fn)); }

// --- kinds ------------------------------------------------------------------------------

TextBoxField::TextBoxField(std::optional<std::string> caption, std::shared_ptr<tk::Widget> master,
                           std::optional<std::string> code, int height)
    : DataField(Kind{"Body", std::nullopt}, std::move(caption), std::move(master), std::move(code), false) {
  text = tk::make<widgetkit::Text>(master_, tk::Options{{"height", height}});
  widgetkit::gri(text, {{"column", 1}, {"sticky", "nwe"}, {"columnspan", 100}});
}

std::string TextBoxField::get() {
  // The plain text widget's reading keeps the line end after the last line.
  return textbox_reading(text->tk::Text::get("1.0", widgetkit::END));
}

void TextBoxField::set(const std::string& value) {
  // insert only adds text, so the old content has to go first.
  text->delete_("1.0", widgetkit::END);
  text->insert("1.0", richentry::unescape_newlines(value));
}

void TextBoxField::bind(const std::string& sequence, tk::BindFn fn) { text->bind(sequence, std::move(fn)); }

EmailField::EmailField(std::optional<std::string> caption, std::shared_ptr<tk::Widget> master,
                       std::optional<std::string> code)
    : DataField(Kind{"eMail address", "email"}, std::move(caption), std::move(master), std::move(code), true) {}

bool EmailField::validate() { return email_error(get()); }

bool PhoneField::validate() { return phone_error(get()); }

// Normalises on reading as well as in set, so validate and the composers get the same form however
// the number was typed.
std::string PhoneField::get() { return contactcard::normalize_phone(entry->get()); }

void PhoneField::set(const std::string& value) { entry->set(contactcard::normalize_phone(value)); }

WebsiteField::WebsiteField(std::optional<std::string> caption, std::shared_ptr<tk::Widget> master,
                           std::optional<std::string> code)
    : DataField(Kind{"Text", "website"}, std::move(caption), std::move(master), std::move(code), true) {}

bool WebsiteField::validate() { return website_error(get()); }

// The entry keeps the comma the user typed; only the reading has the point.
std::string CoordinateField::get() { return coordinate_reading(entry->get()); }

bool CoordinateField::validate() { return coordinate_error(get()); }

// The label with empty text takes up a grid row and so leaves a gap between the fields around it.
SpacerLine::SpacerLine(std::shared_ptr<tk::Widget> master) {
  auto spacer = tk::make<widgetkit::Label>(master_or_pFrame(std::move(master)), tk::Options{{"text", ""}});
  spacer->grid();
}

}  // namespace recordsheet
