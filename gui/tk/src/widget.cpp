// Widget objects: generated paths, the registry from path to object, the
// destroy handler, and the thin wrappers of the widget commands.
#include <unordered_map>

#include "tk/widget.h"

#include "internal.h"
#include <tk.h>

namespace tk {

namespace {

struct Entry_ {
  Widget* raw = nullptr;
  std::shared_ptr<Widget> keep;  // set by make<T>: the layer owns the object
};

struct Registry {
  std::unordered_map<std::string, Entry_> by_path;
  std::vector<std::shared_ptr<Widget>> graveyard;
  std::uint64_t next_id = 0;
  std::shared_ptr<Toplevel> root;
};

Registry& reg() {
  static Registry* r = new Registry;  // never destroyed (see core.cpp)
  return *r;
}

void structure_proc(ClientData cd, XEvent* ev);

int to_int(const Obj& o) { return static_cast<int>(o.to_int()); }

std::map<std::string, std::string> dict_of(const Obj& o) {
  std::map<std::string, std::string> out;
  auto items = o.strings();
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    std::string k = items[i];
    if (!k.empty() && k[0] == '-') k.erase(0, 1);
    out[k] = items[i + 1];
  }
  return out;
}

}  // namespace

void WidgetAccess::destroyed(Widget* w) { w->mark_destroyed(); }
void WidgetAccess::own(Widget* w, const std::string& command) { w->owned_commands_.push_back(command); }

namespace {
void structure_proc(ClientData cd, XEvent* ev) {
  if (ev->type == DestroyNotify) WidgetAccess::destroyed(static_cast<Widget*>(cd));
}
}  // namespace

void detail::release_graveyard() {
  auto dead = std::move(reg().graveyard);
  reg().graveyard.clear();
  dead.clear();  // may run destructors that append again: those go next time
}

void detail::adopt(const std::shared_ptr<Widget>& w) {
  if (!w->alive()) return;
  auto it = reg().by_path.find(w->path());
  if (it != reg().by_path.end() && it->second.raw == w.get()) it->second.keep = w;
}

std::string Master::path() const { return w_ ? w_->path() : std::string("."); }

// --- Widget -------------------------------------------------------------------------

Widget::Widget(Master master, const std::string& tk_command, const Options& options) {
  interp();
  master_path_ = master.path();
  std::string id = "gk" + std::to_string(++reg().next_id);
  path_ = master_path_ == "." ? "." + id : master_path_ + "." + id;
  Args words{tk_command, path_};
  append_options(words, options);
  tk::callv(words);  // throws before anything is registered
  attach();
}

Widget::Widget(Existing, std::string path) : path_(std::move(path)) {
  interp();
  attach();
}

void Widget::attach() {
  Tcl_Interp* ip = interp();
  Tk_Window win = Tk_NameToWindow(ip, path_.c_str(), Tk_MainWindow(ip));
  if (!win) detail::throw_result(ip);
  tkwin_ = win;
  Tk_CreateEventHandler(win, StructureNotifyMask, structure_proc, this);
  reg().by_path[path_] = Entry_{this, nullptr};
}

void Widget::mark_destroyed() {
  if (!alive_) return;
  alive_ = false;
  tkwin_ = nullptr;
  auto cmds = std::move(owned_commands_);
  owned_commands_.clear();
  for (auto& c : cmds) delete_command(c);
  detail::forget_bindings_of(path_);
  auto it = reg().by_path.find(path_);
  if (it != reg().by_path.end() && it->second.raw == this) {
    // Released later, outside any callback that may still run on this object.
    if (it->second.keep) reg().graveyard.push_back(std::move(it->second.keep));
    reg().by_path.erase(it);
  }
  on_destroy();
}

Widget::~Widget() {
  if (!alive_ || !started()) return;
  // Still alive: a constructor threw, or the object was not made with make<T>.
  Tk_DeleteEventHandler(static_cast<Tk_Window>(tkwin_), StructureNotifyMask, structure_proc, this);
  alive_ = false;
  for (auto& c : owned_commands_) delete_command(c);
  detail::forget_bindings_of(path_);
  auto it = reg().by_path.find(path_);
  if (it != reg().by_path.end() && it->second.raw == this) reg().by_path.erase(it);
  try {
    tk::callv({"destroy", path_});
  } catch (...) {
  }
}

