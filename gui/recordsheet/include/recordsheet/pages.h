// The content pages of the content editor: the page base that the panel
// drives, the scheme page base and one page per content type. All page frames
// of a panel lie in one grid cell; the panel raises the page it shows.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codedoc/document.h"
#include "recordsheet/content.h"
#include "recordsheet/fields.h"
#include "tk/media.h"
#include "tk/widget.h"
#include "widgetkit/widgetkit.h"

namespace recordsheet {

// The escape symbol of the data text, as the design document reads it.
char escape_symbol();
// The design document the editor works on (appconf's qrI, else codedoc's own).
codedoc::CodeDocument& document();
// Gives the last grid row and column the placer used in container the weight 10.
void weight_last_cell(const std::shared_ptr<tk::Widget>& container);

// The contract between the panel and any page. Composing, loading and
// clearing are optional: a page without them throws tools::AttributeError,
// which the panel takes as "nothing to hand over".
class ContentTypePage {
 public:
  ContentTypePage();
  virtual ~ContentTypePage() = default;
  ContentTypePage(const ContentTypePage&) = delete;
  ContentTypePage& operator=(const ContentTypePage&) = delete;

  std::string displayString;
  std::shared_ptr<widgetkit::Frame> frame;
  std::function<void()> lift;
  // The change hook; the panel puts its update operation here. Bindings look
  // it up at each event, so a replacement after the fields were built counts.
  std::function<void()> update_func = [] {};

  virtual void define_type() {}
  virtual bool checks(const std::string& s);
  // The page's frame in row 0 of master, then its fields; the last row and
  // column the fields used get the weight 10.
  virtual void init_gui(const std::shared_ptr<tk::Widget>& master);
  virtual void build_fields() {}
  virtual void mark_errors() {}
  // The wheel over the panel: the innermost scrolled area under the pointer
  // inside the page (or the page's own) that can move, else the areas around
  // the page.
  virtual void scroll(const tk::Event& event);

  // Returns false when the text could not be read into the page (the page
  // then keeps what it showed before).
  virtual bool loads(const std::string& s, const std::optional<std::string>& uri = std::nullopt);
  virtual std::string dumps();
  virtual void clear();
};

// A page whose content text is a scheme followed by the main field's text.
class UriTypePage : public ContentTypePage {
 public:
  UriTypePage();

  std::string uri = "generic:xcvyxvckdsfkjeiw";
  std::optional<std::string> example;
  std::string loadedUri;
  std::vector<std::shared_ptr<DataField>> fields;
  std::string prefix;
  std::shared_ptr<DataField> field;
  std::shared_ptr<widgetkit::Entry> prefixEntry, suffixEntry;

  bool checks(const std::string& s) override;
  void mark_errors() override;
  bool loads(const std::string& s, const std::optional<std::string>& uri = std::nullopt) override;
  std::string dumps() override;
  void clear() override;

  UriSplit split_uri(const std::string& s, const std::optional<std::string>& uri = std::nullopt) const;
  // split_uri of a loaded text whose part from the scheme on is read back as
  // the page composed it (escape_data_syntax undone); the prefix stays as written.
  UriSplit split_loaded(const std::string& s, const std::optional<std::string>& uri = std::nullopt) const;
  virtual std::string get();
  virtual void set(const std::string& text);
  std::string get_field_text();
  void set_field_text(const std::string& text);
  std::string current_uri() const;
  // Registers the field and binds its edits to on_field_event.
  void add_field(const std::shared_ptr<DataField>& f);
  void on_field_event();
  void build_affix_entries();

 protected:
  // A loaded text whose part from position `from` on uses more of the data-text
  // syntax than doubled escape symbols (format switches, wildcards), which the
  // fields cannot hold: the page composes it unchanged until the user edits
  // a field or the scheme changes. Called at the end of loads.
  void keep_if_unrepresentable(const std::string& s, size_t from);
  // The text kept so, while the page is as loading left it.
  std::optional<std::string> kept_text();

 private:
  std::string state();
  std::optional<std::string> keptText_;
  std::string keptState_;
};

// --- text, link and telephone --------------------------------------------------------------

class PlainTextPage : public UriTypePage {
 public:
  PlainTextPage() { define_type(); }
  void define_type() override;
  void build_fields() override;
  bool checks(const std::string&) override { return false; }
  std::string dumps() override;
  bool loads(const std::string& s, const std::optional<std::string>& uri = std::nullopt) override;

