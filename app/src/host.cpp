#include "app/host.h"

#include <algorithm>
#include <cstdlib>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "dialogbase/dialogbase.h"
#include "tools/errors.h"

namespace app {

namespace wk = widgetkit;

namespace {

bool is_alt(const std::string& k) { return k == "Alt_L" || k == "Alt_R" || k == "Meta_L" || k == "Meta_R"; }
bool is_shift(const std::string& k) { return k == "Shift_L" || k == "Shift_R"; }
}  // namespace

std::string generation_error_text(const std::exception& e) {
  if (auto design = codedoc::code_error_text(e)) return *design;
  auto* x = dynamic_cast<const tools::Exception*>(&e);
  if (x && (x->strerror || x->filename || x->msg)) return tools::exc_info(e);  // with its reason and file
  if (x && !x->message().empty()) return x->message();
  if (!dynamic_cast<const tools::Exception*>(&e) && e.what() && *e.what()) return e.what();
  return tools::exc_info(e);
}

Host::Host(std::shared_ptr<tk::Toplevel> r) : root(std::move(r)) {
  root->title("Glyphora");
  // Row 10: the content pane and the two views; row 20 under all of them:
  // the shared cell, whose stacked panes (the content editor panels are
  // wide) would push the views off the screen if it stood in the first column.
  // The content pane scrolls where the window is lower than it.
  content_scroll = tk::make<wk::VerticalScrolledFrame>(root.get());
  content_scroll->grid({{"row", 10}, {"column", 10}, {"sticky", "nw"}});
  content_cell = content_scroll->interior;
  view_cell = tk::make<wk::Frame>(root.get());
  view_cell->grid({{"row", 10}, {"column", 20}, {"sticky", "nsew"}});
  edit_cell = tk::make<wk::Frame>(root.get());
  edit_cell->grid({{"row", 10}, {"column", 30}, {"sticky", "nsew"}});
  // The shared cell scrolls where the screen is lower than its panes
  // (resize_root gives its canvas the height that fits).
  shared_scroll = tk::make<wk::VerticalScrolledFrame>(root.get());
  shared_scroll->grid({{"row", 20}, {"column", 10}, {"columnspan", 30}, {"sticky", "nw"}});
  shared_cell = shared_scroll->interior;
  for (auto& area : {content_scroll, shared_scroll}) area->scrollbar->grid_remove();  // until they scroll
  // The wheel belongs to the area the pointer entered last: over the two
  // cells it scrolls the innermost scrolled area under the pointer that can
  // still move (a content editor page entered inside takes it over).
  auto take_wheel = [this](const tk::Event&) {
    auto wheel = [](const tk::Event& e) {
      wk::scroll_wheel(e);
      return tk::Result::Break;
    };
    for (const char* seq : {"<MouseWheel>", "<Button-4>", "<Button-5>"}) root->bind(seq, wheel);
    wk::state().mouse_wheel.set(wheel);
    return tk::Result::Continue;
  };
  // Over their scrollbars too: a content editor panel inside takes the
  // wheel for its own page, and the cell must still be scrolled to its foot.
  for (auto& area : {content_scroll, shared_scroll}) {
    area->canvas->bind("<Enter>", take_wheel);
    area->scrollbar->bind("<Enter>", take_wheel);
  }
  // A larger window goes to the two views, in both directions.
  root->grid_rowconfigure(10, {{"weight", 1}});
  root->grid_columnconfigure(20, {{"weight", 1}});
  root->grid_columnconfigure(30, {{"weight", 1}});
  for (auto& cell : {view_cell, edit_cell}) {
    cell->grid_rowconfigure(10, {{"weight", 1}});
    cell->grid_columnconfigure(10, {{"weight", 1}});
  }
  close = [this] {
    if (root->winfo_exists()) root->destroy();
  };
}

Host::~Host() {
  // Nothing may leave a destructor, least of all while an exception unwinds.
  try {
    if (installed_) uninstall();
  } catch (...) {
  }
  // A check still running is asked to stop and waited for; its report is dropped.
  checks_.reset();
  if (tk::started()) {
    if (worker1timer_) tk::after_cancel(worker1timer_);
    if (worker2timer_) tk::after_cancel(worker2timer_);
    if (closeTimer_) tk::after_cancel(closeTimer_);
  }
}

void Host::install() {
  wk::State& s = wk::state();
  wk::initialize(s, root);
  s.guiMain.set(this);
  appconf::guiMain() = this;
  // The registry holds shared pointers; the host outlives every pane.
  wk::register_pane(wk::roles::backgroundThread, std::shared_ptr<wk::IBackgroundThread>(this, [](auto*) {}));
  s.busy.set([this] { busy_ = true; });
  s.not_busy.set([this] { busy_ = false; });

  // Keys and buttons on "all": after the widget's own bindings, so that a
  // handler of a press does not count its own press yet.
  tk::bind("all", "<KeyPress>", [this](const tk::Event& e) { key_event(e, true); return tk::Result::Continue; }, true);
  tk::bind("all", "<KeyRelease>", [this](const tk::Event& e) { key_event(e, false); return tk::Result::Continue; }, true);
  tk::bind("all", "<ButtonPress>", [this](const tk::Event& e) { button_event(e, true); return tk::Result::Continue; }, true);
  tk::bind("all", "<ButtonRelease>", [this](const tk::Event& e) { button_event(e, false); return tk::Result::Continue; }, true);
  // A release that a widget's binding ends with "break" never reaches "all".
  tk::watch_key_releases([this](const std::string& keysym) {
    tk::Event e;
    e.keysym = keysym;
    key_event(e, false);
  });
  // Keys released while another window has the focus never arrive: forget
  // them when the main window loses it (Tk tells the toplevel itself too).
  root->bind("<FocusOut>", [this](const tk::Event& e) {
    if (e.widget == root->path()) clear_keys();
    return tk::Result::Continue;
  }, true);

  // What a blocked window does with input: nothing, but keep the flags true.
  auto held_key = [this](bool press) {
    return [this, press](const tk::Event& e) { key_event(e, press); return tk::Result::Break; };
  };
  auto held_button = [this](bool press) {
    return [this, press](const tk::Event& e) { button_event(e, press); return tk::Result::Break; };
  };
  tk::bind(BLOCK_TAG, "<KeyPress>", held_key(true));
  tk::bind(BLOCK_TAG, "<KeyRelease>", held_key(false));
  tk::bind(BLOCK_TAG, "<ButtonPress>", held_button(true));
  tk::bind(BLOCK_TAG, "<ButtonRelease>", held_button(false));
  for (const char* seq : {"<Motion>", "<MouseWheel>", "<<Paste>>", "<<Cut>>", "<<menu_modified>>"})
    tk::bind(BLOCK_TAG, seq, [](const tk::Event&) { return tk::Result::Break; });

  // Return and Alt+Return generate (the content pane filters text fields).
  for (const char* seq : {"<Return>", "<Alt-Return>", "<KP_Enter>"})
    root->bind(seq, [this](const tk::Event& e) {
      // A series run holds the window; its Stop frame keeps the focus and is
      // not held, so its Return arrives here: no settings change, no generation.
      if (blocked_) return tk::Result::Break;
      if (auto c = wk::find(wk::roles::contentPane)) return c->generate_event(&e);
      return tk::Result::Continue;
    }, true);

  // The first showing comes as a <Map>, which may follow the last <Configure>.
  for (const char* seq : {"<Configure>", "<Map>"})
    root->bind(seq, [this](const tk::Event& e) {
      if (e.widget == root->path()) on_root_configure();
      return tk::Result::Continue;
    }, true);
  root->protocol("WM_DELETE_WINDOW", [this] { request_close(); });
  tk::set_background_error_handler([](const std::string& message, const std::string&) { wk::error(message); });
  installed_ = true;
}

void Host::uninstall() {
  wk::State& s = wk::state();
  if (s.guiMain.has() && s.guiMain.get() == this) s.guiMain.reset();
  if (appconf::guiMain() == this) appconf::guiMain() = nullptr;
  wk::unregister_pane(wk::roles::backgroundThread);
  installed_ = false;
  if (!tk::started()) return;
  tk::unwatch_key_releases();
  // Once the main window is closed the application is gone, and its
  // bindings with it: Tk refuses every bind then.
  if (root->alive()) {
    for (const char* seq : {"<KeyPress>", "<KeyRelease>", "<ButtonPress>", "<ButtonRelease>"}) {
      tk::unbind("all", seq);
      tk::unbind(BLOCK_TAG, seq);
    }
    for (const char* seq : {"<Motion>", "<MouseWheel>", "<<Paste>>", "<<Cut>>", "<<menu_modified>>"})
      tk::unbind(BLOCK_TAG, seq);
    for (const char* seq : {"<FocusOut>", "<Return>", "<Alt-Return>", "<KP_Enter>", "<Configure>", "<Map>"})
      root->unbind(seq);
  }
  tk::set_background_error_handler(nullptr);
}

// --- keys and buttons --------------------------------------------------------------

void Host::key_event(const tk::Event& e, bool press) {
  if (is_alt(e.keysym)) altKey_ = press;
  else if (is_shift(e.keysym)) shiftKey_ = press;
  else if (e.keysym == "space") spaceKey_ = press;
}

void Host::button_event(const tk::Event& e, bool press) {
  if (e.num < 1 || e.num > 3) return;  // the wheel (4, 5) is no held button
  if (press) buttons_.insert(e.num);
  else buttons_.erase(e.num);
}

void Host::clear_keys() {
  altKey_ = shiftKey_ = spaceKey_ = false;
  buttons_.clear();
}

// --- window --------------------------------------------------------------------------

namespace {
// The x and y of a "WxH+X+Y" geometry (0 where it has none).
Position geometry_xy(const std::string& g) {
  Position out;
  size_t p = g.find_first_of("+-", g.find('x'));
  if (p == std::string::npos) return out;
  out.x = std::atoi(g.c_str() + p);
  p = g.find_first_of("+-", p + 1);
  if (p != std::string::npos) out.y = std::atoi(g.c_str() + p);
  return out;
}
std::string size_text(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }
std::string place_text(Position p) {
  return (p.x < 0 ? "-" : "+") + std::to_string(std::abs(p.x)) + (p.y < 0 ? "-" : "+") + std::to_string(std::abs(p.y));
}
}  // namespace

tk::ScreenBox Host::work_area() const {
  if (auto w = tk::work_area()) return *w;
  return {0, 0, root->winfo_screenwidth(), root->winfo_screenheight()};
}

int Host::menu_bar_height() const {
  if (root->cget("menu").empty()) return 0;
  // Tk shows the menu bar as a clone of the menu, a child of the root
  // window whose name starts with "#".
  for (auto& child : root->winfo_children()) {
    if (child.rfind(".#", 0) != 0 || tk::callv({"winfo", "class", child}).str() != "Menu") continue;
    const bool shown = tk::callv({"winfo", "ismapped", child}).to_bool();
    return static_cast<int>(tk::callv({"winfo", shown ? "height" : "reqheight", child}).to_int());
  }
  return kMenuBarGuess;
}

Frame Host::frame_extents() const {
  if (!root->winfo_ismapped()) {
    if (edgesBeforeMap_) return frame_from(*edgesBeforeMap_, menu_bar_height());
    // Not shown yet and not told: a guess, made good once the window is mapped.
    const int title = tk::work_area() ? kTitleGuess : 0;
    const int bar = root->cget("menu").empty() ? 0 : std::max(kMenuBarGuess, menu_bar_height());
    return {0, title + bar, 0, 0};
  }
  // What the window manager publishes, where it does.
  if (auto edges = tk::frame_extents()) return frame_from(*edges, menu_bar_height());
  // Else: Tk gives the frame's corner as the geometry's position; the
  // frame's right and bottom edges are taken as wide as its left one.
  const Position at = geometry_xy(root->geometry());
  const int left = std::max(0, root->winfo_rootx() - at.x);
  const int top = std::max(0, root->winfo_rooty() - at.y);
  return {left, top, left, left};
}

Size Host::content_size() const {
  // What the window asks for with the whole content pane and the whole
  // shared cell shown; the views beside the content pane shrink with the window.
  const int row10 = std::max({content_cell->winfo_reqheight(), view_cell->winfo_reqheight(),
                              edit_cell->winfo_reqheight()});
  return {root->winfo_reqwidth(), row10 + shared_scroll->content_height()};
}

namespace {
// A scrolled cell `height` high showing `content`: its scrollbar only where
// there is something to scroll to.
void fit_cell(wk::VerticalScrolledFrame& cell, int height, int content) {
  if (height != cell.canvas->winfo_reqheight()) cell.canvas->configure({{"height", height}});
  const bool scrolls = height < content;
  const bool shown = tk::callv({"winfo", "manager", cell.scrollbar->path()}).str() == "grid";
  if (scrolls == shown) return;
  if (scrolls)
    cell.scrollbar->grid();
  else
    cell.scrollbar->grid_remove();
}
}  // namespace

void Host::fit_cells(Size window) {
  if (!shared_scroll || !content_scroll) return;
  const int content = content_cell->winfo_reqheight();
  const int shared = shared_scroll->content_height();
  const Split split = split_height(window.height, content, shared, kSharedCellLeast, kContentLeast);
  fit_cell(*content_scroll, split.content, content);
  fit_cell(*shared_scroll, split.shared, shared);
  // The shared cell is never wider than the window: a panel wider than it
  // is given the window's width, and its close button stays in reach.
  const int bar = split.shared < shared ? shared_scroll->scrollbar->winfo_reqwidth() : 0;
  shared_scroll->set_max_width(std::max(1, window.width - bar));
}

void Host::resize_root() {
  tk::update_idletasks();
  const tk::ScreenBox work = work_area();
  const Frame frame = frame_extents();
  const Size room = room_in(work, frame);
  // No panel asks for more width than the room has (a panel shown may ask
  // for more width than any event tells).
  shared_scroll->set_max_width(std::max(1, room.width - shared_scroll->scrollbar->winfo_reqwidth()));
  for (auto& area : {content_scroll, shared_scroll}) area->fit_content();
  tk::update_idletasks();
  const bool mapped = root->winfo_ismapped();
  const Size current = mapped ? Size{root->winfo_width(), root->winfo_height()} : Size{};
  const Size want = fit_window(current, content_size(), room, userSized_);
  fit_cells(want);
  tk::update_idletasks();
  // The least size keeps the content pane, Generate QR and the status line
  // whole and a little of the shared cell, within the room there is.
  const int views = 2 * kViewLeast;
  const Size least =
      least_size(room, content_scroll->winfo_reqwidth() + views,
                 shared_cell->winfo_reqwidth() + shared_scroll->scrollbar->winfo_reqwidth(),
                 content_cell->winfo_reqheight(), shared_scroll->content_height(), kSharedCellLeast);
  root->wm("minsize", {least.width, least.height});
  least_ = least;
  if (want == current) return;
  std::string spec = size_text(want);
  if (mapped) spec += place_text(keep_inside(geometry_xy(root->geometry()), want, frame, work));
  else {
    // At the work area's top left corner at its first showing, where it
    // has always opened (on a bare X server that is the screen's corner).
    const Position at{work.x, work.y};
    spec += place_text(at);
  }
  asked_.push_back(want);
  root->geometry(spec);
  tk::update_idletasks();
}

void Host::on_root_configure() {
  if (!root->winfo_ismapped()) return;
  const Size shown{root->winfo_width(), root->winfo_height()};
  auto it = std::find(asked_.begin(), asked_.end(), shown);
  if (it != asked_.end()) {
    asked_.erase(asked_.begin(), it);  // the older ones will not come any more
  } else if (!asked_.empty() && size_from_user(shown, asked_.back())) {
    userSized_ = true;  // maximized, or dragged: the user's size from now on
    asked_ = {shown};
  }
  if (refitOnMap_) {
    // The first showing tells the frame's real size: fit once more with it.
    refitOnMap_ = false;
    tk::after(0, [this] {
      if (root->alive()) resize_root();
    });
    return;
  }
  if (shown.width < least_.width || shown.height < least_.height) {
    // A window manager that lets a program's own resize go below the least
    // size (openbox does) would hide the content pane's foot: held here.
    const Size held{std::max(shown.width, least_.width), std::max(shown.height, least_.height)};
    asked_.push_back(held);
    root->geometry(size_text(held));
    return;
  }
  // The shared cell takes what the window has left for it.
  fit_cells(shown);
}

void Host::show_window() {
  // A window manager that tells the extents of its frame before the window
  // is shown lets the window be shown at its final size.
  tk::update_idletasks();
  edgesBeforeMap_ = tk::request_frame_extents(kFrameAnswerMs);
  resize_root();
  refitOnMap_ = true;  // what the frame really is, once shown (nothing changes where it was told)
  root->deiconify();
}

void Host::tag_windows(const std::string& path, const std::string& exempt, bool add) {
  if (!exempt.empty() && (path == exempt || path.rfind(exempt + ".", 0) == 0)) return;
  std::vector<std::string> tags = tk::callv({"bindtags", path}).strings();
  std::vector<tk::Arg> out;
  bool has = false;
  for (auto& t : tags) {
    if (t == BLOCK_TAG) has = true;
    else out.emplace_back(t);
  }
  if (add) out.insert(out.begin(), tk::Arg(BLOCK_TAG));
  if (add != has) tk::callv({"bindtags", path, tk::Arg::list(out)});
  for (auto& child : tk::callv({"winfo", "children", path}).strings()) tag_windows(child, exempt, add);
}

void Host::block() {
  if (blocked_) return;
  blocked_ = true;
  // The window that holds the grab (the "Stop" frame) and its children stay usable.
  tag_windows(root->path(), tk::grab_current(), true);
}

void Host::unblock() {
  if (!blocked_) return;
  blocked_ = false;
  if (root->winfo_exists()) tag_windows(root->path(), "", false);
  check_close();
}

// --- the background worker -----------------------------------------------------------

void Host::start_worker1() {
  ++checkGeneration_;  // a check still running is of an older picture
  if (worker1timer_) return;  // one check is pending already: it checks the latest design
  worker1timer_ = tk::after(0, [this] { run_worker1(); });
}

bool Host::worker1pending() const { return worker1timer_ != 0 || (checks_ && checks_->busy()); }

CheckWorker& Host::check_worker() {
  if (!checks_) checks_ = std::make_unique<CheckWorker>([this](CheckWorker::Result r) { check_reported(std::move(r)); });
  return *checks_;
}

void Host::run_worker1() {
  worker1timer_ = 0;
  if (worker2running_ || worker2timer_ || tk::loop_depth() > 1) {
    // A generation is on its way (it asks again) or a dialog runs its own loop.
    worker1timer_ = tk::after(20, [this] { run_worker1(); });
    return;
  }
  wk::State& s = wk::state();
  // Inside a batch run or a maximize the design changes under the check: none then.
  if (!blocked_ && !codedoc::q().maximizeRunning.value_or(false) && root->alive()) {
    try {
      tk::update_idletasks();  // the picture is on the screen before the check begins
      if (auto style = wk::find(wk::roles::stylePane)) {
        check_worker().submit(checkGeneration_, style->shown_check_job());
        return;  // the report ends the busy state
      }
    } catch (const std::exception& e) {
      try {
        wk::set_status_error(generation_error_text(e));
      } catch (const tools::AttributeError&) {
      }
    }
  }
  if (s.not_busy.has()) s.not_busy();
  check_close();
}

void Host::check_reported(CheckWorker::Result r) {
  // A newer generation has begun: its own check reports.
  if (r.generation != checkGeneration_) return;
  if (root->alive()) {
    try {
      if (r.error) std::rethrow_exception(r.error);
      if (auto style = wk::find(wk::roles::stylePane); style && r.report) style->show_check(*r.report);
    } catch (const std::exception& e) {
      try {
        wk::set_status_error(generation_error_text(e));
      } catch (const tools::AttributeError&) {
      }
    }
  }
  wk::State& s = wk::state();
  if (s.not_busy.has()) s.not_busy();
  check_close();
}

void Host::start_worker2() {
  if (worker2timer_) return;  // one request is pending already
  // A zero-delay timer, not an idle job: it runs from the event loop after
  // the pending events, never from inside update idletasks.
  worker2timer_ = tk::after(0, [this] { run_worker2(); });
}

void Host::run_worker2() {
  worker2timer_ = 0;
  if (blocked_ || worker2running_ || tk::loop_depth() > 1 || codedoc::q().maximizeRunning.value_or(false) ||
      series_on_stack()) {
    // A batch run or a maximize lets events through with update: wait until
    // it ends instead of generating inside it.
    worker2timer_ = tk::after(20, [this] { run_worker2(); });
    return;
  }
  worker2running_ = true;
  ++checkGeneration_;  // the pictures change: a check still running is of the old ones
  try {
    if (generation) generation();
    else {
      wk::lookup(wk::roles::contentPane)->generateQr();
      // In mode "easy" generateQr shows both pictures as current itself:
      // drawing them twice would double the wait for the picture.
      if (appconf::mode() != "easy") hand_over_pictures();
    }
  } catch (const std::exception& e) {
    try {
      wk::set_status_error(generation_error_text(e));
    } catch (const tools::AttributeError&) {
    }
    // Whatever the views show now is not the design of the settings.
    for (auto role : {wk::roles::viewPane, wk::roles::editArea})
      if (auto v = wk::find(role)) v->gray_out();
    wk::State& s = wk::state();
    if (s.not_busy.has()) s.not_busy();
  }
  worker2running_ = false;
  check_close();
}

void Host::hand_over_pictures() {
  // generateQr shows the view picture but leaves a stale view stale: both
  // views take the pictures of this generation as current, so exports,
  // mouse edits and the next grey-out work again. The view picture is the
  // one generateQr has just made.
  auto view = wk::find(wk::roles::viewPane);
  auto edit = wk::find(wk::roles::editArea);
  codedoc::CodeDocument& q = codedoc::q();
  if (view) view->manage_from_background(q.get_image_view({.last = true}));
  if (edit) edit->manage_from_background(q.get_image_edit());
  if (view) view->manage_after_background();
  if (edit) edit->manage_after_background();
}

// --- closing -------------------------------------------------------------------------

bool Host::series_on_stack() const {
  auto batch = wk::find(wk::roles::recordSheetBatch);
  return batch && batch->series_on_stack();
}

bool Host::work_on_stack() const {
  return worker2running_ || blocked_ || tk::loop_depth() > 1 || codedoc::q().maximizeRunning.value_or(false) ||
         series_on_stack();
}

void Host::request_close() {
  closePending_ = true;
  // A series run is asked to stop, as its Stop button does: it ends after
  // the data set in progress (each file is whole once written), and the
  // window closes when the run has returned, not when the series is done.
  if (auto batch = wk::find(wk::roles::recordSheetBatch); batch && batch->series_on_stack()) batch->release_grabs();
  // A message on the screen waits for its answer first: it says so, or the
  // close would seem to have gone unheard.
  if (auto* d = dialogbase::SimpleDialog::waiting()) d->add_note(kCloseAfterDialog);
  check_close();
}

void Host::check_close() {
  if (!closePending_) return;
  if (work_on_stack()) {
    // Looked at again shortly: a maximize or a batch run ends on its own.
    if (!closeTimer_)
      closeTimer_ = tk::after(50, [this] {
        closeTimer_ = 0;
        check_close();
      });
    return;
  }
  closePending_ = false;
  if (close) close();
}

}  // namespace app
