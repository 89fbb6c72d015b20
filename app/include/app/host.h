// The host program's GUI main object: the main window's layout cells, the
// key and mouse-button tracking, the input block, the background worker and
// the deferred close. One object per process, made by main() (or a test).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/checkworker.h"
#include "app/layout.h"
#include "codedoc/worker.h"
#include "tk/tk.h"
#include "widgetkit/panes.h"
#include "widgetkit/widgetkit.h"

namespace app {

class Host : public widgetkit::IGuiMain,
             public widgetkit::IBackgroundThread,
             public codedoc::WorkerHost,
             public codedoc::BackgroundWorker {
 public:
  // Builds the layout into root (normally tk::root()).
  explicit Host(std::shared_ptr<tk::Toplevel> root);
  ~Host() override;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Registers the host in widgetkit (root, guiMain, backgroundThread, the busy
  // hooks) and in appconf (guiMain), and binds keys, buttons, Return, the
  // close request and the background-error handler. Call once, before the
  // panes are built.
  void install();
  // Takes the registrations back (tests).
  void uninstall();

  // The main window's cells: the content pane (content_cell), the preview
  // (view_cell) and the edit view (edit_cell) side by side, and under them
  // the shared cell, in whose grid row 20 the design options pane and both
  // content editor panels place their frames and raise and lower them.
  std::shared_ptr<tk::Toplevel> root;
  std::shared_ptr<widgetkit::Frame> content_cell;
  std::shared_ptr<widgetkit::Frame> shared_cell;
  std::shared_ptr<widgetkit::Frame> view_cell;
  std::shared_ptr<widgetkit::Frame> edit_cell;
  // The scrolled frames whose interiors are shared_cell and content_cell
  // (the content pane scrolls only where the window is too low for it).
  std::shared_ptr<widgetkit::VerticalScrolledFrame> shared_scroll;
  std::shared_ptr<widgetkit::VerticalScrolledFrame> content_scroll;

  // --- IGuiMain --------------------------------------------------------------
  bool altKey() const override { return altKey_; }
  bool shiftKey() const override { return shiftKey_; }
  bool spaceKey() const override { return spaceKey_; }
  bool mouse_pressed() const override { return !buttons_.empty(); }
  // Fits the window to its content within the work area the window manager
  // leaves free (it grows, never shrinks, and keeps a size the user chose),
  // gives the shared cell the height that is left (it scrolls where that is
  // too low; where even the content pane does not fit, that scrolls too)
  // and sets the least size that keeps the content pane whole where the
  // work area allows. The shared cell is never wider than the window.
  void resize_root() override;
  // Lays the window out while it is withdrawn, with the frame the window
  // manager tells it will have, and shows it at its size.
  void show_window();
  bool user_sized() const { return userSized_; }
  void block() override;
  void unblock() override;
  bool blocked() const { return blocked_; }

  // --- the background worker ---------------------------------------------------
  // The first job: the scan check of the design just shown, as a timer job
  // (repeated requests before it runs are one) that takes the defect figures
  // and leaves the decoding to a thread of its own; the window takes input
  // meanwhile. Its report, back on the Tk thread, is shown and ends the busy
  // state, unless a newer generation has begun since (its check reports).
  void start_worker1() override;
  // The timer is pending or the check is not reported yet.
  bool worker1pending() const;
  // The number of the latest generation; a check carries the one it began with.
  std::uint64_t check_generation() const { return checkGeneration_; }
  // The check's thread (made at the first check; tests hold checks with its hook).
  CheckWorker& check_worker();
  void start_worker2() override;
  bool worker2running() const override { return worker2running_; }
  bool worker2pending() const { return worker2timer_ != 0; }
  codedoc::BackgroundWorker* backgroundThread() override { return this; }
  // What the second job runs; by default the content pane's generateQr and
  // the hand-over of the pictures to both views (tests replace it).
  std::function<void()> generation;

  // --- busy state ----------------------------------------------------------------
  bool busy() const { return busy_; }

  // --- closing -----------------------------------------------------------------------
  // The window's close request: closes now, or once no maximize, batch run
  // or worker job is on the stack any more; a running series is asked to
  // stop first (the batch panel's release_grabs).
  void request_close();
  bool close_pending() const { return closePending_; }
  // What closing does (default: destroy the root window).
  std::function<void()> close;

  // The key and button tracking (bound on the "all" tag; public for tests).
  void key_event(const tk::Event& e, bool press);
  void button_event(const tk::Event& e, bool press);
  void clear_keys();

 private:
  void run_worker1();
  void check_reported(CheckWorker::Result r);
  void run_worker2();
  void hand_over_pictures();
  bool work_on_stack() const;
  bool series_on_stack() const;
  void check_close();
  void tag_windows(const std::string& path, const std::string& exempt, bool add);
  void fit_cells(Size window);
  void on_root_configure();
  tk::ScreenBox work_area() const;
  Frame frame_extents() const;
  int menu_bar_height() const;
  Size content_size() const;

  // The menu bar's and a window manager's title bar's height before the
  // window is first shown, where the window manager does not tell them; how
  // long it may take to tell; the least height of the shared cell and of a
  // scrolling content pane; the least width of each view.
  static constexpr int kMenuBarGuess = 30;
  static constexpr int kTitleGuess = 30;
  static constexpr int kFrameAnswerMs = 2000;
  static constexpr int kSharedCellLeast = 80;
  static constexpr int kContentLeast = 120;
  static constexpr int kViewLeast = 120;

  // The sizes the host asked the window for whose configure has not come
  // back yet (the last one stays); a configure to any other size is the user's.
  std::vector<Size> asked_;
  bool userSized_ = false;
  Size least_;  // the least size last set
  bool refitOnMap_ = false;
  // The frame's extents the window manager told before the first showing.
  std::optional<tk::FrameEdges> edgesBeforeMap_;

  bool altKey_ = false, shiftKey_ = false, spaceKey_ = false;
  std::set<int> buttons_;
  bool blocked_ = false;
  bool busy_ = false;
  bool worker2running_ = false;
  tk::TimerId worker1timer_ = 0;
  std::uint64_t checkGeneration_ = 0;
  std::unique_ptr<CheckWorker> checks_;
  tk::TimerId worker2timer_ = 0;
  bool closePending_ = false;
  tk::TimerId closeTimer_ = 0;
  bool installed_ = false;
};

// The text a failed generation shows: the design errors' own texts
// (codedoc::code_error_text), exc_info for an error with an operating
// system's reason or a file, else the error's message, or exc_info when it
// has none.
std::string generation_error_text(const std::exception& e);

// What a message dialog adds to its text when the window is closed while it
// waits: the close follows its answer.
inline const std::string kCloseAfterDialog = "Glyphora closes once this message is answered.";

// The bind tag that block() puts in front of every window it holds.
inline const std::string BLOCK_TAG = "GlyBlocked";

}  // namespace app
