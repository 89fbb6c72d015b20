// The preview pane: one picture of the current design on a scrollable,
// zoomable canvas, module editing with the mouse, and export of the shown
// picture as PNG or CMYK TIFF. The host builds two: the preview (view
// picture) and the edit view (edit picture). Above 100 % only the visible
// part of the picture (plus a margin) is cut, enlarged and handed to Tk, so
// a redraw costs what the window holds, not what the zoomed picture would.
//
// The other panes and the host are reached only through widgetkit's pane
// interfaces (state().guiMain, roles::stylePane, roles::contentPane,
// roles::backgroundThread, roles::viewPane).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "imaging/types.h"
#include "tk/tk.h"
#include "tools/errors.h"
#include "viewpane/geometry.h"
#include "widgetkit/panes.h"
#include "widgetkit/widgetkit.h"

namespace viewpane {

using imaging::PicturePtr;

// The exports refuse a stale (greyed-out) picture. No message of its own.
class ExceptionGrayedOut : public tools::Exception {
 public:
  ExceptionGrayedOut() = default;
  std::string class_name() const override { return "ExceptionGrayedOut"; }
};

// The full-size picture a pane shows, and the photo image of its visible part.
class CanvasPicture {
 public:
  explicit CanvasPicture(PicturePtr pilIm);

  PicturePtr pilIm;                         // replaced by gray_out
  std::optional<std::pair<int, int>> size;  // (width, height); absent without a picture

  // The picture to show for the view box (zoomed-picture pixels) at zoom z,
  // and the box it covers (its corner is where it goes); null when the view
  // box lies beyond the picture. ValueError without a picture.
  std::pair<PicturePtr, IBox> get_view(const Box& viewBox, double zoomFactor) const;
  // The same as a Tk photo image (null photo when there is nothing to show).
  std::pair<std::shared_ptr<tk::Photo>, IBox> get_tk_im(const Box& viewBox, double zoomFactor) const;
  // Halfway to white, as RGBA; ValueError without a picture.
  void gray_out();
};

// The pane's canvas: every view operation calls the hook of its axis after
// the view moved, so the pane redraws whatever moved it. With draw false
// the hook does not redraw (a caller that moves both axes redraws once).
class ScrollCanvas : public tk::Canvas {
 public:
  ScrollCanvas(tk::Master master, const tk::Options& options = {}) : tk::Canvas(master, options) {}

  using Hook = std::function<void(bool draw)>;
  Hook hook_func_x, hook_func_y;

  void xview_moveto(double x, bool draw = true);
  void xview_scroll(int number, const std::string& what, bool draw = true);
  void yview_moveto(double y, bool draw = true);
  void yview_scroll(int number, const std::string& what, bool draw = true);
  // No words: the view fractions ("0.0 1.0"). "moveto f" and "scroll n what"
  // as a scrollbar sends them; anything else is ignored, or an error with
  // appconf's debug set.
  std::string xview(const tk::Args& words = {}) override;
  std::string yview(const tk::Args& words = {}) override;
  std::pair<double, double> xview_fractions();
  std::pair<double, double> yview_fractions();
  void scan_mark(int x, int y);
  // Drags the view, then redraws it once where it now is.
  void scan_dragto(int x, int y, int gain = 10);

 private:
  std::string view_command(bool horizontal, const tk::Args& words);
};

class ViewPane : public widgetkit::IViewPane, public std::enable_shared_from_this<ViewPane> {
 public:
  using PictureSource = std::function<PicturePtr()>;

  // Builds the pane's widgets in master (with widgetkit's placer) and binds
  // its events; root is the window that takes the zoom input.
  static std::shared_ptr<ViewPane> create(std::shared_ptr<tk::Widget> master, std::shared_ptr<tk::Toplevel> root,
                                          PictureSource updatePilImFunc = nullptr);
  // A host that sets this before constructing puts the zoom selector below
  // the section and leaves the zoom input alone until the pointer enters.
  static inline bool zoomBelow = false;

  // --- picture hand-over -----------------------------------------------------------
  // nullopt asks for the picture held now ("current"): with none held,
  // nothing happens (returns 0 in set_image_current).
  void set_image(std::optional<PicturePtr> pilImage = std::nullopt, std::optional<bool> grayedOut = std::nullopt,
                 bool quick = false) override;
  int set_image_current(std::optional<bool> grayedOut = std::nullopt);
  tk::Result on_zoom_escape(const tk::Event& event);

  // --- view hooks -----------------------------------------------------------------------
  void on_xview(bool draw = true);
  void on_yview(bool draw = true);
  void sniffer(const tk::Words& args);

  // --- layout, drawing, zoom -------------------------------------------------------------
  void display_gui() override { display_gui_redraw(true); }
  void display_gui_redraw(bool redraw);
  void update_scrollbars();
  void update_view();
  void draw_view(std::optional<Box> viewBox = std::nullopt);
  void set_zoom(double z, bool redraw = true);
  tk::Result on_zoom_select(const tk::Event& event);

  // --- export ------------------------------------------------------------------------------
  PicturePtr rgb_if_opaque(const PicturePtr& pilImage) const;
  void export_rgb();
  void export_cmyk();
  // The writing steps after the dialog, for a chosen name.
  void export_rgb_to(const std::string& filename);
  void export_cmyk_to(const std::string& filename);
  // The save dialog the exports open (replaced in tests).
  std::function<std::string(const tk::FileDialogOptions&)> save_dialog = tk::get_save_file;

  // --- stale picture and hand-over --------------------------------------------------------
  void gray_out() override;
  bool grayedOut() const override { return grayedOut_.value_or(false); }
  void refresh_image(bool forceMake = false);
  void manage_from_background(PicturePtr newPilIm) override;
  void manage_after_background() override;

