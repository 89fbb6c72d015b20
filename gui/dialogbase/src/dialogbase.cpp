#include "dialogbase/dialogbase.h"

#include "tk/focusin.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace dialogbase {

SimpleDialog::SimpleDialog(tk::Widget& master, SimpleDialogArgs a) {
  tk::Options top;
  if (!a.class_.empty()) top.emplace_back("class", a.class_);
  root = tk::make<tk::Toplevel>(master, top);
  try {
    build(master, std::move(a));
  } catch (...) {
    root->destroy();  // no half-built window, no callback into this object
    throw;
  }
}

void SimpleDialog::build(tk::Widget& master, SimpleDialogArgs a) {
  if (!a.title.empty()) {
    root->title(a.title);
    root->iconname(a.title);
  }
  message = tk::make<tk::Message>(root, tk::Options{{"text", a.text}, {"aspect", a.aspect}, {"anchor", "w"}});
  message->pack({{"expand", 1}, {"fill", "both"}, {"padx", 10}, {"pady", 10}, {"anchor", "w"}});
  frame = tk::make<widgetkit::Frame>(root);
  frame->pack();
  copyButton = a.copyButton;
  textBlock = a.textBlock;
  if (!textBlock.empty()) {
    font = std::make_shared<tk::Font>(tk::Options{{"size", 7}});
    w = tk::make<widgetkit::Text>(
        frame, tk::Options{{"padx", 15}, {"pady", 15}, {"font", font->name()}, {"height", 30}, {"width", 120}});
    w->insert("1.0", textBlock);
    w->pack();
    w->configure({{"bg", master.cget("bg")}, {"relief", "flat"}});
    w->configure({{"state", "disabled"}});
  }
  num = a.default_;
  cancel = a.cancel;
  default_ = a.default_;
  root->bind("<Return>", [this](const tk::Event& e) {
    return_event(e);
    return tk::Result::Continue;
  });
  // Escape answers as the window's close control does.
  root->bind("<Escape>", [this](const tk::Event&) {
    wm_delete_window();
    return tk::Result::Continue;
  });
  for (size_t i = 0; i < a.buttons.size(); ++i) {
    int n = static_cast<int>(i);
    std::string cmd = root->command([this, n](const tk::Words&) { done(n); });
    tk::Options bo{{"text", a.buttons[i]}, {"command", cmd}};
    if (default_ && *default_ == n) bo.emplace_back("default", "active");
    auto b = tk::make<widgetkit::Button>(frame, bo);
    b->pack({{"side", "left"}, {"fill", "both"}, {"expand", 1}, {"padx", 14}, {"pady", 14}});
    buttons.push_back(b);
  }
  root->protocol("WM_DELETE_WINDOW", [this] { wm_delete_window(); });
  place_over_master(master);
}

SimpleDialog::~SimpleDialog() {
  // The window's callbacks point at this object: the window goes with it.
  if (root && root->alive()) {
    try {
      root->destroy();
    } catch (...) {
    }
  }
}

void SimpleDialog::place_over_master(tk::Widget& master, double relx, double rely) {
  root->withdraw();
  tk::callv({"wm", "transient", root->path(), master.winfo_toplevel()});
  tk::update_idletasks();
  double ref_x = 0, ref_y = 0, ref_w, ref_h;
  const double screen_w = master.winfo_screenwidth(), screen_h = master.winfo_screenheight();
  if (master.winfo_ismapped()) {
    ref_w = master.winfo_width();
    ref_h = master.winfo_height();
    ref_x = master.winfo_rootx();
    ref_y = master.winfo_rooty();
  } else {
    ref_w = screen_w;
    ref_h = screen_h;
  }
  const double W = root->winfo_reqwidth(), H = root->winfo_reqheight();
  double x = ref_x + (ref_w - W) * relx;
  double y = ref_y + (ref_h - H) * rely;
  if (x + W > screen_w)
    x = screen_w - W;
  else if (x < 0)
    x = 0;
  if (y + H > screen_h)
    y = screen_h - H;
  else if (y < 0)
    y = 0;
  char geometry[64];
  std::snprintf(geometry, sizeof geometry, "+%d+%d", static_cast<int>(x), static_cast<int>(y));
  root->geometry(geometry);
  root->deiconify();
}

namespace {
// The dialogs whose go() waits, the innermost last.
std::vector<SimpleDialog*>& waiting_dialogs() {
  static std::vector<SimpleDialog*> v;
  return v;
}
}  // namespace

SimpleDialog* SimpleDialog::waiting() { return waiting_dialogs().empty() ? nullptr : waiting_dialogs().back(); }