std::shared_ptr<Widget> Widget::from_path(const std::string& path) {
  auto it = reg().by_path.find(path);
  if (it == reg().by_path.end()) return nullptr;
  if (it->second.keep) return it->second.keep;
  return it->second.raw->weak_from_this().lock();
}

std::shared_ptr<Widget> Widget::master() const {
  if (master_path_.empty()) return nullptr;
  return from_path(master_path_);
}

Obj Widget::callv(const Args& words) const {
  Args w;
  w.reserve(words.size() + 1);
  w.emplace_back(path_);
  w.insert(w.end(), words.begin(), words.end());
  return tk::callv(w);
}

void Widget::configure(const Options& options) {
  Args w{path_, "configure"};
  append_options(w, options);
  tk::callv(w);
}

std::string Widget::cget(const std::string& option) const { return call("cget", "-" + option); }
Obj Widget::cget_obj(const std::string& option) const { return callv({"cget", "-" + option}); }

void Widget::bind(const std::string& sequence, BindFn fn, bool add) {
  tk::bind(path_, sequence, std::move(fn), add, this);
}
void Widget::unbind(const std::string& sequence) { tk::unbind(path_, sequence); }

std::string Widget::command(CommandFn fn) { return create_command(std::move(fn), this); }

TimerId Widget::after(int ms, std::function<void()> fn) {
  std::weak_ptr<Widget> self = weak_from_this();
  return tk::after(ms, [self, fn = std::move(fn)] {
    auto w = self.lock();
    if (!w || !w->alive()) return;  // the window is gone: nothing to touch
    fn();
  });
}

void Widget::grid(const Options& options) {
  Args w{"grid", "configure", path_};
  append_options(w, options);
  tk::callv(w);
}
void Widget::grid_forget() { tk::callv({"grid", "forget", path_}); }
void Widget::grid_remove() { tk::callv({"grid", "remove", path_}); }
void Widget::raise(const Widget* above) {
  Args w{"raise", path_};
  if (above) w.push_back(above->path());
  tk::callv(w);
}
void Widget::lower(const Widget* below) {
  Args w{"lower", path_};
  if (below) w.push_back(below->path());
  tk::callv(w);
}
std::map<std::string, std::string> Widget::grid_info() const { return dict_of(tk::callv({"grid", "info", path_})); }
void Widget::grid_columnconfigure(int index, const Options& options) {
  Args w{"grid", "columnconfigure", path_, index};
  append_options(w, options);
  tk::callv(w);
}
void Widget::grid_rowconfigure(int index, const Options& options) {
  Args w{"grid", "rowconfigure", path_, index};
  append_options(w, options);
  tk::callv(w);
}
std::string Widget::grid_columnconfigure(int index, const std::string& option) const {
  return tk::call("grid", "columnconfigure", path_, index, "-" + option);
}
std::string Widget::grid_rowconfigure(int index, const std::string& option) const {
  return tk::call("grid", "rowconfigure", path_, index, "-" + option);
}
void Widget::pack(const Options& options) {
  Args w{"pack", "configure", path_};
  append_options(w, options);
  tk::callv(w);
}
void Widget::pack_forget() { tk::callv({"pack", "forget", path_}); }
std::map<std::string, std::string> Widget::pack_info() const { return dict_of(tk::callv({"pack", "info", path_})); }
void Widget::place(const Options& options) {
  Args w{"place", "configure", path_};
  append_options(w, options);
  tk::callv(w);
}

