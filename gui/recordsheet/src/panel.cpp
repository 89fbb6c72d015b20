// The content editor panel.
#include "recordsheet/panel.h"

#include "appconf/appconf.h"
#include "richentry/richentry.h"
#include "tools/errors.h"
#include "tools/text.h"

namespace recordsheet {

namespace wk = widgetkit;

namespace {

// Compares the addresses as base pointers. A page not created yet equals nothing, not even a null
// page.
template <class T>
bool same(const std::shared_ptr<ContentTypePage>& page, const std::shared_ptr<T>& other) {
  return other && page.get() == static_cast<ContentTypePage*>(other.get());
}

}  // namespace

// Builds the widgets once and leaves the panel out of the grid. The pages are created early,
// because the "Type" list takes its entries from them.
void RecordsheetPanel::construct() {
  visible_ = false;
  toggledFrame = tk::make<wk::ToggledFrame>(master, wk::ToggledFrameArgs{.text = header(), .doToggle = false});
  wk::gri(toggledFrame, {{"row", 20},
                         {"sticky", "nwse"},
                         {"padx", tk::pair(wk::Abstand::rand, wk::Abstand::innen)},
                         {"pady", tk::pair(wk::Abstand::innenMitText, wk::Abstand::rand)}});

  closeButton = tk::make<wk::Button>(toggledFrame, tk::Options{{"text", "X"}, {"width", 4}, {"style", "Ice.TButton"}});
  closeButton->configure({{"command", closeButton->command([this](const tk::Words&) { hide(); })}});
  wk::gri(closeButton, {{"row", 10}, {"column", 30}, {"sticky", "ne"}, {"padx", tk::pair(15, 3)}, {"pady", 0}});

  create_pages();
  std::vector<std::string> entries;
  for (auto& p : pages) entries.push_back(p->displayString);

  {
    auto row = tk::make<wk::Frame>(toggledFrame);
    wk::gri(row, {{"columnspan", 30}});  // the current parent while the row is built
    wk::Block restore = row->block();
    typeCombo = tk::make<wk::LabelCombo>(
        row, wk::LabelComboArgs{.labelText = "Type", .values = entries, .comboWidth = 30, .stack = "hor"});
    wk::gri(typeCombo, {{"row", 30}, {"sticky", "w"}, {"padx", 0}, {"pady", tk::pair(4, 1)}});
    typeCombo->bind("<<ComboboxSelected>>", [this](const tk::Event& e) { return on_type_selected(e); });
    // A batch panel has no import button, so importButton stays null there and switch_page has to
    // test it.
    if (!is_batch()) {
      importButton = tk::make<wk::Button>(row, tk::Options{{"text", "Import..."}});
      importButton->configure({{"command", importButton->command([this](const tk::Words&) {
                                  if (vcardPage) vcardPage->open_vcard_file();
                                })}});
      wk::gri(importButton, {{"column", "plus10"}, {"sticky", "sw"}, {"padx", tk::pair(5, 5)}, {"pady", tk::pair(4, 1)}});
    }
  }

  separator = tk::make<wk::Frame>(toggledFrame,
                                  tk::Options{{"height", 1}, {"borderwidth", 1}, {"relief", "solid"}});
  wk::gri(separator, {{"sticky", "new"}, {"columnspan", 30}}, {.pad = 5});
  pageFrame = tk::make<wk::Frame>(toggledFrame);
  wk::gri(pageFrame, {{"sticky", "nwse"}, {"columnspan", 30}}, {.pad = 5});
  weight_last_cell(toggledFrame);
  toggledFrame->lower();
  toggledFrame->grid_remove();  // shown by show(), with the options it has now

  // While a page builds its fields its update_func is still empty. That matters because
  // update_data works on currentPage, which is not set until this loop is over.
  for (auto& p : pages) {
    p->init_gui(pageFrame);
    p->update_func = [this] { update_data(); };
  }
  weight_last_cell(pageFrame);
  currentPage = pages.front();
  if (currentPage->lift) currentPage->lift();  // the page the "Type" list names is the one on top

  // A click on the bare panel commits what the current page holds.
  toggledFrame->bind("<Button-1>", [this](const tk::Event&) {
    update_data();
    return tk::Result::Continue;
  });
  toggledFrame->bind("<Enter>", [this](const tk::Event& e) { return on_enter(e); });
}

// The wheel handler bound to the root window can outlive the panel. Dropping alive_ first lets it
// notice that. Exceptions are swallowed because one leaving a destructor would end the program.
RecordsheetPanel::~RecordsheetPanel() {
  alive_.reset();
  try {
    if (toggledFrame && toggledFrame->alive()) toggledFrame->destroy();
  } catch (...) {
  }
}

// The order counts three times: select_page_for takes the first page that accepts a text, the
// "Type" list shows the pages in this order, and the first one is on top at the start.
void RecordsheetPanel::create_pages() {
  httpPage = std::make_shared<HttpUrlPage>();
  httpsPage = std::make_shared<HttpsUrlPage>();
  mailtoPage = std::make_shared<MailtoPage>();
  telPage = std::make_shared<TelPage>();
  smsPage = std::make_shared<SmsPage>();
  vcardPage = std::make_shared<VCardPage>();
  geoPage = std::make_shared<GeoPage>();
  plainTextPage = std::make_shared<PlainTextPage>();
  pages = {httpPage, httpsPage, mailtoPage, telPage, smsPage, vcardPage, geoPage, plainTextPage};
}

// Forgets the import folder; what the pages hold stays.
void RecordsheetPanel::reset() {
  if (vcardPage) vcardPage->path.reset();
}

// Without an argument the current page's composition is committed, otherwise the given text. A
// typed link scheme is adopted first, as that can change currentPage, which the next steps use.
void RecordsheetPanel::update_data(std::optional<std::string> dataSymString) {
  if (!dataSymString) adopt_link_scheme();
  currentPage->mark_errors();
  if (!wk::find_guiMain()) return;
  commit_data(std::move(dataSymString));
  auto content = wk::lookup(wk::roles::contentPane);
  // Tk ignores insertions into a disabled entry, so it is opened for the refresh and locked again
  // afterwards.
  content->set_entry_state("normal");
  content->update_gui();
  content->set_entry_state("disabled");
  wk::guiMain().resize_root();
  tk::update_idletasks();
  wk::lookup(wk::roles::viewPane)->display_gui();
  wk::lookup(wk::roles::editArea)->display_gui();
}

void RecordsheetPanel::commit_data(std::optional<std::string> dataSymString) {
  if (!dataSymString) {
    try {
      dataSymString = currentPage->dumps();
    } catch (const tools::AttributeError&) {
      return;  // a page that cannot compose hands nothing over
    }
  }
  // Bytes that are not UTF-8 are read as Windows-1252 (Latin-1 where that
  // leaves a byte undefined), so every commit stores UTF-8.
  const std::string text = bytes_to_text(richentry::unescape_newlines(*dataSymString));
  auto& qri = appconf::qri();
  const tools::Value stored = wk::lookup(wk::roles::contentPane)->gray_check2(qri.attr("dataSymString"), text);
  qri.set_attr("dataSymString", stored);
  // Takes the value gray_check2 returned, not text, so the document and the stored attribute agree
  // even where the two differ.
  document().data_set(tools::make_unicode(stored));
}

void RecordsheetPanel::clear() {
  for (auto& p : pages) p->clear();
}

// Commits while the panel is still in place. The entry is set to normal at the very end, since
// update_data leaves it disabled.
void RecordsheetPanel::hide() {
  wk::lookup(wk::roles::contentPane)->update_appconf();
  update_data();
  // Lowered alone, a panel taller than the pane above it would show below
  // it and take clicks and keys: out of the grid it takes none.
  const std::string focus = tk::focus_get(), path = toggledFrame->path();
  toggledFrame->lower();
  toggledFrame->grid_remove();
  // The added dot limits the match to children: ".a.b" has ".a.b.c" below it, but not ".a.b1". A
  // removed widget that kept the focus would go on taking keys.
  if (focus == path || focus.rfind(path + ".", 0) == 0) tk::root()->focus_set();
  visible_ = false;
  wk::lookup(wk::roles::contentPane)->set_entry_state("normal");
}

// Makes typ the visible page. With commit false the stored content stays untouched, for callers
// that commit themselves or must not commit at all.
void RecordsheetPanel::switch_page(const std::shared_ptr<ContentTypePage>& typ, bool commit) {
  typeCombo->set(typ->displayString);
  if (!is_batch() && importButton) {
    if (same(typ, vcardPage))
      importButton->grid();  // back with the options it had
    else
      importButton->grid_remove();
  }
  // The address typed on one link page is on the other one too, without a
  // scheme of its own: the page chosen now gives the scheme.
  if (typ != currentPage) adopt_link_scheme(false);
  if (same(currentPage, httpPage))
    httpsPage->set_field_text(httpPage->get_field_text());
  else if (same(currentPage, httpsPage))
    httpPage->set_field_text(httpsPage->get_field_text());
  if (typ->lift) typ->lift();
  // Set before the commit, because update_data composes from currentPage.
  currentPage = typ;
  if (commit) update_data();
}

// Opens the panel with data, or with the stored content turned into its one-line form, where a
// line end reads "|n".
void RecordsheetPanel::show(std::optional<std::string> data) {
  try {
    wk::lookup(wk::roles::contentPane)->update_appconf();
  } catch (const tools::AttributeError&) {
  }
  if (!data) data = richentry::escape_newlines(tools::make_unicode(appconf::qri().attr("dataSymString")));
  const std::string text = bytes_to_text(*data);
  toggledFrame->grid();
  toggledFrame->lift();
  visible_ = true;
  // Usually commits as well, and so may lock the entry already. The lock further down is still
  // needed for a text that is shown without a commit.
  select_page_for(text);
  if (wk::find_guiMain()) {
    wk::guiMain().resize_root();
    wk::lookup(wk::roles::viewPane)->display_gui();
    tk::update_idletasks();
    wk::lookup(wk::roles::contentPane)->set_entry_state("disabled");
  }
}

// Finds the first page that accepts the text, loads it and brings it to the front.
void RecordsheetPanel::select_page_for(const std::string& data) {
  std::shared_ptr<ContentTypePage> accepting;
  for (auto& p : pages)
    if (p->checks(data)) {
      accepting = p;
      break;
    }
  if (!accepting) {
    plainTextPage->loads(data);
    switch_page(plainTextPage);
    return;
  }
  if (!accepting->loads(data)) {
    // The page could not read the text (an undecodable vCard): it is shown as
    // plain text and nothing is committed, so the content stays as it is.
    plainTextPage->loads(data);
    switch_page(plainTextPage, false);
    return;
  }
  // The other link page gets the same address before the switch. switch_page copies the address of
  // the page shown so far to its partner, and an old one there would overwrite what was just
  // loaded.
  if (same(accepting, httpPage)) {
    httpsPage->loads(data, httpPage->uri);
    httpsPage->loaded_uri_to_https();
  } else if (same(accepting, httpsPage)) {
    httpPage->loads(data, httpsPage->uri);
    httpPage->loaded_uri_to_http();
  }
  switch_page(accepting);
}

void RecordsheetPanel::adopt_link_scheme(bool show) {
  if (!httpPage || !httpsPage || !(same(currentPage, httpPage) || same(currentPage, httpsPage))) return;
  LinkPage& shown = same(currentPage, httpPage) ? static_cast<LinkPage&>(*httpPage) : *httpsPage;
  std::string address = shown.get_field_text();
  std::string scheme;
  // A pasted "http://https://..." brings the last one.
  for (std::string s; !(s = link_scheme_of(address)).empty(); address.erase(0, s.size())) scheme = s;
  if (scheme.empty()) return;
  const bool secure = lower(scheme) == HTTPS_SCHEME;
  // Noted before any page is switched, so the cursor can follow the user to the new page.
  const std::string focus = tk::focus_get();
  const bool typing = shown.urlField->entry && focus == shown.urlField->entry->path();
  httpPage->loadedUri = secure ? loaded_uri_to_http(scheme) : scheme;
  httpsPage->loadedUri = secure ? scheme : loaded_uri_to_https(scheme);
  httpPage->set_field_text(address);
  httpsPage->set_field_text(address);
  std::shared_ptr<LinkPage> target = secure ? std::static_pointer_cast<LinkPage>(httpsPage)
                                            : std::static_pointer_cast<LinkPage>(httpPage);
  if (!show) return;
  // No commit here: update_data, which asked for this, commits right after.
  if (!same(currentPage, target)) switch_page(target, false);
  if (typing) {
    target->urlField->entry->focus_set();
    target->urlField->entry->icursor("end");
  }
}

// The normal and the batch panel are not left open together: a visible one is closed, and has
// committed, before this one opens.
void RecordsheetPanel::toggle() {
  if (visible_) {
    hide();
    return;
  }
  for (auto role : {wk::roles::recordSheet, wk::roles::recordSheetBatch})
    if (auto panel = wk::find(role); panel && panel->visible()) {
      if (auto* own = dynamic_cast<RecordsheetPanel*>(panel.get()))
        own->hide();
      else
        panel->toggle();
    }
  show();
}

// Finds the page by its displayed name, so these names have to differ; a text that fits none
// changes nothing.
tk::Result RecordsheetPanel::on_type_selected(const tk::Event&) {
  const std::string text = typeCombo->get();
  for (auto& p : pages)
    if (p->displayString == text) {
      switch_page(p);
      break;
    }
  return tk::Result::Continue;
}

// Sends the wheel to this panel once the pointer enters it. The binding sits on the root window
// and can still fire after the panel is gone, so the handler checks the weak pointer before it
// touches this. X11 reports wheel turns as buttons 4 and 5.
tk::Result RecordsheetPanel::on_enter(const tk::Event&) {
  std::weak_ptr<int> alive = alive_;
  auto wheel = [this, alive](const tk::Event& e) {
    return alive.expired() ? tk::Result::Continue : on_wheel(e);
  };
  for (const char* sequence : {"<MouseWheel>", "<Button-4>", "<Button-5>"}) tk::root()->bind(sequence, wheel);
  wk::state().mouse_wheel.set(wheel);
  return tk::Result::Break;
}

// The page is looked up at each turn, so a handler bound earlier also serves a page chosen later.
tk::Result RecordsheetPanel::on_wheel(const tk::Event& event) {
  currentPage->scroll(event);
  return tk::Result::Break;
}

}  // namespace recordsheet
