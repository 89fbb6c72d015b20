// The widget toolkit every pane builds on: the implicit parent `pFrame`, the
// automatic grid placer `gri`, the spacing constants, the toolkit's own
// widgets and the shared registry through which the host and the panes reach
// each other's objects.
//
// Names: the panes take their widget classes from here. Tk's themed classes
// stand under their own names (Button, Label, Entry ...), classic names where
// the themed set has none (Canvas, Listbox, Menu, Message, Toplevel ...);
// `Entry` and `Text` are richentry's PlusEntry and PlusText, and the toolkit's
// own classes below take over Frame, LabelFrame, Button, Label, Spinbox and
// Combobox.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "appconf/appconf.h"
#include "richentry/richentry.h"
#include "tk/tk.h"
#include "tools/errors.h"
#include "tools/value.h"

namespace widgetkit {

// --- the toolkit's namespace -------------------------------------------------------

using tk::TclError;
using tk::IntVar;
using tk::Canvas;
using tk::Checkbutton;
using tk::Listbox;
using tk::Menu;
using tk::Menubutton;
using tk::Message;
using tk::Notebook;
using tk::Panedwindow;
using tk::PanedWindow;
using tk::Progressbar;
using tk::Radiobutton;
using tk::Scale;
using tk::Scrollbar;
using tk::Separator;
using tk::Sizegrip;
using tk::Toplevel;
using tk::Treeview;
using Tk = tk::Toplevel;  // the root window's class
using Entry = richentry::PlusEntry;
using Text = richentry::PlusText;

// Tk's constants, as the panes spell them.
inline const std::string BOTH = "both", X = "x", Y = "y", NONE = "none";
inline const std::string LEFT = "left", RIGHT = "right", TOP = "top", BOTTOM = "bottom";
inline const std::string N = "n", S = "s", E = "e", W = "w", NW = "nw", NE = "ne", SW = "sw", SE = "se",
                         NS = "ns", EW = "ew", NSEW = "nsew", CENTER = "center";
inline const std::string NORMAL = "normal", DISABLED = "disabled", ACTIVE = "active", HIDDEN = "hidden";
inline const std::string END = "end", INSERT = "insert", SEL = "sel", SEL_FIRST = "sel.first",
                         SEL_LAST = "sel.last";
inline const std::string FLAT = "flat", SOLID = "solid", RAISED = "raised", SUNKEN = "sunken",
                         GROOVE = "groove", RIDGE = "ridge";
inline const std::string HORIZONTAL = "horizontal", VERTICAL = "vertical";
inline const std::string WORD = "word", CHAR = "char";

// Spacing of the layouts, in pixels.
struct Abstand {
  static constexpr int innenMitText = 1;
  static constexpr int innen = 1 * innenMitText;
  static constexpr int rand = 2 * innen;
  static constexpr int zwischenFrames = 1;
};

// --- module state ------------------------------------------------------------------

// A shared entry that does not exist until somebody sets it; reading it
// unset fails with AttributeError.
template <class T>
class Global {
 public:
  explicit Global(const char* name) : name_(name) {}
  bool has() const { return value_.has_value(); }
  const T& get() const {
    if (!value_) throw tools::AttributeError("widgetkit has no attribute '" + std::string(name_) + "'");
    return *value_;
  }
  void set(T v) { value_ = std::move(v); }
  void reset() { value_.reset(); }
  // For the hooks: calls the stored operation.
  template <class... A>
  decltype(auto) operator()(A&&... args) const {
    return get()(std::forward<A>(args)...);
  }

 private:
  const char* name_;
  std::optional<T> value_;
};

// An entry holding an object of the host or of a pane, whose class the
// toolkit does not know: stored as shared_ptr<T>, read back with the same T.
class AnyGlobal {
 public:
  explicit AnyGlobal(const char* name) : name_(name) {}
  bool has() const { return value_.has_value(); }
  template <class T>
  void set(std::shared_ptr<T> p) {
    value_ = std::move(p);
  }
  template <class T>
  std::shared_ptr<T> get() const {
    if (!value_.has_value())
      throw tools::AttributeError("widgetkit has no attribute '" + std::string(name_) + "'");
    if (auto* p = std::any_cast<std::shared_ptr<T>>(&value_)) return *p;
    throw tools::TypeError("widgetkit." + std::string(name_) + " holds an object of another class");
  }
  void reset() { value_.reset(); }

