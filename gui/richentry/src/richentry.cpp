/*
 * Turns line breaks into the two-character mark "|n" and back, and gives the entry and text
 * widgets their keys, clipboard menu and delayed change event. A menu command generates a virtual
 * event, which lands in the same bindings as the keyboard's clipboard events. The entry does the
 * whole clipboard job itself and returns Break, because Tk's class bindings would move the text
 * untranslated. The text widget holds real line breaks, so its handlers just start the timer and
 * return Continue to let Tk do the edit.
 */
#include "richentry/richentry.h"

#include "tk/core.h"
#include "tools/text.h"

namespace richentry {

namespace {

// Timers run from the event loop, so <<menu_modified>> comes after the handler and Tk's class
// binding have finished the edit.
constexpr int kModifiedDelayMs = 10;

}  // namespace

// CR LF has to go first: replacing "\n" at once would turn "a\r\nb" into "a\r|nb" and leave a
// stray CR.
std::string escape_newlines(const std::string& text) {
  return tools::replace_all(tools::replace_all(text, "\r\n", "\n"), "\n", "|n");
}

std::string unescape_newline_marks(const std::string& text) {
  return tools::replace_all(tools::replace_all(text, "|n", "\n"), "|N", "\n");
}

std::string unescape_newlines(const std::string& text) {
  std::string s = unescape_newline_marks(text);
  // Back() on an empty string is undefined, hence the test. One bar goes at most: "abc||" gives
  // "abc|".
  if (!s.empty() && s.back() == '|') s.pop_back();
  return s;
}

std::shared_ptr<tk::Menu> detail::build_context_menu(tk::Widget& widget, std::function<void()> select_all) {
  auto menu = tk::make<tk::Menu>(widget, tk::Options{{"tearoff", 0}});
  // The menu is the widget's child, so these never outlive the widget.
  auto gen = [&widget](const char* virtual_event) {
    // The pointer is kept for the life of the menu, so gen must be given string literals.
    return [&widget, virtual_event] {
      widget.focus_force();
      widget.event_generate(virtual_event);
    };
  };
  menu->add_command("Cut", gen("<<Cut>>"));
  menu->add_command("Copy", gen("<<Copy>>"));
  menu->add_command("Paste", gen("<<Paste>>"));
  menu->add_separator();
  menu->add_command("Select all", std::move(select_all));
  return menu;
}

// --- PlusEntry -----------------------------------------------------------------------

PlusEntry::PlusEntry(tk::Master master, const tk::Options& options) : tk::Entry(master, options) {
  make_context_menu(*this);
  // The handlers belong to this widget's window and go with it.
  bind("<Control-a>", [this](const tk::Event&) { return event_select_all(); });
  bind("<Button-3><ButtonRelease-3>", [this](const tk::Event& e) { return show_menu(e); });
  bind("<Control-c>", [this](const tk::Event&) { return copy(); });
  bind("<<Copy>>", [this](const tk::Event&) { return copy(); });
  bind("<Control-v>", [this](const tk::Event&) { return paste(); });
  bind("<<Paste>>", [this](const tk::Event&) { return paste(); });
  bind("<Control-x>", [this](const tk::Event&) { return cut(); });
  bind("<<Cut>>", [this](const tk::Event&) { return cut(); });
}

// Each call starts a timer of its own, so two quick pastes give two events.
void PlusEntry::schedule_modified() {
  after(kModifiedDelayMs, [this] { emit_modified(); });
}

void PlusEntry::emit_modified() { event_generate("<<menu_modified>>"); }

tk::Result PlusEntry::event_select_all() {
  focus_force();
  selection_range(0, "end");
  return tk::Result::Break;
}

tk::Result PlusEntry::show_menu(const tk::Event& event) {
  focus_force();
  menu->tk_popup(event.x_root, event.y_root);
  return tk::Result::Break;
}

// The selected text comes from PRIMARY, not from the entry's own range, so an entry that does not
// export its selection can make this throw TclError.
std::string PlusEntry::get_data(bool selection) const {
  return unescape_newlines(selection ? tk::selection_get("PRIMARY") : get());
}

tk::Result PlusEntry::copy() {
  if (selection_present()) {
    // Read first: a failed read must not leave the clipboard emptied.
    std::string text = get_data(true);
    // The append adds to what the clipboard holds, so it is cleared first.
    tk::clipboard_clear();
    tk::clipboard_append(text);
  }
  return tk::Result::Break;
}

// The event is announced even when nothing was selected and the text is unchanged.
tk::Result PlusEntry::cut() {
  cut_selection();
  schedule_modified();
  return tk::Result::Break;
}

tk::Result PlusEntry::cut_selection() {
  // If the copy throws, the deletion is not reached and the text stays in the entry.
  copy();
  if (selection_present()) delete_("sel.first", tk::Arg("sel.last"));
  return tk::Result::Break;
}

tk::Result PlusEntry::paste() {
  paste_clipboard();
  schedule_modified();
  return tk::Result::Break;
}

tk::Result PlusEntry::paste_clipboard() {
  std::string text;
  try {
    // Reading comes before the deletion below, so an empty clipboard leaves the selected text in
    // place.
    text = tk::clipboard_get();
  } catch (const tk::TclError&) {
    return tk::Result::Break;  // empty, or no text on it
  }
  text = escape_newlines(text);
  if (selection_present()) delete_("sel.first", tk::Arg("sel.last"));
  insert("insert", text);
  return tk::Result::Break;
}

// --- PlusText --------------------------------------------------------------------------

PlusText::PlusText(tk::Master master, const tk::Options& options) : tk::Text(master, options) {
  // There is no handler for <<Copy>>: Tk's own does it, and no event follows.
  make_context_menu(*this);
  bind("<Control-a>", [this](const tk::Event&) { return event_select_all(); });
  bind("<Button-3><ButtonRelease-3>", [this](const tk::Event& e) { return show_menu(e); });
  // Tk's class bindings do the cut and paste after these return.
  bind("<<Cut>>", [this](const tk::Event&) {
    schedule_modified();
    return tk::Result::Continue;
  });
  bind("<<Paste>>", [this](const tk::Event&) {
    schedule_modified();
    return tk::Result::Continue;
  });
  bind("<Alt-Return>", [this](const tk::Event&) { return swallow_alt_return(); });
}

// Break stops both Tk's class binding, which would insert a line break, and bindings on the
// toplevel.
tk::Result PlusText::swallow_alt_return() { return tk::Result::Break; }

void PlusText::schedule_modified() {
  after(kModifiedDelayMs, [this] { emit_modified(); });
}

void PlusText::emit_modified() { event_generate("<<menu_modified>>"); }

tk::Result PlusText::event_select_all() {
  focus_force();
  // "end" lies behind the line break Tk keeps at the end of the text, so "one\ntwo" is tagged from
  // 1.0 to 3.0.
  tag_add("sel", "1.0", "end");
  return tk::Result::Break;
}

tk::Result PlusText::show_menu(const tk::Event& event) {
  focus_force();
  menu->tk_popup(event.x_root, event.y_root);
  return tk::Result::Break;
}

std::string PlusText::get(const std::string& index1, const std::string& index2) const {
  std::string s = tk::Text::get(index1, index2);
  // Reading up to "end" includes Tk's own final line break. A range such as 1.0 to 2.0 loses the
  // real one it ends with.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace richentry
