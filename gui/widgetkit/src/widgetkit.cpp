/*
 * Builds compound widgets on the tk wrappers and keeps the state they share. place() chooses grid
 * cells from counters held per container and makes a placed widget's child container the current
 * parent frame, so the order of placements decides both positions and parents. Constructors called
 * without a master build inside that frame. Compound widgets lay out their parts in their
 * constructors and route Tk events and commands back to their own methods. Scrolled frames compare
 * their height with that of their content to switch scrolling, and scroll_wheel() climbs from the
 * window under the pointer until something can move.
 */
#include "widgetkit/widgetkit.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>

#include "imaging/png_io.h"

namespace widgetkit {

namespace {

// Keyed by the container's window path. The map is allocated once and not freed, so it stays
// usable during static destruction.
std::map<std::string, GridCounters>& counters_by_container() {
  static auto* m = new std::map<std::string, GridCounters>;
  return *m;
}

// Holds an empty function until register_error_dialog() stores one; error() tests for that.
ErrorDialogFn& error_dialog() {
  static auto* fn = new ErrorDialogFn;
  return *fn;
}

std::string text_of(const tk::Arg& a) { return a.to_string(); }

// An option value as an integer word when it is one, else as text.
tk::Arg word_of(const std::string& s) {
  // parse_integer also accepts blanks around the digits and a leading plus, which a number would
  // lose. So "20" becomes the number 20, while " 20" and "+5" stay text.
  if (auto v = parse_integer(s); v && s.find_first_of(" \t\n\r\f\v+") == std::string::npos) return tk::Arg(*v);
  return tk::Arg(s);
}

// Counters are stored as text, since a caller may give any word as a row or column. "20" with a
// step of 10 gives 30; a counter that is no integer throws a TypeError naming it.
long long counter_plus(const std::string& counter, int step, const char* which) {
  auto v = parse_integer(counter);
  if (!v) throw tools::TypeError("grid " + std::string(which) + " counter '" + counter + "' is not a number");
  return *v + step;
}

// Called while the base constructor's arguments are evaluated, so a refusal throws before any
// window is created.
void refuse_pads(const tk::Options& o, const std::string& what) {
  if (tk::has_option(o, "pady") || tk::has_option(o, "padx"))
    throw tools::MyException("pady and padx not allowed in " + what);
}

// The callers append their own values with emplace_back, which does not replace an earlier entry.
// Refusing the caller's copy first keeps a name from standing in the options twice.
void refuse_given(const tk::Options& o, std::initializer_list<const char*> names, const std::string& who) {
  for (const char* n : names)
    if (tk::has_option(o, n)) throw tools::TypeError(who + " sets the option '" + n + "' itself");
}

// The current frame moves on with place(), so the same constructor call can land in another parent
// after a container has been placed.
tk::Master implicit_master() { return tk::Master(state().pFrame.get()); }

}  // namespace

// --- module state ----------------------------------------------------------------------

State& state() {
  static State* s = new State;  // never destroyed: widgets may outlive static teardown
  return *s;
}

std::shared_ptr<tk::Widget> pFrame() { return state().pFrame; }
void set_pFrame(std::shared_ptr<tk::Widget> frame) { state().pFrame = std::move(frame); }
// The state keeps only a path and so does not keep the widget alive. An empty path gives null;
// otherwise the widget is looked up anew on each call.
std::shared_ptr<tk::Widget> pWidget() {
  const std::string& p = state().pWidget_path;
  return p.empty() ? nullptr : tk::Widget::from_path(p);
}

// The two busy callbacks start as functions that do nothing, so they can be called before a host
// sets real ones. The root set here is the parent error() uses for its dialogs.
void initialize(State& target, std::shared_ptr<tk::Toplevel> root) {
  target.busy.set([] {});
  target.not_busy.set([] {});
  target.root.set(std::move(root));
}

// Needs a running Tk and the arrow picture below baseDir(). styles_ready is set last, so a step
// that throws leaves it unset and the next ToggledFrame runs the setup again.
void init_styles() {
  State& s = state();
  s.ice_font = std::make_shared<tk::Font>(tk::Options{{"size", 10}});
  tk::style::configure("Ice.Label", {{"font", s.ice_font->name()}});
  tk::style::configure("Ice.Label", {{"foreground", "black"}});
  tk::style::configure("Ice.Label", {{"background", "grey"}});
  tk::style::configure("Ice.TFrame", {{"background", "grey"}});
  tk::style::configure("Ice.TFrame", {{"highlightthickness", 0}});
  tk::style::configure("Ice.TButton", {{"background", "grey"}});
  tk::style::configure("Ice.TButton", {{"foreground", "black"}});

  imaging::Picture down = imaging::read_png(appconf::baseDir() + "/gui/downarrow.png");
  s.arrow_down_image = tk::Photo::from_picture(down);
  // The up arrow is the down arrow mirrored top to bottom: with 16 rows, row 0 of the copy comes
  // from row 15. The length of a row in bytes is the data size divided by the height, and max()
  // keeps a picture of height zero from dividing by zero.
  imaging::Picture up = down;
  size_t row = down.data.size() / static_cast<size_t>(std::max(down.height, 1));
  for (int y = 0; y < down.height; ++y)
    std::copy_n(down.data.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(down.height - 1 - y)),
                row, up.data.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
  s.arrow_up_image = tk::Photo::from_picture(up);

  s.batch_preview_font = std::make_shared<tk::Font>(tk::Options{{"family", "Courier"}, {"size", 9}});
  tk::style::configure("BatchPreviewStyle.Label", {{"font", s.batch_preview_font->name()}});
  s.styles_ready = true;
}

// --- the grid placer ---------------------------------------------------------------------

int GridCounters::row_number() const {
  // Text beyond the range of long long comes back saturated, not rejected, so the INT_MIN and
  // INT_MAX test catches it as well as ordinary values too large for the cast.
  auto v = parse_integer(row);
  if (!v || *v < INT_MIN || *v > INT_MAX) throw tools::ValueError("grid row '" + row + "' is not a number");
  return static_cast<int>(*v);
}

// Empty until place() has put something into the container. The result is a copy: later placements
// do not show in it, and changing it does not move the placer.
std::optional<GridCounters> grid_counters(tk::Master container) {
  auto& m = counters_by_container();
  auto it = m.find(container.path());
  if (it == m.end()) return std::nullopt;
  return it->second;
}

// Fills in the grid options the caller left out and records the cell used. After a widget in row
// 20, a call with neither row nor column gets row 30, column 10; a following call with only column
// "plus10" stays in row 30 and gets column 20.
void place(const std::shared_ptr<tk::Widget>& w, tk::Options o, Place how) {
  // Returning before the counters are touched means a hidden widget uses up no row and does not
  // become the current parent.
  if (how.visible && !*how.visible) return;
  auto& all = counters_by_container();
  const std::string container = w->master_path().empty() ? "." : w->master_path();
  auto found = all.find(container);
  const bool has_row = tk::has_option(o, "row"), has_column = tk::has_option(o, "column");
  if (found == all.end()) {
    // The first widget of a container skips the step of 10 and takes the initial counters as they
    // stand.
    found = all.emplace(container, GridCounters{}).first;
  } else if (!has_row && !has_column) {
    if (auto r = parse_integer(found->second.row))
      tk::set_option(o, "row", *r + 10);
    else
      found->second = GridCounters{};  // a row that is no number: start afresh
  }
  GridCounters& c = found->second;

  auto opt_text = [&](const char* name) {
    const tk::Arg* a = tk::find_option(o, name);
    return a ? text_of(*a) : std::string();
  };
  // The relative words count from the container's last recorded cell: with the column at 20,
  // "plus10" gives 30 and "plus1" gives 21.
  const std::string row_form = opt_text("row"), column_form = opt_text("column");
  if (column_form == "plus10" && row_form == "plus10") {
    tk::set_option(o, "column", counter_plus(c.column, 10, "column"));
    tk::set_option(o, "row", counter_plus(c.row, 10, "row"));
  } else if (column_form == "plus10") {
    tk::set_option(o, "column", counter_plus(c.column, 10, "column"));
  } else if (row_form == "plus10") {
    tk::set_option(o, "row", counter_plus(c.row, 10, "row"));
  } else if (row_form == "plus1") {
    tk::set_option(o, "row", counter_plus(c.row, 1, "row"));
  } else if (column_form == "plus1") {
    tk::set_option(o, "column", counter_plus(c.column, 1, "column"));
  }

  // Tk centres a widget in its cell when sticky is absent, but here absence means "w". The word
  // "center" therefore asks for Tk's own behaviour and is removed before the options reach grid().
  if (!tk::has_option(o, "sticky")) tk::set_option(o, "sticky", "w");
  if (opt_text("sticky") == "center") tk::erase_option(o, "sticky");

  if (tk::has_option(o, "row"))
    c.row = opt_text("row");
  else
    tk::set_option(o, "row", word_of(c.row));
  if (tk::has_option(o, "column")) {
    c.column = opt_text("column");
  } else {
    // prev_row still holds the row of the previous placement here. A change of row starts again at
    // column 10, while the same row keeps its column, so prev_row may only be updated after this
    // test.
    if (opt_text("row") != c.prev_row) c.column = "10";
    tk::set_option(o, "column", word_of(c.column));
  }
  c.prev_row = c.row;

  if (!tk::has_option(o, "padx")) tk::set_option(o, "padx", how.pad);
  if (!tk::has_option(o, "pady")) tk::set_option(o, "pady", how.pad);
  w->grid(o);

  // Done after grid(), so a call that throws there leaves the current parent as it was.
  if (auto inner = w->child_container()) set_pFrame(std::move(inner));
}

// --- basic widgets -----------------------------------------------------------------------

tk::Options Frame::checked(tk::Options o) {
  // A pad given by the caller is silently replaced by 0, whereas padx and pady throw.
  tk::set_option(o, "pad", 0);
  refuse_pads(o, "custom Frame");
  return o;
}

Frame::Frame() : Frame(tk::Options{}) {}
Frame::Frame(const tk::Options& options) : Frame(implicit_master(), options) {}
// prev_parent notes the frame that was current before this one is placed. place() may then make
// another frame current, and the noted one lets a caller go back.
Frame::Frame(tk::Master master, const tk::Options& options)
    : tk::Frame(master, checked(options)), prev_parent(widgetkit::state().pFrame) {}

tk::Options LabelFrame::checked(tk::Options o) {
  tk::set_option(o, "pad", 0);
  tk::set_option(o, "padding", 0);
  refuse_pads(o, "custom LabelFrame");
  return o;
}

LabelFrame::LabelFrame(tk::Master master, const tk::Options& options) : tk::LabelFrame(master, checked(options)) {}

namespace {
// Leaves buttons out of the Tab order unless the caller gives takefocus, whose value is then kept.
tk::Options without_focus(tk::Options o) {
  if (!tk::has_option(o, "takefocus")) tk::set_option(o, "takefocus", 0);
  return o;
}
}  // namespace

Button::Button() : Button(tk::Options{}) {}
Button::Button(const tk::Options& options) : Button(implicit_master(), options) {}
Button::Button(tk::Master master, const tk::Options& options) : tk::Button(master, without_focus(options)) {}

Label::Label() : Label(tk::Options{}) {}
Label::Label(const tk::Options& options) : Label(implicit_master(), options) {}
Label::Label(tk::Master master, const tk::Options& options) : tk::Label(master, options) {}

// Tk runs only the most specific binding a widget has for an event, so Page Up and Page Down go to
// their own handlers and not to on_key().
Spinbox::Spinbox(tk::Master master, const tk::Options& options) : tk::Spinbox(master, options) {
  bind("<Key>", [this](const tk::Event& e) { return on_key(e); });
  bind("<Prior>", [this](const tk::Event& e) { return page_up(e); });
  bind("<Next>", [this](const tk::Event& e) { return page_down(e); });
}

// The old text is deleted first because insert() adds to what is there. An absent value is written
// as the text -999.
void Spinbox::set(const std::optional<std::string>& value) {
  delete_(0, tk::Arg("end"));
  insert(0, value ? *value : "-999");
}

// Break ends a key event with keycode 0 here, before the class binding can act on it; other keys
// pass on to that binding.
tk::Result Spinbox::on_key(const tk::Event& event) {
  return event.keycode == 0 ? tk::Result::Break : tk::Result::Continue;
}

// Turns Page Up into an <Up> key event on the same widget, then ends the original event so that no
// later binding handles it too.
tk::Result Spinbox::page_up(const tk::Event&) {
  event_generate("<Up>");
  return tk::Result::Break;
}

tk::Result Spinbox::page_down(const tk::Event&) {
  event_generate("<Down>");
  return tk::Result::Break;
}

// --- ToggledFrame --------------------------------------------------------------------------

tk::Options ToggledFrame::checked(tk::Options o) {
  refuse_given(o, {"relief", "borderwidth"}, "ToggledFrame");
  o.emplace_back("relief", "solid");
  o.emplace_back("borderwidth", 1);
  return o;
}

namespace {
// The arrows exist before the section's first window (a failure leaves none).
tk::Master styled(tk::Master parent) {
  if (!state().styles_ready) init_styles();
  return parent;
}
}  // namespace

// The closing toggle() does the first layout of sub_frame, so show must already hold 1 and, with
// doToggle, the button must exist. Without doToggle no button is made and the section starts open
// just the same.
ToggledFrame::ToggledFrame(tk::Master parent, ToggledFrameArgs args, const tk::Options& options)
    : Frame(styled(parent), checked(options)), doToggle(args.doToggle), stickySub(std::move(args.stickySub)) {
  // Tk is given only the images' names, so the widget keeps its own hold on both for later calls
  // of toggle().
  up_ = widgetkit::state().arrow_up_image;
  down_ = widgetkit::state().arrow_down_image;
  title_frame = tk::make<Frame>(this, tk::Options{{"style", "Ice.TFrame"}, {"borderwidth", 0}});
  gri(title_frame, {{"sticky", "nwe"}, {"padx", 0}, {"pady", 0}, {"columnspan", 40}});
  labelTitle = tk::make<Label>(title_frame, tk::Options{{"text", args.text}, {"style", "Ice.Label"}});
  gri(labelTitle, {{"sticky", "nwe"}, {"padx", 2}, {"pady", 5}});
  grid_columnconfigure(10, {{"weight", 10}});
  title_frame->grid_columnconfigure(10, {{"weight", 10}});
  show = std::make_unique<tk::IntVar>(1);
  if (doToggle) {
    std::string cmd = command([this](const tk::Words&) { toggle(); });
    toggle_button = tk::make<tk::Checkbutton>(
        title_frame, tk::Options{{"width", 2},
                                 {"text", ""},
                                 {"command", cmd},
                                 {"variable", show->name()},
                                 {"style", "Ice.TButton"},
                                 {"takefocus", false}});
    gri(toggle_button, {{"column", "plus10"}, {"sticky", "ne"}, {"pady", tk::pair(4, 0)}});
  }
  sub_frame = tk::make<Frame>(this, tk::Options{{"borderwidth", 0}});
  toggle();
}

// The check button has already flipped the variable when its command runs. This method therefore
// only reads show and brings the layout and the arrow into line with it.
void ToggledFrame::toggle() {
  if (show->get() != 0) {
    gri(sub_frame, {{"row", 20}, {"sticky", stickySub}, {"padx", 0}, {"pady", 0}});
    if (doToggle) toggle_button->configure({{"image", up_->name()}});
  } else {
    // grid_forget() also drops the grid options, which is why opening the section passes the full
    // set again.
    sub_frame->grid_forget();
    if (doToggle) toggle_button->configure({{"image", down_->name()}});
  }
}

// --- LabelSpinbox ----------------------------------------------------------------------------

std::optional<long long> parse_integer(std::string_view s) {
  // Blanks may surround the number but not split it: " 42 " gives 42, while "4 2", empty text and
  // a lone sign give no value.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  size_t i = 0, n = s.size();
  while (i < n && blank(s[i])) ++i;
  while (n > i && blank(s[n - 1])) --n;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == n) return std::nullopt;
  // Accumulate toward the sign, saturating at the ends of long long.
  long long v = 0;
  bool saturated = false;
  for (; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    int d = s[i] - '0';
    // The loop goes on after saturation so that a bad character further along still rejects the
    // text: thirty nines give LLONG_MAX, but thirty nines followed by "x" give no value.
    if (saturated) continue;
    if (!negative) {
      // The test comes before the multiplication because signed overflow is undefined. With v at
      // 922337203685477580, a digit 7 still fits and gives exactly LLONG_MAX; for a digit 8 the
      // bound drops to 922337203685477579, so the value saturates.
      if (v > (LLONG_MAX - d) / 10) {
        v = LLONG_MAX;
        saturated = true;
      } else {
        v = v * 10 + d;
      }
    } else {
      // Negative numbers are built downwards because the magnitude of LLONG_MIN does not fit a
      // positive long long. The last digit 8 of that number is still accepted here without
      // saturating.
      if (v < (LLONG_MIN + d) / 10) {
        v = LLONG_MIN;
        saturated = true;
      } else {
        v = v * 10 - d;
      }
    }
  }
  return v;
}

