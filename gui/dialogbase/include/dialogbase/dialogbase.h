// The modal message dialog: a message, an optional read-only text block in
// small type, one row of buttons; go() waits for the choice and returns the
// number of the button. One button may copy the text block to the clipboard
// and leave the dialog open.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "widgetkit/widgetkit.h"

namespace dialogbase {

struct SimpleDialogArgs {
  std::string text{};
  std::string textBlock{};  // empty: no text block
  std::vector<std::string> buttons{};
  std::optional<int> default_{};  // chosen by the Return key
  std::optional<int> cancel{};    // chosen by the window's close request
  std::string title{};            // empty: no title, no icon name
  std::string class_{};           // empty: Tk's own class
  std::optional<int> copyButton{};
  int aspect = 400;
};

class SimpleDialog {
 public:
  // Builds the window over master and shows it (not yet modal). With a text
  // block, master must have a "bg" option (the root window has).
  SimpleDialog(tk::Widget& master, SimpleDialogArgs args = {});
  SimpleDialog(const SimpleDialog&) = delete;
  SimpleDialog& operator=(const SimpleDialog&) = delete;
  // Destroys the window if go() has not.
  ~SimpleDialog();

  // Makes the dialog modal, waits for the choice, destroys the window and
  // returns the number last given to done() (default_ when none was).
  std::optional<int> go();
  void done(int num);
  void return_event(const tk::Event& event);
  void wm_delete_window();
  void place_over_master(tk::Widget& master, double relx = 0.5, double rely = 0.3);
  // Adds note as a paragraph of its own under the message (a note given
  // before is not repeated).
  void add_note(const std::string& note);
  // The dialog whose go() waits now (the innermost one), or null.
  static SimpleDialog* waiting();

  std::shared_ptr<tk::Toplevel> root;
  std::shared_ptr<tk::Message> message;
  std::shared_ptr<widgetkit::Frame> frame;
  std::optional<int> copyButton;
  std::string textBlock;
  std::shared_ptr<widgetkit::Text> w;  // the text block, when there is one
  std::shared_ptr<tk::Font> font;      // its font
  std::vector<std::shared_ptr<widgetkit::Button>> buttons;
  std::optional<int> num;
  std::optional<int> cancel;
  std::optional<int> default_;

 private:
  void build(tk::Widget& master, SimpleDialogArgs args);
  // The widget that gets the keys: the default button, or the window.
  tk::Widget& key_target();
  // While go() holds the grab: the keyboard comes back to the dialog, soon
  // after the window manager gave it to another window of the application.
  void keyboard_back_soon();
  void take_keyboard();
  bool contains(const std::string& path) const;
  bool finished_ = false;
  std::vector<std::string> notes_;
  std::uint64_t focusWatch_ = 0;
  std::uint64_t backTimer_ = 0;
};

// Makes widgetkit::error show its errors in a SimpleDialog ("OK", title
// "Error"). Done when the library is loaded; the host may call it again.
void install();

}  // namespace dialogbase