 private:
  const char* name_;
  std::any value_;
};

// What the toolkit reads of the host's GUI main object: whether an Alt key is
// held. The host's main object derives from appconf::GuiMainBase and this.
class AltKeyFlag {
 public:
  virtual ~AltKeyFlag() = default;
  virtual bool altKey() const = 0;
};

using Hook = std::function<void()>;
using WheelHook = std::function<tk::Result(const tk::Event&)>;

struct State {
  // The implicit parent: null means none (the root window then is the master).
  std::shared_ptr<tk::Widget> pFrame;
  // The path of the labelled spin box or combo box built last ("" for none).
  std::string pWidget_path;

  Global<std::shared_ptr<tk::Toplevel>> root{"root"};
  Global<Hook> busy{"busy"};
  Global<Hook> not_busy{"not_busy"};
  // The wheel handler of the pane that takes the wheel; the combo boxes hand
  // their wheel events to it.
  Global<WheelHook> mouse_wheel{"mouse_wheel"};
  // The content pane's status operations (the argument of working: grab).
  Global<std::function<void(bool grab)>> set_status_working{"set_status_working"};
  Global<std::function<void(const std::string& message, const std::string& color)>> set_status_bar{
      "set_status_bar"};
  Global<std::function<void(const std::string& message)>> set_status_error{"set_status_error"};
  Global<std::function<void()>> set_status_ok{"set_status_ok"};

  // The registry the host fills (objects it owns).
  Global<appconf::GuiMainBase*> guiMain{"guiMain"};
  AnyGlobal contentPane{"contentPane"};
  AnyGlobal viewPane{"viewPane"};
  AnyGlobal editArea{"editArea"};
  AnyGlobal stylePane{"stylePane"};
  AnyGlobal recordSheet{"recordSheet"};
  AnyGlobal recordSheetBatch{"recordSheetBatch"};
  AnyGlobal backgroundThread{"backgroundThread"};
  // The spellings some panes use.
  AnyGlobal& contentpane = contentPane;
  AnyGlobal& viewpane = viewPane;
  AnyGlobal& stylepane = stylePane;
  AnyGlobal& recordsheet = recordSheet;
  AnyGlobal& recordsheetBatch = recordSheetBatch;

  bool styles_ready = false;
  std::shared_ptr<tk::Photo> arrow_down_image;
  std::shared_ptr<tk::Photo> arrow_up_image;
  std::shared_ptr<tk::Font> ice_font;
  std::shared_ptr<tk::Font> batch_preview_font;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

// The toolkit's module state (one per process).
State& state();

// The implicit parent and the last labelled widget.
std::shared_ptr<tk::Widget> pFrame();
void set_pFrame(std::shared_ptr<tk::Widget> frame);
std::shared_ptr<tk::Widget> pWidget();  // null when none or destroyed
template <class T>
std::shared_ptr<T> pWidget_as() {
  return std::dynamic_pointer_cast<T>(pWidget());
}

// Does nothing, whatever it is given (the initial busy hooks).
template <class... A>
void noop(A&&...) {}
template <class... A>
void yview(A&&...) {}

// Sets busy and not_busy of target to noop and its root to root.
void initialize(State& target, std::shared_ptr<tk::Toplevel> root);

// The named styles and the two arrows of the collapsible section (from
// appconf's baseDir + "/gui/downarrow.png" and its mirror image).
void init_styles();

// --- the grid placer --------------------------------------------------------------

// The placement counters of a container, created with 10 on the first gri.
// They hold what the placements gave, normally integers as text.
struct GridCounters {
  std::string row = "10", column = "10", prev_row = "10";
  int row_number() const;  // throws ValueError when row holds no integer
};
std::optional<GridCounters> grid_counters(tk::Master container);

struct Place {
  int pad = 1;                    // default of padx and pady
  std::optional<bool> visible{};  // false: leave the widget unplaced
};

// Places w with the grid manager: a new row unless row or column is given,
// "plus10"/"plus1" relative to the last placement in the same container,
// sticky "w" by default ("center": none), padx/pady = pad. The placed
// widget's child_container() becomes pFrame: frames, label frames and the
// scrolled frame themselves, a ToggledFrame its sub_frame. Composites built on
// a Frame (the labelled widgets, the panes) answer none and leave pFrame as it
// was; a new class built on Frame that is not a container overrides it so.
void place(const std::shared_ptr<tk::Widget>& w, tk::Options options = {}, Place how = {});

template <class T>
const std::shared_ptr<T>& gri(const std::shared_ptr<T>& w, const tk::Options& options = {}, Place how = {}) {
  static_assert(std::is_base_of_v<tk::Widget, T>, "gri places widgets");
  static_assert(!std::is_base_of_v<tk::Toplevel, T>, "a top-level window is not placed in a grid");
  place(w, options, how);
  return w;
}

// Packs w with the options and returns it.
template <class T>
const std::shared_ptr<T>& rPack(const std::shared_ptr<T>& w, const tk::Options& options = {}) {
  static_assert(!std::is_base_of_v<tk::Toplevel, T>, "a top-level window is not packed");
  w->pack(options);
  return w;
}

// --- basic widgets -------------------------------------------------------------------

// Restores pFrame when it goes out of scope, also on an exception.
class Block {
 public:
  explicit Block(std::shared_ptr<tk::Widget> restore) : restore_(std::move(restore)) {}
  Block(Block&& o) noexcept : restore_(std::move(o.restore_)), active_(std::exchange(o.active_, false)) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    if (active_) set_pFrame(restore_);
  }