namespace {
tk::Options padded_zero(tk::Options o, const std::string& who) {
  refuse_given(o, {"pad"}, who);
  o.emplace_back("pad", 0);
  return o;
}
}  // namespace

// gm is borrowed, not owned, and must outlive the widget's use of it. It may be null, since
// on_step() only passes it through dynamic_cast.
LabelSpinbox::LabelSpinbox(tk::Master master, const appconf::GuiMainBase* gm, LabelSpinboxArgs args,
                           const tk::Options& options)
    : Frame(master, padded_zero(options, "LabelSpinbox")),
      guiMain(gm),
      large_step_func(std::move(args.large_step_func)),
      from_(args.from_),
      to(args.to) {
  label = tk::make<Label>(this, tk::Options{{"text", args.text}});
  label->grid({{"row", 0}, {"column", 0}, {"sticky", "w"}});
  std::string cmd = command([this](const tk::Words&) { on_step(); });
  spinbox = tk::make<Spinbox>(
      this, tk::Options{{"from", args.from_}, {"to", args.to}, {"width", args.width}, {"command", cmd}});
  spinbox->grid({{"row", 0}, {"column", 1}, {"sticky", "w"}});
  // pWidget() looks this path up. LabelCombo writes the same field, so the one built last is
  // found.
  widgetkit::state().pWidget_path = path();
}