  // --- zoom input ----------------------------------------------------------------------------
  void _zoom(double z = 1.0, std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt);
  void zoom_in(std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt) { _zoom(2.0, x, y); }
  void zoom_out(std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt) { _zoom(0.5, x, y); }
  tk::Result on_zoom_event(const tk::Event& event);
  tk::Result on_zoom_key(const tk::Event& event);
  tk::Result on_mouse_enter(const tk::Event* event = nullptr);
  tk::Result on_mouse_enter_event(const tk::Event& event);
  tk::Result noop(const tk::Event& event);
  bool is_mouse_pressed() const;

  // --- mouse buttons and panning -----------------------------------------------------------
  void on_button1_press(const tk::Event& e);
  void on_button1_motion(const tk::Event& e);
  void on_button1_release(const tk::Event& e);
  void on_button2_press(const tk::Event& e);
  void on_button2_motion(const tk::Event& e);
  void on_button2_release(const tk::Event& e);
  void on_button3_press(const tk::Event& e);
  void on_button3_motion(const tk::Event& e);
  void on_button3_release(const tk::Event& e);
  void pan_start(const tk::Event& e);
  void pan_move(int x, int y);
  void pan_end(const tk::Event& e);

  // --- module editing -------------------------------------------------------------------------
  void finish_edit(const tk::Event* e = nullptr);
  void paint_forced(const tk::Event& e, bool invert = false);
  void paint_forced_inverted(const tk::Event& e) { paint_forced(e, true); }
  void erase_forced(const tk::Event& e);
  void force_dark(const tk::Event& e);
  void force_light(const tk::Event& e);
  void set_forced_at_cursor(const std::string& maskName = "forceQBlack", int high = 1);

  // --- pointer tracking ------------------------------------------------------------------------
  Pos window_to_image(int x, int y) const;
  Pos image_to_module(const Pos& p) const;
  Pos window_to_module(int x, int y) const { return image_to_module(window_to_image(x, y)); }
  void on_mouse_move(const tk::Event* event = nullptr, bool update_idletasks = true);
  tk::Result on_mouse_move_event(const tk::Event& event);
  bool is_editable() const;
  std::pair<int, int> module_to_canvas(std::pair<int, int> m) const;
  Pos module_to_image(const Pos& m, std::optional<double> zoom = std::nullopt) const;
  std::pair<int, int> image_to_canvas(std::pair<int, int> p, std::optional<double> zoom = 1.0) const;
  void on_configure(const tk::Event& e);
  void draw_module_cursor(const Pos& m);

  // --- middle-ground painting ------------------------------------------------------------------
  tk::Result mg_paint_col1(const tk::Event& e);
  tk::Result mg_paint_col3(const tk::Event& e);
  tk::Result mg_paint_colx(const tk::Event& e);
  // The brush colour without an argument: prj.qri.paintCol1 as it was when
  // the first pane was built.
  void mg_paint(std::optional<double> color = std::nullopt);

  // --- state ------------------------------------------------------------------------------------
  std::shared_ptr<tk::Widget> master;
  std::shared_ptr<tk::Toplevel> root;
  std::optional<std::string> path;  // folder of the last export
  bool editing = false, spacePan = false, shiftEdit = false;
  std::optional<bool> grayedOut_;
  std::optional<bool> button1Down, button2Down, button3Down, recalcPending;
  std::shared_ptr<widgetkit::ToggledFrame> toggledPreview;
  std::shared_ptr<widgetkit::LabelCombo> zoomCombo;
  std::shared_ptr<ScrollCanvas> viewCan;
  std::shared_ptr<tk::Scrollbar> scrollbarX, scrollbarY;
  std::shared_ptr<widgetkit::Frame> spacerX, spacerY;
  PictureSource updateFunc;
  std::optional<int> canXoff, canYoff;  // absent only while the pane is being built
  bool viewZoomed = false;
  std::pair<int, int> scrollSize{100, 100};
  double zoomFactor = 0.5;
  std::optional<Box> viewBox;
  std::optional<std::pair<int, int>> panStart;
  std::shared_ptr<CanvasPicture> canvasImage;  // null until the first picture
  int canW = 0, canH = 0;
  std::shared_ptr<tk::Photo> tkIm;
  IBox tkImBox;
  std::optional<int> canIm;
  std::optional<int> scrollableX, scrollableY;
  std::optional<PicturePtr> bgPilIm;  // handed over, not shown yet
  std::optional<Pos> cursorQrXy;     // absent until the first tracked event
  std::optional<tk::Event> _last_on_mouse_move_event;
  Pos cursorMgXy;
  std::optional<int> idCursorMod;
  // How often draw_view put a picture on the canvas (for tests and the benchmark).
  long long drawCount = 0;

  ViewPane(std::shared_ptr<tk::Widget> master, std::shared_ptr<tk::Toplevel> root, PictureSource updatePilImFunc);
  ~ViewPane() override;

 private:
  void build();
  void bind_canvas(const std::string& sequence, void (ViewPane::*fn)(const tk::Event&));
  void bind_canvas(const std::string& sequence, tk::Result (ViewPane::*fn)(const tk::Event&));
  void bind_root(const std::string& sequence, tk::Result (ViewPane::*fn)(const tk::Event&));
  tk::BindFn handler(tk::Result (ViewPane::*fn)(const tk::Event&));
  std::optional<std::string> start_folder() const;
};

// The brush colour captured when the first pane was built (prj.qri.paintCol1).
double mg_paint_default_color();

}  // namespace viewpane
