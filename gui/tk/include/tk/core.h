// The Tcl/Tk interpreter seen from C++: one interpreter on the GUI thread,
// every Tcl command run as separate words (never a script built from text),
// C++ callbacks as generated Tcl commands, timers and the event loop.
//
// This header never includes tcl.h or tk.h: their X11 macros (None, True,
// Status, ...) must not reach the code that uses the layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/errors.h"

struct Tcl_Interp;
struct Tcl_Obj;

namespace tk {

class Widget;

// An error that Tcl or Tk reported. `error_code` holds the words of Tcl's
// -errorcode (e.g. {TTK COMBOBOX IDX_RANGE}).
class TclError : public tools::Exception {
 public:
  explicit TclError(std::string message, std::vector<std::string> code = {})
      : tools::Exception(std::move(message)), error_code(std::move(code)) {}
  std::string class_name() const override { return "TclError"; }
  std::vector<std::string> error_code;
};

// --- the interpreter -------------------------------------------------------

// The one interpreter of the process, created on first use (Tcl_Init and
// Tk_Init; Tk needs a display). Never call it during static initialisation.
Tcl_Interp* interp();
bool started();  // whether the interpreter exists already

// --- Tcl values --------------------------------------------------------------

// A counted reference to a Tcl value.
class Obj {
 public:
  Obj() = default;
  explicit Obj(Tcl_Obj* p);  // takes a new reference
  Obj(const Obj& o);
  Obj(Obj&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Obj& operator=(Obj o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Obj();

  Tcl_Obj* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  std::string str() const;   // UTF-8 text (empty for a null reference)
  long long to_int() const;  // throws TclError when not an integer
  double to_double() const;
  bool to_bool() const;
  std::vector<Obj> elements() const;      // as a Tcl list
  std::vector<std::string> strings() const;

  static Obj text(std::string_view s);
  static Obj integer(long long v);
  static Obj real(double v);
  static Obj list(const std::vector<Obj>& items);

 private:
  Tcl_Obj* p_ = nullptr;
};

// One word of a Tcl command: text, integer, real, an existing value, or a
// real Tcl list (for -values, -filetypes, pad pairs ...).
class Arg {
 public:
  Arg(const char* s) : kind_(Kind::Text), text_(s ? s : "") {}
  Arg(std::string s) : kind_(Kind::Text), text_(std::move(s)) {}
  Arg(std::string_view s) : kind_(Kind::Text), text_(s) {}
  Arg(int v) : kind_(Kind::Int), int_(v) {}
  Arg(long v) : kind_(Kind::Int), int_(v) {}
  Arg(long long v) : kind_(Kind::Int), int_(v) {}
  Arg(unsigned v) : kind_(Kind::Int), int_(v) {}
  Arg(unsigned long v) : kind_(Kind::Int), int_(static_cast<long long>(v)) {}
  Arg(unsigned long long v) : kind_(Kind::Int), int_(static_cast<long long>(v)) {}
  Arg(bool v) : kind_(Kind::Int), int_(v ? 1 : 0) {}
  Arg(double v) : kind_(Kind::Real), real_(v) {}
  Arg(Obj o) : kind_(Kind::Value), obj_(std::move(o)) {}
  static Arg list(std::vector<Arg> items);

  Obj to_obj() const;
  std::string to_string() const;  // the word as text

 private:
  enum class Kind { Text, Int, Real, Value, List };
  Arg() = default;
  Kind kind_ = Kind::Text;
  std::string text_;
  long long int_ = 0;
  double real_ = 0;
  Obj obj_;
  std::shared_ptr<const std::vector<Arg>> list_;
};

using Args = std::vector<Arg>;
inline Arg list(std::vector<Arg> items) { return Arg::list(std::move(items)); }
// A pad pair (before, after) as a Tcl list.
inline Arg pair(int a, int b) { return Arg::list({a, b}); }

// Widget options by name without the leading "-", in call order.
using Options = std::vector<std::pair<std::string, Arg>>;
bool has_option(const Options& o, std::string_view name);
void erase_option(Options& o, std::string_view name);
// Replaces the option in place, or appends it.
void set_option(Options& o, std::string_view name, Arg value);
const Arg* find_option(const Options& o, std::string_view name);
// Appends "-name value" for every option.
void append_options(Args& words, const Options& o);

// --- running commands -------------------------------------------------------

// Runs one Tcl command given as words (Tcl_EvalObjv). Throws TclError, or the
// very C++ exception that a callback of ours threw inside the command.
Obj callv(const Args& words);
template <class... A>
std::string call(A&&... words) {
  return callv(Args{Arg(std::forward<A>(words))...}).str();
}

// --- callbacks ----------------------------------------------------------------

// What a handler answers: let the event go on to the class, toplevel and "all"
// bindings, or stop it there ("break").
enum class Result { Continue, Break };

// The fields of an event, from a fixed set of %-fields:
// %W %x %y %X %Y %k %K %D %b %w %h %s %A. Fields that the event type lacks
// read "??" in Tk and are 0 (or empty) here.
struct Event {
  std::string widget;  // the window path (%W)
  int x = 0, y = 0;            // %x %y
  int x_root = 0, y_root = 0;  // %X %Y
  int keycode = 0;             // %k
  std::string keysym;          // %K
  int delta = 0;               // %D
  int num = 0;                 // %b (mouse button)
  int width = 0, height = 0;   // %w %h
  int state = 0;               // %s (modifier mask)
  std::string char_;           // %A
  // Our widget object at `widget`, or null (a window that no C++ object wraps).
  std::shared_ptr<Widget> widget_object() const;
};

using Words = std::vector<std::string>;
// A command callback gets the words that Tk appends (scrollbar "moveto 0.5").
using CommandFn = std::function<void(const Words&)>;
using BindFn = std::function<Result(const Event&)>;

// Creates the Tcl command ::gk::_cbN that runs fn and returns its name. An
// exception in fn becomes a Tcl error (in a binding: Tk's background error).
// With an owner, the command is deleted when the owner's window is destroyed.
std::string create_command(CommandFn fn, Widget* owner = nullptr);
// The same for a callback that may answer "break" (TCL_BREAK).
std::string create_command(std::function<Result(const Words&)> fn, Widget* owner);
void delete_command(const std::string& name);
bool command_exists(const std::string& name);

// `bind tag sequence` to fn with the fixed %-fields. Without add, replaces the
// earlier binding of that tag and sequence (and deletes its command).
void bind(const std::string& tag, const std::string& sequence, BindFn fn, bool add = false,
          Widget* owner = nullptr);
void unbind(const std::string& tag, const std::string& sequence);
std::string binding(const std::string& tag, const std::string& sequence);  // the script

// Where background errors go (errors in bindings, timers, -command callbacks run
// by Tk). Without a handler Tk's own bgerror reports them. Null restores that.
using BackgroundErrorFn = std::function<void(const std::string& message, const std::string& error_info)>;
void set_background_error_handler(BackgroundErrorFn fn);

// --- timers and the event loop -------------------------------------------------

using TimerId = std::uint64_t;
// Runs fn once, ms milliseconds from now, from the event loop (Tk's `after`).
TimerId after(int ms, std::function<void()> fn);
void after_cancel(TimerId id);
bool timer_pending(TimerId id);

void update();            // `update`: every pending event and idle task
void update_idletasks();  // `update idletasks`
// Processes one event; with wait, blocks until there is one. Returns whether
// one was processed.
bool do_one_event(bool wait = true);
// Runs the event loop until quit() is called for it, or no main window is left.
// Loops nest: quit() ends the innermost.
void mainloop();
// A nested event loop that ends once finished() holds (asked after each
// event), by quit(), or when no main window is left. It counts in
// loop_depth(), so work that must not run inside a modal wait can see it.
void loop_until(const std::function<bool()>& finished);
void quit();
int loop_depth();

// --- odds and ends -------------------------------------------------------------

void bell();
std::string focus_get();  // path of the focus window, or ""
std::string grab_current();
// The clipboard. append always passes "--", so no text is taken for an option.
void clipboard_clear();
void clipboard_append(const std::string& text, const std::string& type = "STRING");
std::string clipboard_get(const std::string& type = "STRING");  // throws TclError when empty
std::string selection_get(const std::string& selection = "PRIMARY");

// The ttk style database.
namespace style {
void configure(const std::string& style, const Options& options);
std::string lookup(const std::string& style, const std::string& option);
void map(const std::string& style, const Options& options);
std::string theme_use();
void theme_use(const std::string& theme);
}  // namespace style

namespace detail {
// Objects destroyed with their windows are released here, outside callbacks.
void release_graveyard();
}  // namespace detail

}  // namespace tk