// Takes the number in the field, else last_value, else from_, and clamps the result. With a range
// of 1 to 10, "25" returns 10 and leaves the text alone, while "abc" with a last_value of 4 writes
// 4 back and returns it.
long long LabelSpinbox::get() {
  long long v;
  if (auto parsed = parse_integer(spinbox->get())) {
    v = *parsed;
  } else if (!last_value) {
    v = from_;
  } else {
    v = *last_value;
    set_clamped(v);
  }
  if (v < from_) return from_;
  if (v >= to) return to;
  return v;
}

// last_value takes the number as requested while the field shows it clamped. With a range of 1 to
// 10, set(50) shows 10 and records 50, and a second set(50) returns at once.
void LabelSpinbox::set(long long value) {
  if (last_value && *last_value == value) return;
  set_clamped(value);
  last_value = value;
}

void LabelSpinbox::set_clamped(long long value) {
  long long v = value < from_ ? from_ : value > to ? to : value;
  spinbox->set(v);
  // No endless recursion can arise: get() calls this method only when last_value is set, and this
  // line calls get() only when it is not. The field holds a number by now, so get() can parse it.
  if (!last_value) last_value = get();
}

// Runs after the spin box has already made its ordinary step, so last_value is the value before it
// and tells the direction. With 20 recorded, a step up to 21, Alt held and a large step of 10, the
// field is rewritten to 20 + 10 = 30.
void LabelSpinbox::on_step() {
  long long v = get();
  bool changed = !last_value || v != *last_value;
  bool up = !last_value || v > *last_value;
  // A null guiMain, or one that offers no AltKeyFlag, gives null here and the step stays an
  // ordinary one.
  const auto* alt = dynamic_cast<const AltKeyFlag*>(guiMain);
  // A first step without a recorded value stays a plain step.
  if (large_step_func && changed && last_value && alt && alt->altKey()) {
    v = *last_value;
    long long step = large_step_func();
    v = up ? v + step : v - step;
    set_clamped(v);
    // Read back because the large step may have been cut at from_ or to; last_value should hold
    // what the field shows.
    v = get();
  }
  last_value = v;
}