void Widget::focus_set() { tk::callv({"focus", path_}); }
void Widget::focus_force() { tk::callv({"focus", "-force", path_}); }
void Widget::grab_set() { tk::callv({"grab", "set", path_}); }
void Widget::grab_release() { tk::callv({"grab", "release", path_}); }
std::string Widget::grab_status() const { return tk::call("grab", "status", path_); }
void Widget::bell() { tk::callv({"bell", "-displayof", path_}); }
void Widget::event_generate(const std::string& sequence, const Options& options) {
  Args w{"event", "generate", path_, sequence};
  append_options(w, options);
  tk::callv(w);
}
void Widget::wait_visibility() { tk::callv({"tkwait", "visibility", path_}); }
void Widget::destroy() {
  auto self = weak_from_this().lock();  // this object outlives its own destroy()
  if (alive_) tk::callv({"destroy", path_});
}

bool Widget::winfo_exists() const { return tk::callv({"winfo", "exists", path_}).to_bool(); }
bool Widget::winfo_ismapped() const { return tk::callv({"winfo", "ismapped", path_}).to_bool(); }
bool Widget::winfo_viewable() const { return tk::callv({"winfo", "viewable", path_}).to_bool(); }
int Widget::winfo_width() const { return to_int(tk::callv({"winfo", "width", path_})); }
int Widget::winfo_height() const { return to_int(tk::callv({"winfo", "height", path_})); }
int Widget::winfo_reqwidth() const { return to_int(tk::callv({"winfo", "reqwidth", path_})); }
int Widget::winfo_reqheight() const { return to_int(tk::callv({"winfo", "reqheight", path_})); }
int Widget::winfo_rootx() const { return to_int(tk::callv({"winfo", "rootx", path_})); }
int Widget::winfo_rooty() const { return to_int(tk::callv({"winfo", "rooty", path_})); }
int Widget::winfo_x() const { return to_int(tk::callv({"winfo", "x", path_})); }
int Widget::winfo_y() const { return to_int(tk::callv({"winfo", "y", path_})); }
int Widget::winfo_screenwidth() const { return to_int(tk::callv({"winfo", "screenwidth", path_})); }
int Widget::winfo_screenheight() const { return to_int(tk::callv({"winfo", "screenheight", path_})); }
std::string Widget::winfo_class() const { return tk::call("winfo", "class", path_); }
std::vector<std::string> Widget::winfo_children() const { return tk::callv({"winfo", "children", path_}).strings(); }
std::string Widget::winfo_toplevel() const { return tk::call("winfo", "toplevel", path_); }

bool Widget::instate(const std::string& spec) const { return callv({"instate", spec}).to_bool(); }
void Widget::state(const std::string& spec) { callv({"state", spec}); }

// --- widget classes -------------------------------------------------------------------

void Label::set(const std::string& text) { configure({{"text", text}}); }
std::string Label::get() const { return cget("text"); }

std::string Button::invoke() { return call("invoke"); }
std::string Checkbutton::invoke() { return call("invoke"); }
std::string Radiobutton::invoke() { return call("invoke"); }

std::string Entry::get() const { return call("get"); }
void Entry::set(const std::string& text) {
  delete_(0, Arg("end"));
  insert(0, text);
}
void Entry::insert(const Arg& index, const std::string& text) { callv({"insert", index, text}); }
void Entry::delete_(const Arg& first, const std::optional<Arg>& last) {
  if (last)
    callv({"delete", first, *last});
  else
    callv({"delete", first});
}
int Entry::index(const Arg& i) const { return to_int(callv({"index", i})); }
void Entry::icursor(const Arg& i) { callv({"icursor", i}); }
bool Entry::selection_present() const { return callv({"selection", "present"}).to_bool(); }
void Entry::selection_range(const Arg& start, const Arg& end) { callv({"selection", "range", start, end}); }
void Entry::selection_clear() { callv({"selection", "clear"}); }

int Combobox::current() const { return to_int(callv({"current"})); }
void Combobox::current(int index) { callv({"current", index}); }
void Combobox::set(const std::string& text) { callv({"set", text}); }

std::vector<double> Scrollbar::get() const {
  std::vector<double> out;
  for (auto& e : callv({"get"}).elements()) out.push_back(e.to_double());
  return out;
}

namespace {
void append_coords(Args& w, const std::vector<double>& c) {
  for (double v : c) w.emplace_back(v);
}
}  // namespace