 private:
  std::shared_ptr<tk::Widget> restore_;
  bool active_ = true;
};

// The themed frame with padding 0 and pFrame as its default master; padx and
// pady are refused. As a block (block(), or with(fn)) it gives pFrame back
// the value it had when the frame was built.
class Frame : public tk::Frame {
 public:
  Frame();
  explicit Frame(const tk::Options& options);
  Frame(tk::Master master, const tk::Options& options = {});

  std::shared_ptr<tk::Widget> prev_parent;  // pFrame when the frame was built

  [[nodiscard]] Block block() const { return Block(prev_parent); }
  template <class F>
  void with(F&& fn) const {
    Block b = block();
    fn();
  }

 private:
  static tk::Options checked(tk::Options options);
};

class LabelFrame : public tk::LabelFrame {
 public:
  LabelFrame(tk::Master master, const tk::Options& options = {});

 private:
  static tk::Options checked(tk::Options options);
};

// The themed button with pFrame as its default master, out of Tab traversal
// unless takefocus is given.
class Button : public tk::Button {
 public:
  Button();
  explicit Button(const tk::Options& options);
  Button(tk::Master master, const tk::Options& options = {});
};

class Label : public tk::Label {
 public:
  Label();
  explicit Label(const tk::Options& options);
  Label(tk::Master master, const tk::Options& options = {});
};

// Tk's classic spin box; PageUp and PageDown step like Up and Down, and a key
// with key code 0 is stopped.
class Spinbox : public tk::Spinbox {
 public:
  Spinbox(tk::Master master, const tk::Options& options = {});
  // Replaces the whole text; no value writes "-999".
  void set(const std::optional<std::string>& value);
  void set(long long value) { set(std::optional<std::string>(std::to_string(value))); }
  void set(int value) { set(static_cast<long long>(value)); }
  tk::Result on_key(const tk::Event& event);
  tk::Result page_up(const tk::Event& event);
  tk::Result page_down(const tk::Event& event);
};

// --- collapsible section, labelled spin box, info label --------------------------------

struct ToggledFrameArgs {
  std::string text{};
  int pad = 0;  // accepted, not used
  bool doToggle = true;
  std::string stickySub = "nesw";
};

// A section with a 1-pixel solid border, a title bar with an arrow button and
// the content frame sub_frame. Placing it with gri makes sub_frame pFrame.
class ToggledFrame : public Frame {
 public:
  ToggledFrame(tk::Master parent, ToggledFrameArgs args = {}, const tk::Options& options = {});

  // Shows or hides sub_frame after `show` and sets the arrow.
  void toggle();
  std::shared_ptr<tk::Widget> child_container() override { return sub_frame; }

  bool doToggle;
  std::string stickySub;
  std::shared_ptr<Frame> title_frame;
  std::shared_ptr<Label> labelTitle;
  std::unique_ptr<tk::IntVar> show;
  std::shared_ptr<tk::Checkbutton> toggle_button;  // null without doToggle
  std::shared_ptr<Frame> sub_frame;