// --- LabelInfo ---------------------------------------------------------------------------------

LabelInfo::LabelInfo(tk::Master master, LabelInfoArgs args, const tk::Options& options)
    : Frame(master, padded_zero(options, "LabelInfo")), suffix(std::move(args.suffix)), joined(args.joined) {
  // The joined form puts everything into one label and never creates info, so set() has to branch
  // on the same flag. In the other form, addSpace and suffix have no effect, and a stack other
  // than "hor" puts the info below the label.
  if (joined) {
    labelText = args.labelText;
    addSpace = args.addSpace;
    label = tk::make<Label>(this);
    label->grid({{"row", 0}, {"column", 0}, {"sticky", "w"}, {"padx", 0}, {"pady", 0}});
    set_info(args.infoText);
  } else {
    label = tk::make<Label>(this, tk::Options{{"text", args.labelText}});
    info = tk::make<Label>(this, tk::Options{{"text", args.infoText.str()}});
    if (args.stack == "hor") {
      label->grid({{"row", 0}, {"column", 0}, {"sticky", "w"}, {"padx", 0}, {"pady", 0}});
      info->grid({{"row", 0}, {"column", 1}, {"sticky", "w"}, {"padx", 0}, {"pady", 0}});
      grid_columnconfigure(0, {{"weight", 1}});
      grid_columnconfigure(1, {{"weight", 1}});
    } else {
      label->grid({{"row", 0}, {"column", 0}, {"sticky", "w"}, {"padx", 0}, {"pady", 0}});
      info->grid({{"row", 1}, {"column", 0}, {"sticky", "w"}, {"padx", 0}, {"pady", 0}});
    }
  }
}