  std::shared_ptr<TextBoxField> textBox;
};

// The two link pages: one address field captioned with the scheme.
class LinkPage : public UriTypePage {
 public:
  void build_fields() override;
  // An address that brings its own http or https scheme is composed without
  // the page's.
  std::string dumps() override;

  std::shared_ptr<WebsiteField> urlField;
};

class HttpUrlPage : public LinkPage {
 public:
  HttpUrlPage() { define_type(); }
  void define_type() override;
  void loaded_uri_to_http();
};

class HttpsUrlPage : public LinkPage {
 public:
  HttpsUrlPage() { define_type(); }
  void define_type() override;
  void loaded_uri_to_https();
};

class TelPage : public UriTypePage {
 public:
  TelPage() { define_type(); }
  void define_type() override;
  void build_fields() override;
  std::string get() override;
  void set(const std::string& text) override;

  std::shared_ptr<PhoneField> phoneField;
};

// --- geo, SMS and e-mail -----------------------------------------------------------------------

class GeoPage : public UriTypePage {
 public:
  GeoPage() { define_type(); }
  void define_type() override;
  void build_fields() override;
  // The two formatted coordinates, or "" when either is no number.
  std::string get() override;
  std::string dumps() override;
  bool loads(const std::string& s, const std::optional<std::string>& uri = std::nullopt) override;
  void clear() override;

  std::shared_ptr<CoordinateField> latitudeField, longitudeField;
  // What followed the two numbers in the loaded text (";u=30", "?z=3").
  std::string remainder;
};

class SmsPage : public UriTypePage {
 public:
  SmsPage() { define_type(); }
  void define_type() override;
  void build_fields() override;
  std::string dumps() override;
  bool loads(const std::string& s, const std::optional<std::string>& uri = std::nullopt) override;

  std::shared_ptr<PhoneField> phoneField;
  std::shared_ptr<TextBoxField> bodyField;
};

class MailtoPage : public UriTypePage {
 public:
  MailtoPage() { define_type(); }
  void define_type() override;
  void build_fields() override;
  std::string dumps() override;
  bool loads(const std::string& s, const std::optional<std::string>& uri = std::nullopt) override;
  void clear() override;

  std::shared_ptr<EmailField> emailField;
  std::shared_ptr<DataField> subjectField;
  std::shared_ptr<TextBoxField> bodyField;
  // Query pairs other than subject and body (cc, bcc ...), as written.
  std::vector<std::string> otherParams;
};

// --- vCard ---------------------------------------------------------------------------------------

class VCardPage : public UriTypePage {
 public:
  VCardPage() { define_type(); }
  void define_type() override;
  bool checks(const std::string& s) override;
  void init_gui(const std::shared_ptr<tk::Widget>& master) override;
  void scroll(const tk::Event& event) override;
  void build_fields() override;
  std::string dumps() override;
  // False when the text could not be decoded (the status-2 message was shown).
  bool loads(const std::string& data, const std::optional<std::string>& uri = std::nullopt) override;
  void open_vcard_file();
  void import_vcard_file(const std::string& filename);

  std::optional<std::string> path;
  std::shared_ptr<widgetkit::VerticalScrolledFrame> scrollFrame;
  std::shared_ptr<DataField> namePrefix, firstName, lastName, title, org, website, eMail, telWork, telHome,
      mobile, fax, street, extended, code, city, province, country, postBox, street2, extended2, code2, city2,
      province2, country2, postBox2, note;

  // The open-file dialog (replaceable for tests).
  std::function<std::string(const tk::FileDialogOptions&)> askopenfilename = [](const tk::FileDialogOptions& o) {
    return tk::get_open_file(o);
  };

 private:
  template <class F>
  std::shared_ptr<F> field_row(const std::string& caption, const std::string& key);
  void heading(const std::string& text);
  // A heading and the seven rows of a postal address (record keys with the suffix).
  void address_rows(const std::string& title, const std::string& keySuffix,
                    const std::array<std::shared_ptr<DataField>*, 7>& members);
};

}  // namespace recordsheet
