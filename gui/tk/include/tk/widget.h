// Tk widgets as C++ objects. Each object knows its generated window path
// (".gk12.gk15"), is found again from a path (an event's %W), and learns of the
// destruction of its window: its callbacks are deleted then, and its timers do
// not run any more.
//
// Ownership: create widgets with tk::make<T>(...). The layer keeps the object
// alive as long as its window exists (a widget built and placed but not stored
// survives), and releases it after the window is destroyed. A C++ object that
// dies while its window still exists (a constructor that threw) destroys the
// window.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tk/core.h"

namespace tk {

class Widget;

// The master of a new widget: a widget, or none (the root window ".").
class Master {
 public:
  Master(std::nullptr_t = nullptr) {}
  Master(const Widget* w) : w_(w) {}
  Master(const Widget& w) : w_(&w) {}
  template <class T, class = std::enable_if_t<std::is_base_of_v<Widget, T>>>
  Master(const std::shared_ptr<T>& w) : w_(w.get()) {}
  const Widget* get() const { return w_; }
  std::string path() const;  // "." for none

 private:
  const Widget* w_ = nullptr;
};

class Widget : public std::enable_shared_from_this<Widget> {
 public:
  // Creates a window with `tk_command path -option value ...` under master.
  Widget(Master master, const std::string& tk_command, const Options& options);
  // Wraps a window that exists already (the root window ".").
  struct Existing {};
  Widget(Existing, std::string path);
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;
  virtual ~Widget();

  const std::string& path() const { return path_; }
  // False once the window is destroyed.
  bool alive() const { return alive_; }
  // The master given at creation ("." for the root's children); null for ".".
  std::shared_ptr<Widget> master() const;
  const std::string& master_path() const { return master_path_; }
  // Our object for a window path, or null.
  static std::shared_ptr<Widget> from_path(const std::string& path);

  // The widget command: `path words...`.
  Obj callv(const Args& words) const;
  template <class... A>
  std::string call(A&&... words) const {
    Args w{Arg(path_), Arg(std::forward<A>(words))...};
    return tk::callv(w).str();
  }

  void configure(const Options& options);
  std::string cget(const std::string& option) const;
  Obj cget_obj(const std::string& option) const;

  // Bindings on this window (`bind path ...`), deleted with the window.
  void bind(const std::string& sequence, BindFn fn, bool add = false);
  void unbind(const std::string& sequence);
  // A Tcl command owned by this widget (deleted with its window).
  std::string command(CommandFn fn);
  // Runs fn after ms milliseconds, but only while this widget still lives.
  TimerId after(int ms, std::function<void()> fn);

  // Geometry managers.
  void grid(const Options& options = {});
  void grid_forget();
  // Takes the window off the screen but keeps its grid options for a later grid().
  void grid_remove();
  std::map<std::string, std::string> grid_info() const;  // keys without "-"
  void grid_columnconfigure(int index, const Options& options);
  void grid_rowconfigure(int index, const Options& options);
  std::string grid_columnconfigure(int index, const std::string& option) const;
  std::string grid_rowconfigure(int index, const std::string& option) const;
  void pack(const Options& options = {});
  void pack_forget();
  std::map<std::string, std::string> pack_info() const;
  void place(const Options& options);

  // Stacking among siblings: `raise path ?above?`, `lower path ?below?`
  // (Tk's lift and lower). A window that shares a grid cell with others is
  // shown by raising it.
  void raise(const Widget* above = nullptr);
  void lift(const Widget* above = nullptr) { raise(above); }
  void lower(const Widget* below = nullptr);

  // Focus, grab, events.
  void focus_set();
  void focus_force();
  void grab_set();
  void grab_release();
  std::string grab_status() const;  // "", "local" or "global"
  void bell();
  void event_generate(const std::string& sequence, const Options& options = {});
  void wait_visibility();
  void destroy();

  // winfo.
  bool winfo_exists() const;
  bool winfo_ismapped() const;
  bool winfo_viewable() const;
  int winfo_width() const;
  int winfo_height() const;
  int winfo_reqwidth() const;
  int winfo_reqheight() const;
  int winfo_rootx() const;
  int winfo_rooty() const;
  int winfo_x() const;
  int winfo_y() const;
  int winfo_screenwidth() const;
  int winfo_screenheight() const;
  std::string winfo_class() const;
  std::vector<std::string> winfo_children() const;
  std::string winfo_toplevel() const;

  // Themed widgets: `instate spec`, `state spec`.
  bool instate(const std::string& spec) const;
  void state(const std::string& spec);

  // The window that the widgets created after this one go into once it is
  // placed (the toolkit's implicit parent): a frame answers itself, a section
  // its inner frame; other widgets, and composites built on a frame, none.
  virtual std::shared_ptr<Widget> child_container() { return nullptr; }

 protected:
  // Called once when the window is destroyed, after the callbacks are gone.
  virtual void on_destroy() {}