void LabelInfo::set(const tools::Value& v) {
  if (joined)
    set_info(v);
  else
    info->set(v.str());
}

void LabelInfo::set_info(const tools::Value& infoText) {
  // The blanks go on both sides of the info: "Size", one blank, 5 and the suffix "mm" give "Size 5
  // mm". Without max(), a negative addSpace would turn into a huge length in the cast.
  std::string blanks(static_cast<size_t>(std::max(addSpace, 0)), ' ');
  label->set(labelText + blanks + infoText.str() + blanks + suffix);
}

// --- LabelEntry -----------------------------------------------------------------------------------

tk::Options LabelEntry::checked(tk::Options o) {
  refuse_pads(o, "LabelEntry");
  tk::set_option(o, "pad", 0);
  return o;
}

LabelEntry::LabelEntry(tk::Master master, LabelEntryArgs args, const tk::Options& options)
    : Frame(master, checked(options)) {
  label = tk::make<Label>(this, tk::Options{{"text", args.labelText}, {"width", args.labelWidth}});
  tk::Options eo;
  // A width of 0 means the option is left out and Tk's default width applies.
  if (args.entryWidth != 0) eo.emplace_back("width", args.entryWidth);
  entry = tk::make<Entry>(this, eo);
  entry->set(args.entryText);
  // Only the stacked form lets the entry grow with the frame, through sticky "we" and the weight
  // on column 0.
  if (args.stack == "vert") {
    gri(label, {{"row", 0}, {"column", 0}, {"sticky", "w"}, {"pady", 0}, {"padx", 1}});
    gri(entry, {{"row", 1}, {"column", 0}, {"columnspan", 2}, {"sticky", "we"}, {"pady", 0}, {"padx", 1}});
    grid_columnconfigure(0, {{"weight", 1}});
  } else {
    label->grid({{"row", 0}, {"column", 0}, {"pady", 0}, {"padx", 1}});
    entry->grid({{"row", 0}, {"column", 1}, {"columnspan", 2}, {"pady", 0}, {"padx", 1}});
  }
}

void LabelEntry::set(const std::string& s) { entry->set(s); }
std::string LabelEntry::get() const { return entry->get(); }
void LabelEntry::selection_range(const tk::Arg& start, const tk::Arg& end) { entry->selection_range(start, end); }

// --- Combobox ----------------------------------------------------------------------------------------

Combobox::Combobox(tk::Master master, const tk::Options& options) : tk::Combobox(master, options) {
  bind("<MouseWheel>", [this](const tk::Event& e) { return wheel(e); });
  // On X11 the wheel comes as buttons 4 and 5, and the themed combo box's
  // class binding steps its value on them: catch them here too.
  bind("<Button-4>", [this](const tk::Event& e) { return wheel(e); });
  bind("<Button-5>", [this](const tk::Event& e) { return wheel(e); });
  bind("<Key>", [this](const tk::Event& e) { return on_key(e); });
  bind("<Prior>", [this](const tk::Event& e) { return page_up(e); });
  bind("<Next>", [this](const tk::Event& e) { return page_down(e); });
}

// page_up() and page_down() step past the ends on purpose; Tk's error for that is swallowed and
// the selection stays, while other errors pass on. The test depends on the wording of Tk's
// message.
void Combobox::select_index(int index) {
  try {
    current(index);
  } catch (const tk::TclError& e) {
    if (e.message().find("out of range") == std::string::npos) throw;
  }
}

tk::Result Combobox::page_up(const tk::Event&) {
  select_index(current() - 1);
  // Setting the index from code does not raise this event by itself, so it is generated for the
  // bound handlers. They also run at either end of the list, where the selection has not changed.
  event_generate("<<ComboboxSelected>>");
  return tk::Result::Break;
}

// With nothing selected, current() is -1, so Page Down picks the first entry.
tk::Result Combobox::page_down(const tk::Event&) {
  select_index(current() + 1);
  event_generate("<<ComboboxSelected>>");
  return tk::Result::Break;
}

// Keeps the wheel from changing the value: the event goes to the registered mouse_wheel handler
// or, without one, the focus moves to the master. Break stops the class binding that would step
// the selection.
tk::Result Combobox::wheel(const tk::Event& event) {
  State& s = widgetkit::state();
  if (s.mouse_wheel.has()) {
    tk::Event e = event;
    // Button events carry no delta. Giving them one lets the handler read the direction from the
    // sign on every platform.
    if (e.delta == 0 && e.num == 4) e.delta = 120;
    if (e.delta == 0 && e.num == 5) e.delta = -120;
    s.mouse_wheel(e);
  } else {
    tk::callv({"focus", "-force", master_path().empty() ? "." : master_path()});
  }
  return tk::Result::Break;
}

