// The application's entry and text widgets: a select-all key, a right-click
// clipboard menu and the event "<<menu_modified>>" 10 ms after a cut or a
// paste. Entries hold multi-line values on one line, each line break written
// as the two characters "|n"; their clipboard operations translate.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tk/widget.h"

namespace richentry {

// CR LF becomes LF, then every LF becomes "|n".
std::string escape_newlines(const std::string& text);
// "|n" and "|N" become LF; one "|" at the very end is dropped.
std::string unescape_newlines(const std::string& text);
// "|n" and "|N" become LF; nothing else changes, a final "|" included.
std::string unescape_newline_marks(const std::string& text);

namespace detail {
std::shared_ptr<tk::Menu> build_context_menu(tk::Widget& widget, std::function<void()> select_all);
}

// Builds the menu "Cut", "Copy", "Paste", separator, "Select all" as a child of
// widget and stores it in widget.menu. The first three force the focus onto the
// widget and generate <<Cut>>, <<Copy>> or <<Paste>> on it; the last calls the
// widget's event_select_all.
template <class W>
void make_context_menu(W& widget) {
  widget.menu = detail::build_context_menu(widget, [&widget] { widget.event_select_all(); });
}

// The one-line entry (a themed entry).
class PlusEntry : public tk::Entry {
 public:
  explicit PlusEntry(tk::Master master = nullptr, const tk::Options& options = {});

  std::shared_ptr<tk::Menu> menu;

  // Starts the 10 ms timer of emit_modified (it does nothing once the entry is gone).
  void schedule_modified();
  void emit_modified();
  tk::Result event_select_all();
  tk::Result show_menu(const tk::Event& event);
  // The content (or, with selection, the PRIMARY selection) with real line breaks.
  std::string get_data(bool selection = false) const;
  tk::Result copy();
  tk::Result cut();
  tk::Result cut_selection();
  tk::Result paste();
  tk::Result paste_clipboard();
};

// The multi-line text widget (Tk's classic text widget).
class PlusText : public tk::Text {
 public:
  explicit PlusText(tk::Master master = nullptr, const tk::Options& options = {});

  std::shared_ptr<tk::Menu> menu;

  tk::Result swallow_alt_return();
  void schedule_modified();
  void emit_modified();
  tk::Result event_select_all();
  tk::Result show_menu(const tk::Event& event);
  // The text between the indices, without one trailing line break.
  std::string get(const std::string& index1, const std::string& index2) const;
};

}  // namespace richentry
