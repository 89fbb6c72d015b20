// The interpreter, Tcl values, commands, callbacks, bindings, timers and the
// event loop.
#include <charconv>
#include <cstdlib>
#include <exception>
#include <map>
#include <unordered_map>

#include "tk/widget.h"

#include "internal.h"
#include <tk.h>

namespace tk {

namespace {

// Runs Tcl commands from C++ and C++ functions from Tcl, on one interpreter that the first call
// needing it starts. Going in, callv() turns Args into Tcl values, evaluates them and returns the
// result or throws. Coming back, Tcl calls trampoline() or timer_proc(), which run the stored
// function under a CallbackScope and guarded(), so that no C++ exception unwinds through Tcl's C
// frames. guarded() parks such an exception here, and throw_result() rethrows it once the Tcl
// error reaches C++ again. This state is shared without a lock, so these functions belong on the
// Tk thread.
struct Globals {
  Tcl_Interp* ip = nullptr;
  Tcl_Encoding utf8 = nullptr;
  std::uint64_t next_command = 0;
  // The last C++ exception that a callback turned into a Tcl error.
  std::uint64_t pending_id = 0;
  // Null once throw_result() has rethrown it; a newer exception replaces an older one.
  std::exception_ptr pending;
  // Callbacks now on the stack, nested ones included; dead widget objects may be released only at
  // 0.
  int callback_depth = 0;
  // Binding commands by "tag\x1fsequence", so a rebinding deletes the old one.
  std::map<std::string, std::vector<std::string>> bindings;
  BackgroundErrorFn bgerror;
  std::string saved_bgerror;
  // Stop flags of the running loops, innermost last. They point at locals of mainloop() and
  // loop_until(), which must remove them before returning.
  std::vector<bool*> loops;
  struct Timer {
    Tcl_TimerToken token;
    std::function<void()> fn;
  };
  // Holds a timer only while it waits: timer_proc() and after_cancel() both remove the entry.
  std::unordered_map<TimerId, Timer> timers;
  TimerId next_timer = 0;
};

// Never destroyed: objects released at exit must not reach a dead interpreter.
Globals& g() {
  static Globals* s = new Globals;
  return *s;
}

// True when the bytes are the same in UTF-8 and in Tcl's internal form, so no conversion is
// needed. NUL counts as not plain because Tcl stores it as two bytes.
bool plain_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c == 0 || c >= 0x80) return false;
  return true;
}

int parse_int(Tcl_Obj* o) {
  int len = 0;
  const char* s = Tcl_GetStringFromObj(o, &len);
  long long v = 0;
  auto r = std::from_chars(s, s + len, v);
  // The whole text must be a decimal number: "12" gives 12, while "12a" and an empty field give 0.
  if (r.ec != std::errc() || r.ptr != s + len) return 0;  // "??": the field does not apply
  return static_cast<int>(v);
}

}  // namespace

// --- interpreter ---------------------------------------------------------------

bool started() { return g().ip != nullptr; }

Tcl_Interp* interp() {
  Globals& s = g();
  if (s.ip) return s.ip;
  // Must come before the interpreter is created: it initializes the Tcl library.
  Tcl_FindExecutable(nullptr);
  Tcl_Interp* ip = Tcl_CreateInterp();
  if (Tcl_Init(ip) != TCL_OK || Tk_Init(ip) != TCL_OK) {
    // Copied before the interpreter that owns the text is deleted. As s.ip is still null, a later
    // call tries to start again.
    std::string msg = Tcl_GetStringResult(ip);
    Tcl_DeleteInterp(ip);
    throw TclError("cannot start Tk: " + msg);
  }
  // Set before the callv() below, which calls interp() itself and would otherwise start a second
  // interpreter.
  s.ip = ip;
  s.utf8 = Tcl_GetEncoding(nullptr, "utf-8");
  // Generated command names live in this namespace, so it has to exist before the first
  // new_command().
  callv({"namespace", "eval", "::gk", ""});
  return ip;
}

// --- text across the boundary --------------------------------------------------