tk::Result Combobox::on_key(const tk::Event&) { return tk::Result::Continue; }

// --- LabelCombo ----------------------------------------------------------------------------------------

LabelCombo::LabelCombo(tk::Master m, LabelComboArgs a) : Frame(m, tk::Options{{"pad", 0}}) {
  label = tk::make<Label>(this, tk::Options{{"text", a.labelText}, {"width", a.labelWidth}});
  master = m.path();
  std::vector<tk::Arg> values(a.values.begin(), a.values.end());
  // Passing a Tcl list keeps an entry with blanks in it as one choice.
  tk::Options co{{"state", a.state}, {"values", tk::list(values)}};
  if (a.height) co.emplace_back("height", *a.height);
  if (a.comboWidth && *a.comboWidth != 0) co.emplace_back("width", *a.comboWidth);
  combo = tk::make<Combobox>(this, co);
  if (auto* text = std::get_if<std::string>(&a.combo_text_value)) {
    combo->set(*text);
  } else {
    // A negative index counts from the end: with three values, -1 becomes 2 and picks the last. -4
    // becomes -1, which is still outside, so "err" is shown, as for any index past the end.
    long long i = std::get<long long>(a.combo_text_value);
    long long n = static_cast<long long>(a.values.size());
    if (i < 0) i += n;
    combo->set(i >= 0 && i < n ? a.values[static_cast<size_t>(i)] : "err");
  }
  if (a.stack == "vert") {
    label->grid({{"row", 0}, {"column", 0}, {"sticky", "w"}, {"padx", tk::pair(0, 0)}, {"pady", tk::pair(0, 1)}});
    combo->grid({{"row", 1}, {"column", 0}, {"sticky", "w"}, {"padx", tk::pair(0, 0)}, {"pady", tk::pair(1, 0)}});
  } else {
    label->grid({{"row", 0}, {"column", 0}, {"sticky", "w"}, {"padx", tk::pair(0, 1)}, {"pady", 0}});
    combo->grid({{"row", 0}, {"column", 1}, {"sticky", "w"}, {"padx", tk::pair(1, 0)}, {"pady", 0}});
  }
  widgetkit::state().pWidget_path = path();
}

// --- VerticalScrolledFrame ---------------------------------------------------------------------------------

std::string ScrollCanvas::yview(const tk::Args& words) {
  // While scrolling is off, requests made through this method leave the view alone and return an
  // empty string.
  if (!scrolling) return {};
  return tk::Canvas::yview(words);
}

// Content belongs in interior, a frame the canvas shows as a window item. Canvas and scrollbar
// know each other only through two callbacks, one reporting the view and one driving it. The
// <Configure> bindings come last because their handlers use interior and window_item.
VerticalScrolledFrame::VerticalScrolledFrame(tk::Master parent, const tk::Options& options)
    : Frame(parent, options) {
  scrollbar = tk::make<tk::Scrollbar>(this, tk::Options{{"orient", "vertical"}});
  scrollbar->grid({{"row", 0}, {"column", 10}, {"sticky", "ns"}});
  // The canvas reports its view to the scrollbar through a callback of ours.
  std::string report = command([this](const tk::Words& w) {
    tk::Args a{"set"};
    for (auto& x : w) a.emplace_back(x);
    scrollbar->callv(a);
  });
  canvas = tk::make<ScrollCanvas>(this, tk::Options{{"bd", 0}, {"highlightthickness", 0}, {"yscrollcommand", report}});
  canvas->grid({{"row", 0}, {"column", 0}, {"sticky", "nsew"}});
  std::string drive = command([this](const tk::Words& w) {
    if (!canvas->scrolling) return;
    tk::Args a;
    for (auto& x : w) a.emplace_back(x);
    canvas->saved_yview(a);
  });
  scrollbar->configure({{"command", drive}});
  // set_region() rounds with the same kUnit, so the two must stay equal.
  canvas->configure({{"yscrollincrement", kUnit}});
  canvas->xview({"moveto", 0});
  canvas->saved_yview({"moveto", 0});
  interior = tk::make<Frame>(canvas, tk::Options{{"borderwidth", 0}});
  window_item = canvas->create("window", {0, 0}, {{"window", interior->path()}, {"anchor", "nw"}});
  interior->grid_columnconfigure(10, {{"weight", 1}});
  interior->bind("<Configure>", [this](const tk::Event&) {
    on_interior_resize();
    return tk::Result::Continue;
  });
  canvas->bind("<Configure>", [this](const tk::Event&) {
    on_canvas_resize();
    return tk::Result::Continue;
  });
  bind("<Configure>", [this](const tk::Event&) {
    on_frame_resize();
    return tk::Result::Continue;
  });
}

void VerticalScrolledFrame::set_region() {
  const int w = interior->winfo_reqwidth(), h = content_height();
  const int shown = maxWidth_ ? std::min(w, std::max(1, *maxWidth_)) : w;
  // The canvas moves its view by whole units only (its top always lies at
  // a multiple of the unit): a region that ends a whole number of units
  // below the first view lets the last step, and a drag to the end, show
  // the content's foot whole.
  const int view = canvas->winfo_height();
  int region = h;
  // If kUnit were 20, a view of 100 and content of 150 would leave 50 to scroll, rounded up to 60,
  // for a region of 160. A view of 1 is what Tk reports before the canvas has been laid out, so no
  // rounding is done then.
  if (h > view && view > 1) region = view + (h - view + kUnit - 1) / kUnit * kUnit;
  const std::string want = tk::list({0, 0, shown, region}).to_obj().str();
  if (canvas->cget("scrollregion") != want) canvas->configure({{"scrollregion", tk::list({0, 0, shown, region})}});
}