 private:
  friend struct WidgetAccess;
  void attach();         // registry and destroy handler
  void mark_destroyed();  // the window is gone
  std::string path_;
  std::string master_path_;
  bool alive_ = true;
  void* tkwin_ = nullptr;
  std::vector<std::string> owned_commands_;
};

namespace detail {
void adopt(const std::shared_ptr<Widget>& w);
}

// Creates a widget object owned by the layer as long as its window lives.
template <class T, class... A>
std::shared_ptr<T> make(A&&... args) {
  detail::release_graveyard();
  std::shared_ptr<T> p(new T(std::forward<A>(args)...));
  detail::adopt(p);
  return p;
}

// --- themed widgets (ttk) ------------------------------------------------------

#define TK_SIMPLE_WIDGET(Name, command)                                   \
  class Name : public Widget {                                            \
   public:                                                                \
    explicit Name(Master master = nullptr, const Options& options = {})   \
        : Widget(master, command, options) {}                             \
  }

class Frame : public Widget {
 public:
  explicit Frame(Master master = nullptr, const Options& options = {})
      : Widget(master, "ttk::frame", options) {}
  std::shared_ptr<Widget> child_container() override { return shared_from_this(); }
};

class LabelFrame : public Widget {
 public:
  explicit LabelFrame(Master master = nullptr, const Options& options = {})
      : Widget(master, "ttk::labelframe", options) {}
  std::shared_ptr<Widget> child_container() override { return shared_from_this(); }
};
using Labelframe = LabelFrame;

class Label : public Widget {
 public:
  explicit Label(Master master = nullptr, const Options& options = {})
      : Widget(master, "ttk::label", options) {}
  void set(const std::string& text);  // the "text" option
  std::string get() const;
};

class Button : public Widget {
 public:
  explicit Button(Master master = nullptr, const Options& options = {})
      : Widget(master, "ttk::button", options) {}
  std::string invoke();
};

class Checkbutton : public Widget {
 public:
  explicit Checkbutton(Master master = nullptr, const Options& options = {})
      : Widget(master, "ttk::checkbutton", options) {}
  std::string invoke();
};

class Radiobutton : public Widget {
 public:
  explicit Radiobutton(Master master = nullptr, const Options& options = {})
      : Widget(master, "ttk::radiobutton", options) {}
  std::string invoke();
};

// The themed entry; also the base of the combo box.
class Entry : public Widget {
 public:
  explicit Entry(Master master = nullptr, const Options& options = {})
      : Widget(master, "ttk::entry", options) {}
  std::string get() const;
  // Replaces the whole text: delete 0 end, insert 0 text.
  void set(const std::string& text);
  void insert(const Arg& index, const std::string& text);
  void delete_(const Arg& first, const std::optional<Arg>& last = std::nullopt);
  int index(const Arg& index) const;
  void icursor(const Arg& index);
  bool selection_present() const;
  void selection_range(const Arg& start, const Arg& end);
  void selection_clear();

