// What the panes of the main window and the host program offer each other.
//
// The panes live in libraries of their own that never link each other; they
// meet through these interfaces and the registry in widgetkit's state().
//
// How a pane registers: the host program (app/) builds every pane in its
// wiring file (app/wire_<pane>.cpp) and registers it under its role:
//
//     auto pane = tk::make<viewpane::ViewPane>(master, ...);
//     widgetkit::register_pane(widgetkit::roles::viewPane, pane);  // pane is an IViewPane
//
// and another pane finds it at the moment of use, never at load time:
//
//     widgetkit::lookup(widgetkit::roles::viewPane)->gray_out();   // AttributeError when absent
//     if (auto s = widgetkit::find(widgetkit::roles::stylePane)) s->update_gui();  // optional partner
//
// A pane that is not built is simply absent: lookup() throws
// tools::AttributeError "widgetkit has no attribute 'stylePane'", which the
// callers that treat the partner as optional catch. The host's main object
// is registered as state().guiMain (an IGuiMain), its worker under
// roles::backgroundThread, the status operations of the content pane as
// the hooks state().set_status_*. Tests register fakes of the same interfaces.
//
// The interfaces only grow: members may be added, never changed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "imaging/types.h"
#include "tk/tk.h"
#include "tools/errors.h"
#include "tools/value.h"
#include "widgetkit/widgetkit.h"

namespace widgetkit {

using PicturePtr = imaging::PicturePtr;

// --- the host program ---------------------------------------------------------------

// The host's GUI main object (state().guiMain). The flags are true while the
// key is held; they are tracked on the "all" tag and cleared on focus-out.
class IGuiMain : public appconf::GuiMainBase, public AltKeyFlag {
 public:
  bool altKey() const override = 0;
  virtual bool shiftKey() const = 0;
  virtual bool spaceKey() const = 0;
  // True while a mouse button 1 to 3 is held (never the wheel), not counting
  // the press being handled right now.
  virtual bool mouse_pressed() const = 0;
  // Fits the root window to the panes' new sizes.
  virtual void resize_root() = 0;
  // Holds and releases pointer and keys of the whole main window except the
  // frame that holds the input grab (a "Stop" button); calling either twice
  // is harmless.
  virtual void block() = 0;
  virtual void unblock() = 0;
};

// The host's background worker (roles::backgroundThread).
class IBackgroundThread {
 public:
  virtual ~IBackgroundThread() = default;
  // The first job, after each generation in mode "easy": the check of the
  // design just shown, decoded off the Tk thread (the window takes input
  // meanwhile); its report ends the busy state.
  virtual void start_worker1() = 0;
  // Requests a generation (the content pane's generateQr) as soon as the
  // event loop is free; repeated requests before it runs are one request.
  virtual void start_worker2() = 0;
  // True while the generation job runs.
  virtual bool worker2running() const = 0;
};

// --- the panes -------------------------------------------------------------------

// The content pane: content entry, code parameters, status line.
class IContentPane {
 public:
  virtual ~IContentPane() = default;

  // Widgets to project settings (and the design options pane's too); ends
  // with update_gui(). As an event handler preserveInfoCheck is true.
  virtual tk::Result update_appconf(bool preserveInfoCheck = false) = 0;
  // Project settings to widgets and the derived displays.
  virtual void update_gui() = 0;
  // The generation request of every pane: transfers the settings and starts
  // the host's worker, or reports "Code too large (max:2500px)". event is
  // null when called directly.
  virtual tk::Result generate_event(const tk::Event* event = nullptr, bool warnMaskPattern = false) = 0;
  // The generation itself, at once: encode and show the view picture.
  virtual tk::Result generateQr() = 0;
  // Returns value; when it differs from item the preview greys out first.
  virtual tools::Value gray_check2(const tools::Value& item, const tools::Value& value) = 0;
  virtual void warn_mask_pattern(bool warn) = 0;
  // The first working state: called once by the host after all panes exist.
  virtual void initial_update() = 0;
  // Gives the content entry the keyboard focus (an event handler for the host).
  virtual tk::Result focus_data_entry(const tk::Event* event = nullptr) = 0;

  // The status line (also published as the state().set_status_* hooks).
  virtual void set_status_bar(const std::string& message, const std::string& color = "black") = 0;
  virtual void set_status_working(bool grab = true) = 0;
  virtual void set_status_error(const std::string& msg = "Error") = 0;
  virtual void set_status_ok() = 0;

  // The content entry, whose state the content editor switches between
  // "normal" and "disabled" while it is shown.
  virtual std::shared_ptr<Entry> entryQrData() const = 0;
  // Normal or disabled, as the content editor wants it.
  virtual void set_entry_state(const std::string& state) = 0;
  // The "Error correction capacity:" display that the design options pane fills.
  virtual std::shared_ptr<LabelInfo> labelInfoCheck() const = 0;
};

// A preview pane: the preview (roles::viewPane) and the edit view (roles::editArea).
class IViewPane {
 public:
  virtual ~IViewPane() = default;