int Canvas::create(const std::string& type, const std::vector<double>& c, const Options& options) {
  Args w{path(), "create", type};
  append_coords(w, c);
  append_options(w, options);
  return to_int(tk::callv(w));
}
void Canvas::coords(const Arg& item, const std::vector<double>& c) {
  Args w{path(), "coords", item};
  append_coords(w, c);
  tk::callv(w);
}
std::vector<double> Canvas::coords(const Arg& item) const {
  std::vector<double> out;
  for (auto& e : callv({"coords", item}).elements()) out.push_back(e.to_double());
  return out;
}
void Canvas::itemconfigure(const Arg& item, const Options& options) {
  Args w{path(), "itemconfigure", item};
  append_options(w, options);
  tk::callv(w);
}
std::string Canvas::itemcget(const Arg& item, const std::string& option) const {
  return callv({"itemcget", item, "-" + option}).str();
}
void Canvas::delete_(const Arg& item) { callv({"delete", item}); }
void Canvas::move(const Arg& item, double dx, double dy) { callv({"move", item, dx, dy}); }
void Canvas::tag_raise(const Arg& item, const std::optional<Arg>& above) {
  Args w{"raise", item};
  if (above) w.push_back(*above);
  callv(w);
}
void Canvas::tag_lower(const Arg& item, const std::optional<Arg>& below) {
  Args w{"lower", item};
  if (below) w.push_back(*below);
  callv(w);
}
void Canvas::scan_mark(int x, int y) { callv({"scan", "mark", x, y}); }
void Canvas::scan_dragto(int x, int y, int gain) { callv({"scan", "dragto", x, y, gain}); }
void Canvas::xview_moveto(double fraction) { callv({"xview", "moveto", fraction}); }
void Canvas::xview_scroll(int number, const std::string& what) { callv({"xview", "scroll", number, what}); }
void Canvas::yview_moveto(double fraction) { callv({"yview", "moveto", fraction}); }
void Canvas::yview_scroll(int number, const std::string& what) { callv({"yview", "scroll", number, what}); }

std::vector<int> Canvas::bbox(const Arg& item) const {
  std::vector<int> out;
  for (auto& e : callv({"bbox", item}).elements()) out.push_back(to_int(e));
  return out;
}
double Canvas::canvasx(double x) const { return callv({"canvasx", x}).to_double(); }
double Canvas::canvasy(double y) const { return callv({"canvasy", y}).to_double(); }
std::string Canvas::xview(const Args& words) {
  Args w{"xview"};
  w.insert(w.end(), words.begin(), words.end());
  return callv(w).str();
}
std::string Canvas::yview(const Args& words) {
  Args w{"yview"};
  w.insert(w.end(), words.begin(), words.end());
  return callv(w).str();
}

void Menu::add_command(const std::string& label, std::function<void()> fn, const Options& options) {
  std::string cmd = command([fn = std::move(fn)](const Words&) { fn(); });
  Args w{path(), "add", "command", "-label", label, "-command", cmd};
  append_options(w, options);
  tk::callv(w);
}
void Menu::add_separator() { callv({"add", "separator"}); }
int Menu::entry_count() const {
  std::string last = call("index", "end");
  return last == "none" ? 0 : std::stoi(last) + 1;
}
std::string Menu::type(int index) const { return call("type", index); }
std::string Menu::entrycget(int index, const std::string& option) const {
  return call("entrycget", index, "-" + option);
}
void Menu::invoke(int index) { callv({"invoke", index}); }
void Menu::tk_popup(int x, int y) { tk::callv({"tk_popup", path(), x, y}); }
void Menu::unpost() { callv({"unpost"}); }

std::string Spinbox::get() const { return call("get"); }
void Spinbox::delete_(const Arg& first, const std::optional<Arg>& last) {
  if (last)
    callv({"delete", first, *last});
  else
    callv({"delete", first});
}
void Spinbox::insert(const Arg& index, const std::string& text) { callv({"insert", index, text}); }