 private:
  static tk::Options checked(tk::Options options);
  std::shared_ptr<tk::Photo> up_, down_;  // the arrows this section shows
};

struct LabelSpinboxArgs {
  std::string text = "text";
  long long from_ = 0;
  long long to = 10;
  int width = 3;
  std::function<long long()> large_step_func{};  // empty: no large steps
};

// A caption and a spin box for an integer clamped into [from_, to]; while the
// host's Alt key is held, a step moves by large_step_func().
class LabelSpinbox : public Frame {
 public:
  std::shared_ptr<tk::Widget> child_container() override { return nullptr; }  // a composite, no container
  LabelSpinbox(tk::Master master, const appconf::GuiMainBase* guiMain, LabelSpinboxArgs args = {},
               const tk::Options& options = {});

  long long get();
  void set(long long value);
  void set_clamped(long long value);
  void on_step();

  const appconf::GuiMainBase* guiMain;
  std::shared_ptr<Label> label;
  std::shared_ptr<Spinbox> spinbox;
  std::function<long long()> large_step_func;
  long long from_, to;
  std::optional<long long> last_value;
};

// A full-match integer: optional blanks, an optional sign, decimal digits,
// optional blanks. Numbers beyond the range of long long saturate.
std::optional<long long> parse_integer(std::string_view text);

struct LabelInfoArgs {
  std::string labelText = "labelText";
  tools::Value infoText = "Info_Text";
  bool joined = true;
  std::string stack = "hor";
  int addSpace = 1;
  std::string suffix{};
};

// A caption with an information text: one label ("caption info suffix") or
// two labels side by side ("hor") or stacked.
class LabelInfo : public Frame {
 public:
  std::shared_ptr<tk::Widget> child_container() override { return nullptr; }  // a composite, no container
  LabelInfo(tk::Master master, LabelInfoArgs args = {}, const tk::Options& options = {});

  void set(const tools::Value& info);
  void set_info(const tools::Value& infoText);  // the joined form

  std::string suffix;
  std::string labelText;
  int addSpace = 1;
  bool joined;
  std::shared_ptr<Label> label;
  std::shared_ptr<Label> info;  // separate form only
};

// --- labelled entry, combo box, labelled combo box ---------------------------------------

struct LabelEntryArgs {
  std::string labelText = "Label Text:";
  int labelWidth = 0;
  std::string entryText = "Entry Text";
  int entryWidth = 0;
  std::string stack = "vert";
};

class LabelEntry : public Frame {
 public:
  std::shared_ptr<tk::Widget> child_container() override { return nullptr; }  // a composite, no container
  LabelEntry(tk::Master master, LabelEntryArgs args = {}, const tk::Options& options = {});
  void set(const std::string& s);
  std::string get() const;
  void selection_range(const tk::Arg& start, const tk::Arg& end);

  std::shared_ptr<Label> label;
  std::shared_ptr<Entry> entry;

 private:
  static tk::Options checked(tk::Options options);
};

// The themed combo box: PageUp/PageDown step through the values and announce
// <<ComboboxSelected>>; the mouse wheel (<MouseWheel>, and <Button-4>/<Button-5>
// on X11) never changes the value but goes to state().mouse_wheel.
class Combobox : public tk::Combobox {
 public:
  Combobox(tk::Master master, const tk::Options& options = {});
  // Shows the value at index; an index out of range is ignored.
  void select_index(int index);
  tk::Result page_up(const tk::Event& event);
  tk::Result page_down(const tk::Event& event);
  // Hands the event to the wheel hook (X11 buttons 4 and 5 arrive with
  // delta 120 and -120), or without a hook gives the master the focus.
  tk::Result wheel(const tk::Event& event);
  tk::Result on_key(const tk::Event& event);
};

struct LabelComboArgs {
  std::string labelText = "LabelText:";
  int labelWidth = 0;
  std::vector<std::string> values = {"1", "2", "a", "300!", "400"};
  // A text is shown as it is; an integer is a position in values (negative
  // from the end); a position outside shows "err".
  std::variant<std::string, long long> combo_text_value = 0LL;
  std::optional<int> comboWidth{};
  std::string stack = "vert";
  std::string state = "readonly";
  std::optional<int> height{};
};

class LabelCombo : public Frame {
 public:
  std::shared_ptr<tk::Widget> child_container() override { return nullptr; }  // a composite, no container
  LabelCombo(tk::Master master, LabelComboArgs args = {});