tk::Widget& SimpleDialog::key_target() {
  if (default_ && *default_ >= 0 && *default_ < static_cast<int>(buttons.size()))
    return *buttons[static_cast<size_t>(*default_)];
  return *root;
}

bool SimpleDialog::contains(const std::string& path) const {
  const std::string& top = root->path();
  return path == top || path.rfind(top + ".", 0) == 0;
}

void SimpleDialog::keyboard_back_soon() {
  // Once Tk has taken the event in hand: its focus is current then.
  if (backTimer_) return;
  backTimer_ = tk::after(0, [this] {
    backTimer_ = 0;
    take_keyboard();
  });
}

void SimpleDialog::take_keyboard() {
  if (!root->alive() || finished_ || tk::grab_current() != root->path()) return;
  if (contains(tk::focus_get())) return;  // the keys come here already
  root->raise();
  key_target().focus_force();
}

std::optional<int> SimpleDialog::go() {
  // The waits are nested loops that count in tk::loop_depth(): the host's
  // jobs (a generation, a check) hold back until the dialog is answered.
  // Waiting for the window to be viewable, not for a visibility event: a
  // dialog already on the screen gets none.
  tk::loop_until([this] { return !root->alive() || root->winfo_viewable(); });
  if (!root->alive()) return num;
  const std::string focusBefore = tk::focus_get();
  root->grab_set();
  // The grab holds the pointer only: the keys go to the dialog's default
  // button (or the dialog), so Return and Escape answer it and nothing
  // typed reaches the window behind.
  key_target().focus_force();
  // A window manager gives the keyboard to a window the user clicks, also
  // to the main window the grab holds: the dialog takes it back, and comes
  // to the top again, whenever the keys go to another window of the
  // application, or a click lands outside it (the grab reports that click
  // to the dialog). Keys given to another application stay there.
  waiting_dialogs().push_back(this);
  focusWatch_ = tk::watch_focus_in([this] { keyboard_back_soon(); });
  root->bind("<ButtonPress>", [this](const tk::Event& e) {
    if (!contains(tk::callv({"winfo", "containing", e.x_root, e.y_root}).str())) keyboard_back_soon();
    return tk::Result::Continue;
  });
  struct Waiting {
    SimpleDialog& d;
    ~Waiting() {
      std::erase(waiting_dialogs(), &d);
      tk::unwatch_focus_in(d.focusWatch_);
      d.focusWatch_ = 0;
      if (d.backTimer_) tk::after_cancel(d.backTimer_);
      d.backTimer_ = 0;
    }
  } waiting{*this};
  // The loop ends with done(), or when something else destroyed the window
  // (then nothing is left to wait for).
  tk::loop_until([this] { return finished_ || !root->alive(); });
  if (!root->alive()) return num;  // destroyed from elsewhere, maybe with the whole application
  // Answered in this application, the keys go back where they went before
  // (without a window manager nobody else would give the focus back).
  const bool held = !tk::focus_get().empty();
  root->destroy();
  if (!focusBefore.empty() && tk::callv({"winfo", "exists", focusBefore}).str() == "1") {
    if (held)
      tk::callv({"focus", "-force", focusBefore});
    else
      tk::callv({"focus", focusBefore});
  }
  return num;
}

void SimpleDialog::add_note(const std::string& note) {
  if (!message || !message->alive() || std::find(notes_.begin(), notes_.end(), note) != notes_.end()) return;
  notes_.push_back(note);
  const std::string text = message->cget("text");
  message->configure({{"text", text.empty() ? note : text + "\n\n" + note}});
}

void SimpleDialog::done(int n) {
  num = n;
  if (copyButton && !textBlock.empty() && n == *copyButton) {
    tk::clipboard_clear();
    tk::clipboard_append(textBlock, "STRING");
    return;
  }
  finished_ = true;
}

void SimpleDialog::return_event(const tk::Event&) {
  if (!default_)
    root->bell();
  else
    done(*default_);
}

void SimpleDialog::wm_delete_window() {
  if (!cancel)
    root->bell();
  else
    done(*cancel);
}

void install() {
  widgetkit::register_error_dialog([](tk::Widget& master, const std::string& text) {
    SimpleDialog d(master, {.text = text,
                            .buttons = {"OK"},
                            .default_ = 0,
                            .cancel = 0,
                            .title = "Error",
                            .aspect = 800});
    d.go();
  });
}

namespace {
// Loading the library puts the dialog behind widgetkit::error.
[[maybe_unused]] const bool installed = (install(), true);
}  // namespace

}  // namespace dialogbase