std::string Text::get(const std::string& i1, const std::optional<std::string>& i2) const {
  if (i2) return call("get", i1, *i2);
  return call("get", i1);
}
void Text::insert(const std::string& index, const std::string& text) { callv({"insert", index, text}); }
void Text::delete_(const std::string& i1, const std::optional<std::string>& i2) {
  if (i2)
    callv({"delete", i1, *i2});
  else
    callv({"delete", i1});
}
std::string Text::index(const std::string& i) const { return call("index", i); }
void Text::tag_add(const std::string& tag, const std::string& i1, const std::string& i2) {
  callv({"tag", "add", tag, i1, i2});
}
std::vector<std::string> Text::tag_ranges(const std::string& tag) const {
  return callv({"tag", "ranges", tag}).strings();
}
void Text::mark_set(const std::string& mark, const std::string& i) { callv({"mark", "set", mark, i}); }

void Toplevel::title(const std::string& text) { tk::callv({"wm", "title", path(), text}); }
std::string Toplevel::title() const { return tk::call("wm", "title", path()); }
void Toplevel::iconname(const std::string& text) { tk::callv({"wm", "iconname", path(), text}); }
std::string Toplevel::iconname() const { return tk::call("wm", "iconname", path()); }
void Toplevel::geometry(const std::string& spec) { tk::callv({"wm", "geometry", path(), spec}); }
std::string Toplevel::geometry() const { return tk::call("wm", "geometry", path()); }
void Toplevel::withdraw() { tk::callv({"wm", "withdraw", path()}); }
void Toplevel::deiconify() { tk::callv({"wm", "deiconify", path()}); }
void Toplevel::transient(const Widget& master) { tk::callv({"wm", "transient", path(), master.path()}); }
std::string Toplevel::wm_state() const { return tk::call("wm", "state", path()); }
void Toplevel::protocol(const std::string& name, std::function<void()> fn) {
  std::string cmd = command([fn = std::move(fn)](const Words&) { fn(); });
  tk::callv({"wm", "protocol", path(), name, cmd});
}
std::string Toplevel::protocol(const std::string& name) const { return tk::call("wm", "protocol", path(), name); }
std::string Toplevel::wm(const std::string& sub, const Args& words) {
  Args w{"wm", sub, path()};
  w.insert(w.end(), words.begin(), words.end());
  return tk::callv(w).str();
}

std::shared_ptr<Toplevel> root() {
  auto& r = reg().root;
  if (!r) {
    r = std::make_shared<Toplevel>(Widget::Existing{}, ".");
    detail::adopt(r);
  }
  return r;
}

// --- variables ---------------------------------------------------------------------------

namespace {
std::uint64_t next_var = 0;
}

Variable::Variable() : Variable(std::string()) {}
Variable::Variable(const std::string& value) : name_("::gk::var" + std::to_string(++next_var)) {
  set_string(value);
}
Variable::~Variable() {
  if (!started()) return;
  Tcl_UnsetVar(interp(), name_.c_str(), TCL_GLOBAL_ONLY);  // removes the traces with it
  for (const auto& c : trace_commands_) delete_command(c);
}
void Variable::trace_write(std::function<void()> fn) {
  // Tk appends "name1 name2 op"; the handler wants none of them.
  std::string cmd = create_command([fn = std::move(fn)](const Words&) { fn(); });
  trace_commands_.push_back(cmd);
  tk::callv({"trace", "add", "variable", name_, "write", cmd});
}
void Variable::trace(const std::string& mode, std::function<void()> fn) {
  if (mode != "w" && mode != "write") throw tools::ValueError("only write traces (\"w\") are offered");
  trace_write(std::move(fn));
}
std::string Variable::get_string() const { return tk::call("set", name_); }
void Variable::set_string(const std::string& value) { tk::callv({"set", name_, value}); }

IntVar::IntVar(long long value) : Variable() { set(value); }
long long IntVar::get() const { return tk::callv({"set", name()}).to_int(); }
void IntVar::set(long long value) { tk::callv({"set", name(), value}); }

}  // namespace tk