  void set(const std::string& value) { combo->set(value); }
  std::string get() const { return combo->get(); }
  int current() const { return combo->current(); }
  void current(int index) { combo->current(index); }
  void bind(const std::string& sequence, tk::BindFn fn, bool add = false) {
    combo->bind(sequence, std::move(fn), add);
  }

  std::shared_ptr<Label> label;
  std::shared_ptr<Combobox> combo;
  std::string master;  // the path of the master given
};

// --- vertically scrolled frame -----------------------------------------------------------

// The canvas of a VerticalScrolledFrame: its yview does nothing while
// scrolling is off.
class ScrollCanvas : public tk::Canvas {
 public:
  ScrollCanvas(tk::Master master, const tk::Options& options) : tk::Canvas(master, options) {}
  std::string yview(const tk::Args& words = {}) override;
  std::string saved_yview(const tk::Args& words = {}) { return tk::Canvas::yview(words); }
  bool scrolling = true;
};

// A frame whose content (built in `interior`) scrolls vertically; while the
// frame is taller than its content, scrolling is off. The content is what
// the frames on top show: of several frames placed in one grid cell of the
// interior (panels raised over others) only the one on top counts, so the
// end of the scroll is the foot of what is seen.
class VerticalScrolledFrame : public Frame {
 public:
  VerticalScrolledFrame(tk::Master parent, const tk::Options& options = {});

  bool scrolling() const { return canvas->scrolling; }
  void on_frame_resize();
  void on_interior_resize();
  void on_canvas_resize();
  // Both of the above at once, for a caller that knows the content changed
  // where no event tells (a canvas stretched wider than the content does
  // not hear when the content asks for more than it).
  void fit_content();

  // The height of the content the view covers (see above).
  int content_height() const;
  // Whether the view can move by `units` (negative: up) now.
  bool can_scroll(int units) const;
  // Moves the view by `units` where it can; true when it moved.
  bool scroll_units(int units);
  // The widest the canvas may become (none: as wide as the content).
  // Content wider than that is given the canvas's width.
  void set_max_width(std::optional<int> width);
  std::optional<int> max_width() const { return maxWidth_; }

  std::shared_ptr<tk::Scrollbar> scrollbar;
  std::shared_ptr<ScrollCanvas> canvas;
  std::shared_ptr<Frame> interior;
  int window_item = 0;

  // One step of the view, in pixels.
  static constexpr int kUnit = 15;

 private:
  // Scrolling on while the content is at least as tall as the frame.
  void update_scrolling();
  void set_region();
  std::optional<int> maxWidth_;
};

// The step of a wheel event: -1 (up: a positive delta, or X11's button 4), else 1.
int wheel_units(const tk::Event& event);

// Scrolls with the wheel: the innermost scrolled area under the pointer that
// can still move in the wheel's direction moves by one unit; one that cannot
// hands on to the area around it. A text or list box under the pointer that
// can move scrolls itself (its class binding). Where the pointer is not
// inside `within` (a page that owns the wheel), the areas around `within`
// are taken instead. True when an area moved.
bool scroll_wheel(const tk::Event& event, const std::string& within = {});

// --- key input and errors --------------------------------------------------------------------

// True for an entry, text, spin box or combo box whose state is neither
// "disabled" nor "readonly".
bool widget_has_key_input(const tk::Widget& widget);
bool widget_has_key_input(const std::string& path);  // false for a window of no object of ours

// Shows an error in a modal dialog over state().root: "ClassName: message"
// for an error of ours, the text itself otherwise. An error that carries an
// operating system's reason, a second text or a file name shows them all, in
// the form of tools::exc_info ("IOError: No such file or directory  /a/b.xlsx").
void error(const std::exception& data);
void error(const std::string& data = "bla");
std::string error_text(const std::exception& data);

// The dialog that error() shows; dialogbase registers its SimpleDialog here
// when it is loaded. Without one, Tk's message box stands in.
using ErrorDialogFn = std::function<void(tk::Widget& master, const std::string& text)>;
void register_error_dialog(ErrorDialogFn fn);

}  // namespace widgetkit
