// The modal message dialog: a message, an optional read-only text block in
// small type, one row of buttons; go() waits for the choice and returns the
// number of the button. One button may copy the text block to the clipboard
// and leave the dialog open.
#pragma once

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
  bool finished_ = false;
};

// Makes widgetkit::error show its errors in a SimpleDialog ("OK", title
// "Error"). Done when the library is loaded; the host may call it again.
void install();

}  // namespace dialogbase