void VerticalScrolledFrame::on_interior_resize() {
  set_region();
  const int w = interior->winfo_reqwidth();
  const int shown = maxWidth_ ? std::min(w, std::max(1, *maxWidth_)) : w;
  // Setting the width only when it differs ends the chain of events: a resized canvas calls
  // on_canvas_resize(), which may resize the interior and lead back here.
  if (shown != canvas->winfo_width()) canvas->configure({{"width", shown}});
  // Content that grows or shrinks inside a frame of the same size (a panel
  // raised in the cell) switches scrolling as a new frame size does.
  update_scrolling();
}

void VerticalScrolledFrame::on_canvas_resize() {
  // A canvas wider than the content stretches it from edge to edge. Where
  // it is not wider, the content keeps its own width: a width fixed on it
  // would keep its <Configure> from firing when it asks for more width at
  // the same height (a wider panel raised over another), and the canvas
  // would never widen to show it. Content wider than the canvas may become
  // is given the canvas's width: its own grid shrinks it to fit.
  const int cw = canvas->winfo_width(), rw = interior->winfo_reqwidth();
  // With a limit of 300, content asking for 400 and a canvas of 300, cw > rw is false, yet the
  // item must be held to 300. In the remaining cases "0" tells the canvas to use the window's own
  // requested width.
  const bool squeezed = maxWidth_ && rw > *maxWidth_;
  const std::string want = cw > rw || squeezed ? std::to_string(cw) : "0";
  if (canvas->itemcget(window_item, "width") != want) canvas->itemconfigure(window_item, {{"width", want}});
  set_region();  // a new view height ends the region elsewhere
}

// Runs both handlers directly, for a change such as a new limit that raises no <Configure> of its
// own.
void VerticalScrolledFrame::fit_content() {
  on_interior_resize();
  on_canvas_resize();
}

// No value means no limit on the width.
void VerticalScrolledFrame::set_max_width(std::optional<int> width) {
  if (width == maxWidth_) return;
  maxWidth_ = width;
  fit_content();
}

void VerticalScrolledFrame::on_frame_resize() { update_scrolling(); }

// The view goes back to the top before scrolling is switched off; otherwise the upper part of the
// content could stay out of sight with no way to reach it.
void VerticalScrolledFrame::update_scrolling() {
  if (winfo_height() > content_height()) {
    canvas->saved_yview({"moveto", 0});
    canvas->scrolling = false;
  } else {
    canvas->scrolling = true;
  }
}

namespace {

// A value that is no integer counts as 0, so one unreadable option does not stop the height from
// being computed.
int as_int(const tk::Obj& o) {
  try {
    return static_cast<int>(o.to_int());
  } catch (const tk::TclError&) {
    return 0;
  }
}

// The grid options of a window that matter for its cell and its height.
struct GridSlot {
  int row = 0, column = 0, padTop = 0, padBottom = 0;
};
// Windows not managed by grid give no slot and so do not count towards the height. The info is a
// flat list of names and values, hence the steps of two.
std::optional<GridSlot> grid_slot(const std::string& path) {
  if (tk::callv({"winfo", "manager", path}).str() != "grid") return std::nullopt;
  const std::vector<tk::Obj> info = tk::callv({"grid", "info", path}).elements();
  GridSlot s;
  for (size_t i = 0; i + 1 < info.size(); i += 2) {
    const std::string key = info[i].str();
    if (key == "-row") s.row = as_int(info[i + 1]);
    else if (key == "-column") s.column = as_int(info[i + 1]);
    else if (key == "-pady") {
      const std::vector<tk::Obj> pad = info[i + 1].elements();
      // Tk gives pady as one number for both sides or as a pair: "5" means 5 above and 5 below, "4
      // 0" means 4 above and none below.
      if (!pad.empty()) s.padTop = s.padBottom = as_int(pad[0]);
      if (pad.size() > 1) s.padBottom = as_int(pad[1]);
    }
  }
  return s;
}

}  // namespace

// The interior's requested height also counts windows hidden under another in the same cell. With
// panels of 600 and 200 in one cell at the top, unpadded and the shorter one raised, Tk asks for
// 600 and this gives 200. Without such overlap Tk's figure is returned as it is.
int VerticalScrolledFrame::content_height() const {
  const int whole = interior->winfo_reqheight();
  struct Placed {
    std::string path;
    GridSlot slot;
    bool covered = false;
  };
  std::vector<Placed> placed;
  // Children come in stacking order, the lowest first: a later one in the
  // same cell lies over an earlier one.
  for (auto& child : interior->winfo_children())
    if (auto slot = grid_slot(child)) placed.push_back({child, *slot});
  bool anyCovered = false;
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size() && !placed[i].covered; ++j)
      if (placed[j].slot.row == placed[i].slot.row && placed[j].slot.column == placed[i].slot.column)
        placed[i].covered = anyCovered = true;
  if (!anyCovered) return whole;
  int bottom = 0;
  for (auto& p : placed) {
    if (p.covered) continue;
    // grid bbox takes the column before the row and answers x, y, width and height, so element 1
    // is the top of the cell.
    const std::vector<tk::Obj> cell =
        tk::callv({"grid", "bbox", interior->path(), p.slot.column, p.slot.row}).elements();
    const int top = cell.size() == 4 ? as_int(cell[1]) : 0;
    const int req = as_int(tk::callv({"winfo", "reqheight", p.path}));
    bottom = std::max(bottom, top + p.slot.padTop + req + p.slot.padBottom);
  }
  // The inner max() keeps the upper bound from falling below 1, as std::clamp is undefined for
  // bounds in the wrong order.
  return std::clamp(bottom, 1, std::max(1, whole));
}