  // The picture becomes the display picture (nullopt: keep the one shown),
  // grayedOut is stored when given, and the canvas is redrawn.
  virtual void set_image(std::optional<PicturePtr> pilImage = std::nullopt,
                         std::optional<bool> grayedOut = std::nullopt, bool quick = false) = 0;
  // Greys out the shown picture unless it is greyed out already or empty.
  virtual void gray_out() = 0;
  virtual bool grayedOut() const = 0;
  // Redraws the canvas with the display picture.
  virtual void display_gui() = 0;
  // Stores a picture for display without touching a widget ...
  virtual void manage_from_background(PicturePtr picture) = 0;
  // ... and shows it (not greyed out) on the event-loop thread, then forgets it.
  virtual void manage_after_background() = 0;

  // What the host offers on the objects it registers as views.
  void show(PicturePtr picture) { set_image(std::move(picture)); }
};

// The verdict of a check of the shown design, and the view picture it is of.
struct CheckReport {
  std::string text, color;
  PicturePtr picture;
};
// The slow half of a check: it holds copies of everything it reads and
// touches neither Tk nor the design document, so it may run on any thread;
// a stop request may end it early (its report is then of no use).
using CheckJob = std::function<CheckReport(std::stop_token)>;

// The design options pane (roles::stylePane).
class IStylePane {
 public:
  virtual ~IStylePane() = default;
  // Its widgets to the overlay settings of prj.qri, then update_gui().
  virtual void update_appconf(bool preserveInfoCheck = false) = 0;
  // The overlay settings to its widgets; clears the check display unless
  // preserveInfoCheck.
  virtual void update_gui(bool preserveInfoCheck = false) = 0;
  // The scan check of the current design (calls the content pane's generateQr).
  virtual void check() = 0;
  // The same check of the design the views show now, without generating it
  // again (the host's check after each generation in mode "easy"); also in two
  // halves so that the decoding can run off the Tk thread: shown_check_job
  // (Tk thread) takes the defect figures and copies of what the decoding
  // reads; show_check (Tk thread) shows the job's report unless the design
  // document's view picture is another one by then.
  // check_shown is both halves at once, on the Tk thread.
  virtual void check_shown() = 0;
  virtual CheckJob shown_check_job() = 0;
  virtual void show_check(const CheckReport& report) = 0;
};

// A content editor panel: the editor (roles::recordSheet) and its batch
// variant (roles::recordSheetBatch). Both share one grid cell with the
// design options pane and show themselves by raising their frame.
class IRecordPanel {
 public:
  virtual ~IRecordPanel() = default;
  // Hides the panel when it is shown, else hides the other one and shows this.
  virtual void toggle() = 0;
  virtual bool visible() const = 0;
  // The content of the shown page (or the given content text) becomes the
  // design's content, and the content pane and the views are refreshed.
  virtual void update_data(std::optional<std::string> dataSymString = std::nullopt) = 0;
  virtual void reset() = 0;
  // The batch variant stops running series and gives up its grabs; the
  // content editor has none.
  virtual void release_grabs() {}
  // Whether a series run is on the stack: true until the run has returned,
  // also after release_grabs() let it go (it ends at its next data set).
  virtual bool series_on_stack() const { return false; }
};

// A series page of the batch panel.
class IBatchPage {
 public:
  virtual ~IBatchPage() = default;
  virtual bool running() const = 0;
  // The "Stop" button: a running series ends after the data set in progress.
  virtual void request_stop() = 0;
  // Leaves the running state at once (grab, status, the host's block).
  virtual void stopped() = 0;
};

// --- the registry ---------------------------------------------------------------

// A role under which one object is registered, typed by its interface.
template <class I>
struct Role {
  AnyGlobal State::*slot;
};

namespace roles {
inline constexpr Role<IContentPane> contentPane{&State::contentPane};
inline constexpr Role<IViewPane> viewPane{&State::viewPane};
inline constexpr Role<IViewPane> editArea{&State::editArea};
inline constexpr Role<IStylePane> stylePane{&State::stylePane};
inline constexpr Role<IRecordPanel> recordSheet{&State::recordSheet};
inline constexpr Role<IRecordPanel> recordSheetBatch{&State::recordSheetBatch};
inline constexpr Role<IBackgroundThread> backgroundThread{&State::backgroundThread};
// The spellings of other pieces.
inline constexpr auto contentpane = contentPane;
inline constexpr auto viewpane = viewPane;
inline constexpr auto stylepane = stylePane;
inline constexpr auto recordsheet = recordSheet;
inline constexpr auto recordsheetBatch = recordSheetBatch;
}  // namespace roles

template <class I>
void register_pane(Role<I> role, std::shared_ptr<I> object) {
  (state().*role.slot).template set<I>(std::move(object));
}
template <class I>
void unregister_pane(Role<I> role) {
  (state().*role.slot).reset();
}
// The registered object; AttributeError "widgetkit has no attribute '<role>'"
// when none is.
template <class I>
std::shared_ptr<I> lookup(Role<I> role) {
  return (state().*role.slot).template get<I>();
}
// The registered object, or null.
template <class I>
std::shared_ptr<I> find(Role<I> role) {
  const AnyGlobal& g = state().*role.slot;
  return g.has() ? g.template get<I>() : nullptr;
}

// The host's main object; AttributeError when none is registered (or it is
// not an IGuiMain: a bare GuiMainBase of a test).
IGuiMain& guiMain();
IGuiMain* find_guiMain();  // null when absent

// The status operations through the hooks the content pane publishes;
// AttributeError while no content pane is built.
void set_status_working(bool grab = true);
void set_status_bar(const std::string& message, const std::string& color = "black");
void set_status_error(const std::string& msg = "Error");
void set_status_ok();

}  // namespace widgetkit