 protected:
  Entry(Master master, const std::string& command, const Options& options)
      : Widget(master, command, options) {}
};

class Combobox : public Entry {
 public:
  explicit Combobox(Master master = nullptr, const Options& options = {})
      : Entry(master, "ttk::combobox", options) {}
  int current() const;
  void current(int index);  // TclError (TTK COMBOBOX IDX_RANGE) when out of range
  void set(const std::string& text);
};

class Scrollbar : public Widget {
 public:
  explicit Scrollbar(Master master = nullptr, const Options& options = {})
      : Widget(master, "ttk::scrollbar", options) {}
  std::vector<double> get() const;
};

TK_SIMPLE_WIDGET(Menubutton, "ttk::menubutton");
TK_SIMPLE_WIDGET(Notebook, "ttk::notebook");
TK_SIMPLE_WIDGET(Panedwindow, "ttk::panedwindow");
using PanedWindow = Panedwindow;
TK_SIMPLE_WIDGET(Progressbar, "ttk::progressbar");
TK_SIMPLE_WIDGET(Scale, "ttk::scale");
TK_SIMPLE_WIDGET(Separator, "ttk::separator");
TK_SIMPLE_WIDGET(Sizegrip, "ttk::sizegrip");
TK_SIMPLE_WIDGET(Treeview, "ttk::treeview");

// --- classic widgets -----------------------------------------------------------

class Canvas : public Widget {
 public:
  explicit Canvas(Master master = nullptr, const Options& options = {})
      : Widget(master, "canvas", options) {}
  // `create type coords... options` → the item id.
  int create(const std::string& type, const std::vector<double>& coords, const Options& options = {});
  void coords(const Arg& item, const std::vector<double>& coords);
  std::vector<double> coords(const Arg& item) const;
  void itemconfigure(const Arg& item, const Options& options);
  std::string itemcget(const Arg& item, const std::string& option) const;
  void delete_(const Arg& item);
  void move(const Arg& item, double dx, double dy);
  std::vector<int> bbox(const Arg& item) const;  // empty when nothing
  double canvasx(double x) const;
  double canvasy(double y) const;
  // Stacking of items: `raise tagOrId ?aboveThis?`, `lower tagOrId ?belowThis?`.
  void tag_raise(const Arg& item, const std::optional<Arg>& above = std::nullopt);
  void tag_lower(const Arg& item, const std::optional<Arg>& below = std::nullopt);
  // Panning: `scan mark x y`, `scan dragto x y ?gain?` (Tk's gain is 10).
  void scan_mark(int x, int y);
  void scan_dragto(int x, int y, int gain = 10);
  // The view operations: with no words they return the view fractions.
  virtual std::string xview(const Args& words = {});
  virtual std::string yview(const Args& words = {});
  // `xview moveto f`, `xview scroll n units|pages` and the same for y. These
  // always run Tk's own command, whatever a derived class makes of xview().
  void xview_moveto(double fraction);
  void xview_scroll(int number, const std::string& what);
  void yview_moveto(double fraction);
  void yview_scroll(int number, const std::string& what);
};

TK_SIMPLE_WIDGET(Listbox, "listbox");
TK_SIMPLE_WIDGET(Message, "message");

class Menu : public Widget {
 public:
  explicit Menu(Master master = nullptr, const Options& options = {})
      : Widget(master, "menu", options) {}
  void add_command(const std::string& label, std::function<void()> fn, const Options& options = {});
  void add_separator();
  int entry_count() const;  // entries, separators included
  std::string type(int index) const;
  std::string entrycget(int index, const std::string& option) const;
  void invoke(int index);
  // Posts the menu at screen position (x, y) (`tk_popup`).
  void tk_popup(int x, int y);
  void unpost();
};

// Tk's classic spin box.
class Spinbox : public Widget {
 public:
  explicit Spinbox(Master master = nullptr, const Options& options = {})
      : Widget(master, "spinbox", options) {}
  std::string get() const;
  void delete_(const Arg& first, const std::optional<Arg>& last = std::nullopt);
  void insert(const Arg& index, const std::string& text);
};

// Tk's classic text widget.
class Text : public Widget {
 public:
  explicit Text(Master master = nullptr, const Options& options = {})
      : Widget(master, "text", options) {}
  std::string get(const std::string& index1, const std::optional<std::string>& index2 = std::nullopt) const;
  void insert(const std::string& index, const std::string& text);
  void delete_(const std::string& index1, const std::optional<std::string>& index2 = std::nullopt);
  std::string index(const std::string& index) const;
  void tag_add(const std::string& tag, const std::string& index1, const std::string& index2);
  std::vector<std::string> tag_ranges(const std::string& tag) const;
  void mark_set(const std::string& mark, const std::string& index);
};

// A top-level window; also the root window ".".
class Toplevel : public Widget {
 public:
  explicit Toplevel(Master master = nullptr, const Options& options = {})
      : Widget(master, "toplevel", options) {}
  Toplevel(Existing e, std::string path) : Widget(e, std::move(path)) {}

  void title(const std::string& text);
  std::string title() const;
  void iconname(const std::string& text);
  std::string iconname() const;
  void geometry(const std::string& spec);
  std::string geometry() const;
  void withdraw();
  void deiconify();
  void transient(const Widget& master);
  std::string wm_state() const;
  // `wm protocol path name cmd`: fn runs for the window manager's request.
  void protocol(const std::string& name, std::function<void()> fn);
  std::string protocol(const std::string& name) const;  // the command name
  // Any other `wm` subcommand: `wm sub path words...`.
  std::string wm(const std::string& sub, const Args& words = {});
};

// The root window "." (created with the interpreter).
std::shared_ptr<Toplevel> root();

#undef TK_SIMPLE_WIDGET

// --- variables -------------------------------------------------------------------

// A global Tcl variable with a generated name (`::gk::varN`), unset when the
// object dies.
class Variable {
 public:
  Variable();
  explicit Variable(const std::string& value);
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;
  virtual ~Variable();
  const std::string& name() const { return name_; }
  std::string get_string() const;  // throws TclError when unset
  void set_string(const std::string& value);

  // A write trace (`trace add variable name write`): fn runs after every
  // write, also of the value the variable holds already, and also for writes
  // by Tk itself (a check button, a spin box). Traces end with the object.
  void trace_write(std::function<void()> fn);
  // Same, under the name the panes use: mode "w" is the write trace.
  void trace(const std::string& mode, std::function<void()> fn);

 private:
  std::string name_;
  std::vector<std::string> trace_commands_;
};

class IntVar : public Variable {
 public:
  explicit IntVar(long long value = 0);
  long long get() const;  // throws TclError when not an integer
  void set(long long value);
};

}  // namespace tk