// canvasy(0) is the content position at the top of the view. With a region of 160 and a view of
// 100, a top of 40 can still go down and a top of 60 cannot. The region is used before
// content_height() because it includes the rounding that shows the last rows.
bool VerticalScrolledFrame::can_scroll(int units) const {
  if (units == 0 || !canvas->scrolling) return false;
  const double top = canvas->canvasy(0);
  if (units < 0) return top > 0;
  const std::vector<tk::Obj> region = canvas->cget_obj("scrollregion").elements();
  const int height = region.size() == 4 ? as_int(region[3]) - as_int(region[1]) : content_height();
  return top + canvas->winfo_height() < height;
}

// False means nothing moved, which tells scroll_wheel() to try the next area outwards.
bool VerticalScrolledFrame::scroll_units(int units) {
  if (!can_scroll(units)) return false;
  canvas->yview({"scroll", units, "units"});
  return true;
}

// --- the wheel over nested scrolled areas --------------------------------------------------------------------

int wheel_units(const tk::Event& event) { return event.delta > 0 || event.num == 4 ? -1 : 1; }

namespace {

// ".a.b" gives ".a", ".a" gives ".", and "." gives the empty string that ends the climb in
// scroll_wheel().
std::string parent_path(const std::string& path) {
  if (path.empty() || path == ".") return {};
  const size_t dot = path.rfind('.');
  return dot == 0 ? "." : path.substr(0, dot);
}

// The dot added to outer keeps ".ab" from counting as a window inside ".a".
bool within_path(const std::string& path, const std::string& outer) {
  return outer == "." || path == outer || path.rfind(outer + ".", 0) == 0;
}

// A text or list box scrolls itself on the wheel (its class binding), as
// long as it can still move that way.
bool scrolls_itself(const std::string& path, int units) {
  const std::string cls = tk::callv({"winfo", "class", path}).str();
  if (cls != "Text" && cls != "Listbox") return false;
  // yview answers with the visible part as two fractions, its start and its end. There is room
  // upwards while the start is above 0 and downwards while the end is below 1.
  const std::vector<tk::Obj> f = tk::callv({path, "yview"}).elements();
  if (f.size() != 2) return false;
  return units < 0 ? f[0].to_double() > 0.0 : f[1].to_double() < 1.0;
}

}  // namespace

bool scroll_wheel(const tk::Event& event, const std::string& within) {
  const int units = wheel_units(event);
  std::string start = tk::callv({"winfo", "containing", event.x_root, event.y_root}).str();
  // With within given, a pointer elsewhere, or over none of the application's windows, scrolls
  // from within instead. The climb still goes on to the parents of within.
  if (!within.empty() && (start.empty() || !within_path(start, within))) start = within;
  for (std::string p = start; !p.empty(); p = parent_path(p)) {
    if (tk::callv({"winfo", "exists", p}).str() != "1") continue;
    // True here means the wheel is left to the box's own class binding. Once the box has reached
    // its end, the climb goes on and the surrounding area moves instead.
    if (p == start && scrolls_itself(p, units)) return true;
    if (auto area = std::dynamic_pointer_cast<VerticalScrolledFrame>(tk::Widget::from_path(p)))
      if (area->scroll_units(units)) return true;
  }
  return false;
}

// --- key input and errors -------------------------------------------------------------------------------------

bool widget_has_key_input(const tk::Widget& w) {
  bool typed = dynamic_cast<const Entry*>(&w) || dynamic_cast<const Text*>(&w) ||
               dynamic_cast<const Spinbox*>(&w) || dynamic_cast<const Combobox*>(&w);
  if (!typed) return false;
  std::string st = w.cget("state");
  // A readonly combo box can take the focus but no typed text, so it counts as having no key
  // input.
  return st != "disabled" && st != "readonly";
}

// A path that belongs to no known widget gives false.
bool widget_has_key_input(const std::string& path) {
  auto w = tk::Widget::from_path(path);
  return w && widget_has_key_input(*w);
}

std::string error_text(const std::exception& data) {
  if (auto* e = dynamic_cast<const tools::Exception*>(&data)) {
    // An operating-system error says what failed in its reason and file,
    // not in its (empty) message.
    if (e->strerror || e->filename || e->msg) return tools::exc_info(*e);
    if (e->has_message()) return e->class_name() + ": " + e->message();
    return e->class_name();
  }
  return data.what();
}

// An empty function brings back the plain message box.
void register_error_dialog(ErrorDialogFn fn) { error_dialog() = std::move(fn); }

void error(const std::exception& data) { error(error_text(data)); }

void error(const std::string& text) {
  // The root is the parent in both branches, so initialize() must have set it before an error is
  // shown.
  const auto& root = state().root.get();
  if (error_dialog()) {
    error_dialog()(*root, text);
    return;
  }
  tk::MessageBoxOptions box;
  box.parent = root.get();
  box.title = "Error";
  box.message = text;
  box.icon = "error";
  tk::message_box(box);
}

}  // namespace widgetkit
