// The content editor panel: a "Type" list that chooses one content page, the
// pages stacked in one grid cell, and the link from every field edit to the
// design's content text. The panel shares a grid cell of its master with
// other panes and shows itself by raising its frame.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recordsheet/pages.h"
#include "widgetkit/panes.h"
#include "widgetkit/widgetkit.h"

namespace recordsheet {

class RecordsheetPanel : public widgetkit::IRecordPanel {
 public:
  static constexpr const char* HEADER = "Recordsheet";

  // Builds a panel of class P (this one or a variant) in master's grid row 20:
  // the construction runs after the object exists, so that it sees P's own
  // pages and header. The panel starts hidden.
  template <class P = RecordsheetPanel>
  static std::shared_ptr<P> create(const std::shared_ptr<tk::Widget>& master) {
    std::shared_ptr<P> p(new P(master));
    p->construct();
    return p;
  }
  // The panel's widgets, and the root window's wheel bindings and the wheel
  // hook that call back into it, go with it.
  ~RecordsheetPanel() override;
  RecordsheetPanel(const RecordsheetPanel&) = delete;
  RecordsheetPanel& operator=(const RecordsheetPanel&) = delete;

  // The title of the panel frame.
  virtual std::string header() const { return HEADER; }
  // The batch variant has no "Import..." button.
  virtual bool is_batch() const { return false; }

  // --- IRecordPanel ---------------------------------------------------------------
  void toggle() override;
  bool visible() const override { return visible_; }
  // Marks the shown page's errors and, with a host, commits (the given text or
  // the page's composition) and refreshes the content pane, the window size
  // and both picture panes.
  void update_data(std::optional<std::string> dataSymString = std::nullopt) override;
  // The next vCard file dialog starts in the project folder again.
  void reset() override;

  // The pages in the order of the "Type" list; called once by the construction.
  virtual void create_pages();
  // Stores a content text (given, or the shown page's composition) in the
  // project settings and the design document; nothing for a page that cannot
  // compose.
  void commit_data(std::optional<std::string> dataSymString = std::nullopt);
  void clear();
  void hide();
  // Shows the page and, unless commit is false, commits its composition.
  void switch_page(const std::shared_ptr<ContentTypePage>& typ, bool commit = true);
  // Shows the panel on the page that recognises data (one-line form; without
  // data the project's content text).
  void show(std::optional<std::string> data = std::nullopt);
  virtual void select_page_for(const std::string& data);
  // On a link page whose address brings its own http or https scheme: the
  // scheme leaves the address (on both link pages, each in its own form), and
  // unless show is false, the page of that scheme is shown, with the keyboard
  // focus where it was.
  void adopt_link_scheme(bool show = true);

  tk::Result on_type_selected(const tk::Event& event);
  tk::Result on_enter(const tk::Event& event);
  tk::Result on_wheel(const tk::Event& event);

  std::shared_ptr<tk::Widget> master;
  std::shared_ptr<widgetkit::ToggledFrame> toggledFrame;
  std::shared_ptr<widgetkit::Button> closeButton;
  std::vector<std::shared_ptr<ContentTypePage>> pages;
  std::shared_ptr<HttpUrlPage> httpPage;
  std::shared_ptr<HttpsUrlPage> httpsPage;
  std::shared_ptr<MailtoPage> mailtoPage;
  std::shared_ptr<TelPage> telPage;
  std::shared_ptr<SmsPage> smsPage;
  std::shared_ptr<VCardPage> vcardPage;
  std::shared_ptr<GeoPage> geoPage;
  std::shared_ptr<PlainTextPage> plainTextPage;
  std::shared_ptr<widgetkit::LabelCombo> typeCombo;
  std::shared_ptr<widgetkit::Button> importButton;
  std::shared_ptr<widgetkit::Frame> separator;
  std::shared_ptr<widgetkit::Frame> pageFrame;
  std::shared_ptr<ContentTypePage> currentPage;

 protected:
  explicit RecordsheetPanel(std::shared_ptr<tk::Widget> m) : master(std::move(m)) {}
  void construct();

 private:
  bool visible_ = false;
  // Held weakly by the callbacks that outlive the panel's own widgets.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace recordsheet