namespace detail {

// Returns an object with no reference yet; the caller must wrap it in an Obj or hand it to Tcl.
Tcl_Obj* new_text(std::string_view s) {
  if (plain_ascii(s)) return Tcl_NewStringObj(s.data(), static_cast<int>(s.size()));
  // Makes sure that the utf8 encoding is loaded, since text may be built before any command has
  // run.
  interp();
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(g().utf8, s.data(), static_cast<int>(s.size()), &ds);
  Tcl_Obj* o = Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return o;
}

std::string text_of(Tcl_Obj* o) {
  if (!o) return {};
  int len = 0;
  const char* p = Tcl_GetStringFromObj(o, &len);
  std::string_view v(p, static_cast<size_t>(len));
  if (plain_ascii(v)) return std::string(v);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(g().utf8, p, len, &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

// Turns the interpreter's current error into a C++ exception and never returns. Message and error
// code are read first, because the reset clears them.
void throw_result(Tcl_Interp* ip) {
  Globals& s = g();
  std::string msg = text_of(Tcl_GetObjResult(ip));
  std::vector<std::string> code;
  Tcl_Obj* opts = Tcl_GetReturnOptions(ip, TCL_ERROR);
  Tcl_IncrRefCount(opts);
  Tcl_Obj* key = Tcl_NewStringObj("-errorcode", -1);
  Tcl_IncrRefCount(key);
  Tcl_Obj* val = nullptr;
  if (Tcl_DictObjGet(nullptr, opts, key, &val) == TCL_OK && val) code = Obj(val).strings();
  Tcl_DecrRefCount(key);
  Tcl_DecrRefCount(opts);
  Tcl_ResetResult(ip);
  // The id ties the Tcl error to the parked exception. With pending_id 7, the code {GKCXX 7}
  // rethrows the original object with its own type. If another callback has failed since and the
  // id is 8, the older error becomes a plain TclError with its message.
  if (code.size() == 2 && code[0] == "GKCXX" && s.pending && code[1] == std::to_string(s.pending_id)) {
    std::exception_ptr e = std::exchange(s.pending, nullptr);
    std::rethrow_exception(e);
  }
  throw TclError(msg, std::move(code));
}

CallbackScope::CallbackScope() { ++g().callback_depth; }
// Only the outermost scope releases dead widgets. When a nested callback ends and the depth goes
// from 2 to 1, the outer one may still be running a method of such an object.
CallbackScope::~CallbackScope() {
  if (--g().callback_depth == 0) release_graveyard();
}

// Returns fn's own code, or TCL_ERROR with the message as the result when fn throws. The order of
// the handlers matters: the specific types must come before std::exception and the catch-all.
int guarded(Tcl_Interp* ip, const std::function<int()>& fn) {
  std::string msg;
  std::exception_ptr err;
  try {
    return fn();
  } catch (const TclError& e) {
    msg = e.message();
    err = std::current_exception();
  } catch (const tools::Exception& e) {
    msg = e.str();
    err = std::current_exception();
  } catch (const std::exception& e) {
    msg = e.what();
    err = std::current_exception();
  } catch (...) {
    msg = "unknown C++ exception";
    err = std::current_exception();
  }
  Globals& s = g();
  // Stored after the handlers, with a new id each time, so an error code left from an earlier
  // failure cannot match this exception.
  s.pending = err;
  s.pending_id += 1;
  Tcl_SetObjResult(ip, new_text(msg));
  std::string id = std::to_string(s.pending_id);
  Tcl_SetErrorCode(ip, "GKCXX", id.c_str(), static_cast<char*>(nullptr));
  return TCL_ERROR;
}

}  // namespace detail

// --- Obj ---------------------------------------------------------------------------

Obj::Obj(Tcl_Obj* p) : p_(p) {
  // A new Tcl object starts with a count of 0, so this reference makes the Obj its owner; an
  // object that Tcl already holds is shared.
  if (p_) Tcl_IncrRefCount(p_);
}
Obj::Obj(const Obj& o) : p_(o.p_) {
  if (p_) Tcl_IncrRefCount(p_);
}
Obj::~Obj() {
  if (p_) Tcl_DecrRefCount(p_);
}

std::string Obj::str() const { return detail::text_of(p_); }

long long Obj::to_int() const {
  Tcl_WideInt v = 0;
  // Given the interpreter, Tcl leaves its message there on a failed conversion, and throw_result()
  // picks it up.
  if (!p_ || Tcl_GetWideIntFromObj(interp(), p_, &v) != TCL_OK) detail::throw_result(interp());
  return v;
}

double Obj::to_double() const {
  double v = 0;
  if (!p_ || Tcl_GetDoubleFromObj(interp(), p_, &v) != TCL_OK) detail::throw_result(interp());
  return v;
}

bool Obj::to_bool() const {
  int v = 0;
  if (!p_ || Tcl_GetBooleanFromObj(interp(), p_, &v) != TCL_OK) detail::throw_result(interp());
  return v != 0;
}

std::vector<Obj> Obj::elements() const {
  std::vector<Obj> out;
  if (!p_) return out;
  int n = 0;
  Tcl_Obj** items = nullptr;
  // The array belongs to the list object. Each element is wrapped in an Obj with its own
  // reference, so the returned vector may outlive the list.
  if (Tcl_ListObjGetElements(interp(), p_, &n, &items) != TCL_OK) detail::throw_result(interp());
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.emplace_back(items[i]);
  return out;
}

std::vector<std::string> Obj::strings() const {
  std::vector<std::string> out;
  for (auto& e : elements()) out.push_back(e.str());
  return out;
}

Obj Obj::text(std::string_view s) { return Obj(detail::new_text(s)); }
Obj Obj::integer(long long v) { return Obj(Tcl_NewWideIntObj(v)); }
Obj Obj::real(double v) { return Obj(Tcl_NewDoubleObj(v)); }
Obj Obj::list(const std::vector<Obj>& items) {
  std::vector<Tcl_Obj*> v;
  for (auto& i : items) v.push_back(i.get());
  // The new list takes its own references, so the items passed in may go away afterwards.
  return Obj(Tcl_NewListObj(static_cast<int>(v.size()), v.data()));
}

// --- Arg and options -----------------------------------------------------------

Arg Arg::list(std::vector<Arg> items) {
  Arg a;
  a.kind_ = Kind::List;
  // Shared and const: copying a list Arg copies a pointer, not the elements.
  a.list_ = std::make_shared<const std::vector<Arg>>(std::move(items));
  return a;
}

Obj Arg::to_obj() const {
  switch (kind_) {
    case Kind::Text: return Obj::text(text_);
    case Kind::Int: return Obj::integer(int_);
    case Kind::Real: return Obj::real(real_);
    // Hands over the same Tcl object, not a text copy of it.
    case Kind::Value: return obj_;
    case Kind::List: {
      std::vector<Obj> items;
      for (auto& a : *list_) items.push_back(a.to_obj());
      return Obj::list(items);
    }
  }
  return Obj();
}

std::string Arg::to_string() const {
  if (kind_ == Kind::Text) return text_;
  return to_obj().str();
}

bool has_option(const Options& o, std::string_view name) { return find_option(o, name) != nullptr; }

const Arg* find_option(const Options& o, std::string_view name) {
  for (auto& [k, v] : o)
    if (k == name) return &v;
  return nullptr;
}

void erase_option(Options& o, std::string_view name) {
  std::erase_if(o, [&](const auto& kv) { return kv.first == name; });
}

// Replaces the first option of that name in its place, or appends a new one.
void set_option(Options& o, std::string_view name, Arg value) {
  for (auto& kv : o)
    if (kv.first == name) {
      kv.second = std::move(value);
      return;
    }
  o.emplace_back(std::string(name), std::move(value));
}

// Option names are stored without the dash: {"text", "OK"} becomes the two words -text OK.
void append_options(Args& words, const Options& o) {
  for (auto& [k, v] : o) {
    words.emplace_back("-" + k);
    words.push_back(v);
  }
}

// --- running commands ------------------------------------------------------------

Obj callv(const Args& words) {
  Tcl_Interp* ip = interp();
  // Holds a reference to each word until the command has finished; objv has only bare pointers.
  std::vector<Obj> keep;
  keep.reserve(words.size());
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (auto& w : words) {
    keep.push_back(w.to_obj());
    objv.push_back(keep.back().get());
  }
  // The words go to the command as they are, with no parsing or substitution, so spaces, brackets
  // and dollar signs in a value need no quoting. Variables resolve at global level even when
  // called from within a Tcl procedure.
  int code = Tcl_EvalObjv(ip, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  if (code == TCL_ERROR) detail::throw_result(ip);
  // Takes its reference before the reset, which would otherwise free the value.
  Obj result(Tcl_GetObjResult(ip));
  Tcl_ResetResult(ip);
  return result;
}

// --- callbacks -----------------------------------------------------------------------

namespace {

struct CommandData {
  std::function<int(int, Tcl_Obj* const*)> fn;
};

int trampoline(ClientData cd, Tcl_Interp* ip, int objc, Tcl_Obj* const objv[]) {
  // A copy: the command may be deleted (its window destroyed) while it runs.
  std::shared_ptr<CommandData> keep = *static_cast<std::shared_ptr<CommandData>*>(cd);
  detail::CallbackScope scope;
  return detail::guarded(ip, [&] { return keep->fn(objc, objv); });
}

// Frees only Tcl's own holder. A call in progress has its copy in trampoline(), so the function
// survives until that call returns.
void delete_data(ClientData cd) { delete static_cast<std::shared_ptr<CommandData>*>(cd); }

// Registers fn as a Tcl command and returns its name. Generated names come from a counter that
// only rises, so a stale name never reaches a newer callback. Tcl owns data and frees it through
// delete_data() when the command is deleted or replaced.
std::string new_command(std::function<int(int, Tcl_Obj* const*)> fn, Widget* owner, std::string name = {}) {
  Tcl_Interp* ip = interp();
  if (name.empty()) name = "::gk::_cb" + std::to_string(++g().next_command);
  auto* data = new std::shared_ptr<CommandData>(std::make_shared<CommandData>(CommandData{std::move(fn)}));
  Tcl_CreateObjCommand(ip, name.c_str(), trampoline, data, delete_data);
  if (owner) WidgetAccess::own(owner, name);
  return name;
}

Words words_of(int objc, Tcl_Obj* const objv[]) {
  Words w;
  // Starts at 1 because word 0 is the command's own name.
  for (int i = 1; i < objc; ++i) w.push_back(detail::text_of(objv[i]));
  return w;
}

// The fixed %-fields of every binding script, in the order parse_event reads.
const char* const kEventFields = " %W %x %y %X %Y %k %K %D %b %w %h %s %A";

Event parse_event(int objc, Tcl_Obj* const objv[]) {
  Event e;
  // The command name plus the 13 fields of kEventFields make 14 words. A change to that list needs
  // the same change here and in the indexes below.
  if (objc < 14) return e;
  e.widget = detail::text_of(objv[1]);
  e.x = parse_int(objv[2]);
  e.y = parse_int(objv[3]);
  e.x_root = parse_int(objv[4]);
  e.y_root = parse_int(objv[5]);
  e.keycode = parse_int(objv[6]);
  e.keysym = detail::text_of(objv[7]);
  if (e.keysym == "??") e.keysym.clear();
  e.delta = parse_int(objv[8]);
  e.num = parse_int(objv[9]);
  e.width = parse_int(objv[10]);
  e.height = parse_int(objv[11]);
  e.state = parse_int(objv[12]);
  e.char_ = detail::text_of(objv[13]);
  // A typed question mark arrives as a single "?", so it is kept.
  if (e.char_ == "??") e.char_.clear();
  return e;
}

std::string binding_key(const std::string& tag, const std::string& seq) { return tag + '\x1f' + seq; }

}  // namespace

std::shared_ptr<Widget> Event::widget_object() const { return Widget::from_path(widget); }

std::string create_command(CommandFn fn, Widget* owner) {
  return new_command(
      [fn = std::move(fn)](int objc, Tcl_Obj* const objv[]) {
        fn(words_of(objc, objv));
        return TCL_OK;
      },
      owner);
}

std::string create_command(std::function<Result(const Words&)> fn, Widget* owner) {
  return new_command(
      [fn = std::move(fn)](int objc, Tcl_Obj* const objv[]) {
        // TCL_BREAK lets a callback used in a binding stop further handling of the event.
        return fn(words_of(objc, objv)) == Result::Break ? TCL_BREAK : TCL_OK;
      },
      owner);
}

void delete_command(const std::string& name) {
  // Does not start an interpreter just to delete from it. A name that is already gone does no
  // harm.
  if (started()) Tcl_DeleteCommand(interp(), name.c_str());
}

bool command_exists(const std::string& name) {
  Tcl_CmdInfo info;
  return Tcl_GetCommandInfo(interp(), name.c_str(), &info) != 0;
}

void bind(const std::string& tag, const std::string& sequence, BindFn fn, bool add, Widget* owner) {
  std::string name = new_command(
      [fn = std::move(fn)](int objc, Tcl_Obj* const objv[]) {
        return fn(parse_event(objc, objv)) == Result::Break ? TCL_BREAK : TCL_OK;
      },
      owner);
  // With "+", Tk appends the script to the existing one instead of replacing it.
  std::string script = (add ? "+" : "") + name + kEventFields;
  try {
    callv({"bind", tag, sequence, script});
  } catch (...) {
    // Tk refused the sequence, so the new command goes again; the earlier binding and its commands
    // stay as they were.
    delete_command(name);
    throw;
  }
  // Old commands are deleted only now that no script names them. After binding A and adding B the
  // list is {A, B}; binding C without add deletes both and leaves {C}.
  auto& cmds = g().bindings[binding_key(tag, sequence)];
  if (!add) {
    for (auto& c : cmds) delete_command(c);
    cmds.clear();
  }
  cmds.push_back(name);
}

void unbind(const std::string& tag, const std::string& sequence) {
  // The script is removed first, so that no event can call a command that is already deleted.
  callv({"bind", tag, sequence, ""});
  auto it = g().bindings.find(binding_key(tag, sequence));
  if (it == g().bindings.end()) return;
  for (auto& c : it->second) delete_command(c);
  g().bindings.erase(it);
}

std::string binding(const std::string& tag, const std::string& sequence) {
  return call("bind", tag, sequence);
}

void detail::forget_bindings_of(const std::string& path) {
  auto& b = g().bindings;
  // The separator keeps similar paths apart: the prefix for ".gk1" does not match the keys of
  // ".gk12". Sorted keys put all entries of one path side by side. Only the records are dropped
  // here, not the commands.
  std::string prefix = path + '\x1f';
  for (auto it = b.lower_bound(prefix); it != b.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = b.erase(it);
}

void set_background_error_handler(BackgroundErrorFn fn) {
  Globals& s = g();
  static const std::string name = "::gk::_bgerror";
  // Done on the first call only, so that saved_bgerror keeps the handler that was there before
  // ours.
  if (!command_exists(name)) {
    s.saved_bgerror = call("interp", "bgerror", "");
    new_command(
        [](int objc, Tcl_Obj* const objv[]) {
          std::string msg = objc > 1 ? detail::text_of(objv[1]) : "";
          std::string info;
          if (objc > 2) {
            Tcl_Obj* val = nullptr;
            Tcl_Obj* key = Tcl_NewStringObj("-errorinfo", -1);
            Tcl_IncrRefCount(key);
            if (Tcl_DictObjGet(nullptr, objv[2], key, &val) == TCL_OK && val) info = detail::text_of(val);
            Tcl_DecrRefCount(key);
          }
          // Looked up at each error, so a later call can change the handler without creating the
          // command again.
          if (g().bgerror) g().bgerror(msg, info);
          return TCL_OK;
        },
        nullptr, name);
  }
  s.bgerror = std::move(fn);
  // An empty fn puts the earlier handler back.
  callv({"interp", "bgerror", "", s.bgerror ? name : s.saved_bgerror});
}

// --- timers and the loop ---------------------------------------------------------------

namespace {
void timer_proc(ClientData cd) {
  auto id = static_cast<TimerId>(reinterpret_cast<std::uintptr_t>(cd));
  Globals& s = g();
  auto it = s.timers.find(id);
  if (it == s.timers.end()) return;
  // Moved out and erased before it runs: during fn the timer no longer counts as pending, and fn
  // may set new timers without disturbing this one.
  std::function<void()> fn = std::move(it->second.fn);
  s.timers.erase(it);
  detail::CallbackScope scope;
  Tcl_Interp* ip = s.ip;
  // No Tcl command is waiting for this result, so a failure goes to the background-error handler.
  if (detail::guarded(ip, [&] {
        fn();
        return TCL_OK;
      }) != TCL_OK)
    Tcl_BackgroundException(ip, TCL_ERROR);
}
}  // namespace

TimerId after(int ms, std::function<void()> fn) {
  interp();
  Globals& s = g();
  TimerId id = ++s.next_timer;
  // The handler gets the id, not a pointer into the map, so timer_proc() can look it up and ignore
  // one that is gone. A negative delay counts as 0.
  Tcl_TimerToken t = Tcl_CreateTimerHandler(ms < 0 ? 0 : ms, timer_proc,
                                            reinterpret_cast<ClientData>(static_cast<std::uintptr_t>(id)));
  s.timers[id] = {t, std::move(fn)};
  return id;
}

void after_cancel(TimerId id) {
  // An id that has fired or was cancelled before is ignored.
  auto it = g().timers.find(id);
  if (it == g().timers.end()) return;
  Tcl_DeleteTimerHandler(it->second.token);
  g().timers.erase(it);
}

bool timer_pending(TimerId id) { return g().timers.count(id) != 0; }

void update() { callv({"update"}); }
void update_idletasks() { callv({"update", "idletasks"}); }

bool do_one_event(bool wait) {
  interp();
  bool r = Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : (TCL_ALL_EVENTS | TCL_DONT_WAIT)) != 0;
  // In a loop run from inside a callback the depth is above 0, and the release waits for the
  // outermost callback.
  if (g().callback_depth == 0) detail::release_graveyard();
  return r;
}

void mainloop() {
  interp();
  bool stop = false;
  g().loops.push_back(&stop);
  try {
    while (!stop && Tk_GetNumMainWindows() > 0) do_one_event(true);
  } catch (...) {
    // The flag is a local, so its pointer must be gone before the exception leaves.
    g().loops.pop_back();
    throw;
  }
  g().loops.pop_back();
}

// The condition is tested before each wait, so one that is true already handles no event. A change
// made without any Tk event is noticed only after the next event. quit() or the loss of the last
// main window also ends the loop, so the caller cannot assume that finished() holds.
void loop_until(const std::function<bool()>& finished) {
  interp();
  bool stop = false;
  g().loops.push_back(&stop);
  struct Pop {
    ~Pop() { g().loops.pop_back(); }
  } pop;
  while (!stop && !finished() && Tk_GetNumMainWindows() > 0) do_one_event(true);
}

void quit() {
  // Ends only the innermost loop, once its current event has been handled; without a loop it does
  // nothing.
  if (!g().loops.empty()) *g().loops.back() = true;
}

int loop_depth() { return static_cast<int>(g().loops.size()); }

// --- odds and ends ------------------------------------------------------------------------

void bell() { callv({"bell"}); }
std::string focus_get() { return call("focus"); }
std::string grab_current() { return call("grab", "current"); }

void clipboard_clear() { callv({"clipboard", "clear"}); }
void clipboard_append(const std::string& text, const std::string& type) {
  // The "--" ends the options, so text that starts with a dash is taken as data.
  callv({"clipboard", "append", "-type", type, "--", text});
}
std::string clipboard_get(const std::string& type) { return call("clipboard", "get", "-type", type); }
std::string selection_get(const std::string& selection) {
  return call("selection", "get", "-selection", selection);
}

namespace style {
void configure(const std::string& style, const Options& options) {
  Args w{"ttk::style", "configure", style};
  append_options(w, options);
  callv(w);
}
std::string lookup(const std::string& style, const std::string& option) {
  // Adds the dash itself; pass the option name without it.
  return call("ttk::style", "lookup", style, "-" + option);
}
void map(const std::string& style, const Options& options) {
  Args w{"ttk::style", "map", style};
  append_options(w, options);
  callv(w);
}
std::string theme_use() { return call("ttk::style", "theme", "use"); }
void theme_use(const std::string& theme) { callv({"ttk::style", "theme", "use", theme}); }
}  // namespace style

}  // namespace tk
