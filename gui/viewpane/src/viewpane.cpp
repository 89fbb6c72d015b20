/*
 * Runs a Tk canvas that shows one picture at a zoom, and turns mouse, wheel and key input into
 * view moves, module edits and exports. A new picture enters through set_image; display_gui_redraw
 * then lays out, update_view reads the visible box and draw_view puts that part on the canvas.
 * Scrolling joins the same path at update_view through the canvas hooks. Edits change the masks of
 * the shared document at the module that on_mouse_move tracked last, then refresh_image fetches a
 * new picture. A pane has to be made through create, since its handlers hold weak pointers to it.
 */
#include "viewpane/viewpane.h"

#include <cmath>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "imaging/png_io.h"
#include "rasterfile/rasterfile.h"
#include "tools/value.h"

namespace viewpane {

namespace {

// Read from appconf at each call, so a changed border or module size counts from the next pointer
// event on.
int border_modules() { return static_cast<int>(appconf::qr().attr("borderOffsetModules").as_int()); }
int module_pixels() { return static_cast<int>(appconf::qr().attr("moduleSizePixels").as_int()); }

// Neighbours differ by a factor of two, as zoom_in and zoom_out do, so a step from one listed
// value lands on the next.
const std::vector<std::string>& zoom_values() {
  static const std::vector<std::string> v = {"6.25%",   "12.50%",  "25.00%",  "50.00%",  "100.00%",
                                             "200.00%", "400.00%", "800.00%", "1600.00%"};
  return v;
}

// pan_start blocks exactly the sequences that on_mouse_enter binds, so both take them from this
// one list.
const char* const kWheelSequences[] = {"<MouseWheel>", "<Button-4>", "<Button-5>"};
const char* const kZoomKeys[] = {"+", "-", "<Control-plus>", "<Control-minus>"};

std::pair<double, double> fractions_of(const tk::Obj& o) {
  auto e = o.elements();
  if (e.size() != 2) return {0.0, 1.0};
  return {e[0].to_double(), e[1].to_double()};
}

}  // namespace

double mg_paint_default_color() {
  static const double color = appconf::qri().attr("paintCol1").as_real();
  return color;
}

// --- CanvasPicture ---------------------------------------------------------------------------

CanvasPicture::CanvasPicture(PicturePtr p) : pilIm(std::move(p)) {
  // size stays absent for a null picture, which is what display_gui_redraw tests. It remains valid
  // through gray_out, because that keeps width and height.
  if (pilIm) size = std::make_pair(pilIm->width, pilIm->height);
}

std::pair<PicturePtr, IBox> CanvasPicture::get_view(const Box& viewBox, double zoomFactor) const {
  if (!pilIm || !size) throw tools::ValueError("The preview holds no picture.");
  // plan_cut fills tkImBox for enlarged cuts only; for the other kinds it is passed on as CutPlan
  // sets it up.
  CutPlan plan = plan_cut(size->first, size->second, viewBox, zoomFactor);
  return {view_picture(pilIm, plan), plan.tkImBox};
}

std::pair<std::shared_ptr<tk::Photo>, IBox> CanvasPicture::get_tk_im(const Box& viewBox, double zoomFactor) const {
  auto [pic, box] = get_view(viewBox, zoomFactor);
  if (!pic) return {nullptr, box};
  return {tk::Photo::from_picture(*pic), box};
}

void CanvasPicture::gray_out() {
  if (!pilIm) throw tools::ValueError("The preview holds no picture.");
  // Swaps the pointer and leaves the old pixels alone, so other holders of the picture still have
  // the full colours.
  pilIm = imaging::share(gray_out_picture(*pilIm));
}

// --- ScrollCanvas ------------------------------------------------------------------------------

void ScrollCanvas::xview_moveto(double x, bool draw) {
  // The qualified base call matters: the overridden xview would send the words through
  // view_command, which calls this method again without end.
  tk::Canvas::xview({"moveto", x});
  if (hook_func_x) hook_func_x(draw);
}
void ScrollCanvas::xview_scroll(int number, const std::string& what, bool draw) {
  tk::Canvas::xview({"scroll", number, what});
  if (hook_func_x) hook_func_x(draw);
}
void ScrollCanvas::yview_moveto(double y, bool draw) {
  tk::Canvas::yview({"moveto", y});
  if (hook_func_y) hook_func_y(draw);
}
void ScrollCanvas::yview_scroll(int number, const std::string& what, bool draw) {
  tk::Canvas::yview({"scroll", number, what});
  if (hook_func_y) hook_func_y(draw);
}

std::string ScrollCanvas::view_command(bool horizontal, const tk::Args& words) {
  const char* axis = horizontal ? "xview" : "yview";
  if (words.empty()) return horizontal ? tk::Canvas::xview() : tk::Canvas::yview();
  const std::string first = words[0].to_string();
  if (first == "moveto" && words.size() >= 2) {
    const double f = words[1].to_obj().to_double();
    horizontal ? xview_moveto(f) : yview_moveto(f);
  } else if (first == "scroll" && words.size() >= 3) {
    const int n = static_cast<int>(words[1].to_obj().to_int());
    horizontal ? xview_scroll(n, words[2].to_string()) : yview_scroll(n, words[2].to_string());
  } else if (appconf::debug()) {
    throw tools::ValueError(std::string(axis) + ": can only understand moveto and scroll, got: " + first);
  }
  return {};
}

std::string ScrollCanvas::xview(const tk::Args& words) { return view_command(true, words); }
std::string ScrollCanvas::yview(const tk::Args& words) { return view_command(false, words); }

std::pair<double, double> ScrollCanvas::xview_fractions() { return fractions_of(callv({"xview"})); }
std::pair<double, double> ScrollCanvas::yview_fractions() { return fractions_of(callv({"yview"})); }

void ScrollCanvas::scan_mark(int x, int y) { callv({"scan", "mark", x, y}); }

void ScrollCanvas::scan_dragto(int x, int y, int gain) {
  // The view moves first and is drawn where it now is: a pointer step of any
  // size (a fast drag, motion compression) leaves no undrawn canvas.
  callv({"scan", "dragto", x, y, gain});
  // Both axes have moved by now; the first hook stays quiet and the second draws, which makes one
  // redraw per drag step. The test of one hook stands for both, as build sets them together.
  if (hook_func_x) {
    hook_func_x(false);
    hook_func_y(true);
  }
}

// --- construction -------------------------------------------------------------------------------

ViewPane::ViewPane(std::shared_ptr<tk::Widget> m, std::shared_ptr<tk::Toplevel> r, PictureSource f)
    : master(std::move(m)), root(std::move(r)), updateFunc(std::move(f)) {}

ViewPane::~ViewPane() = default;

std::shared_ptr<ViewPane> ViewPane::create(std::shared_ptr<tk::Widget> master, std::shared_ptr<tk::Toplevel> root,
                                           PictureSource updatePilImFunc) {
  auto p = std::make_shared<ViewPane>(std::move(master), std::move(root), std::move(updatePilImFunc));
  // Not done in the constructor: weak_from_this gives an empty pointer until a shared_ptr owns the
  // object, and the handlers bound then would do nothing.
  p->build();
  return p;
}

tk::BindFn ViewPane::handler(tk::Result (ViewPane::*fn)(const tk::Event&)) {
  // A strong pointer here would let the pane be kept alive by its own widgets. Once the pane is
  // gone the handler does nothing and lets the event pass.
  std::weak_ptr<ViewPane> weak = weak_from_this();
  return [weak, fn](const tk::Event& e) {
    auto self = weak.lock();
    return self ? ((*self).*fn)(e) : tk::Result::Continue;
  };
}

void ViewPane::bind_canvas(const std::string& sequence, void (ViewPane::*fn)(const tk::Event&)) {
  std::weak_ptr<ViewPane> weak = weak_from_this();
  viewCan->bind(sequence, [weak, fn](const tk::Event& e) {
    if (auto self = weak.lock()) ((*self).*fn)(e);
    return tk::Result::Continue;
  });
}

void ViewPane::bind_canvas(const std::string& sequence, tk::Result (ViewPane::*fn)(const tk::Event&)) {
  viewCan->bind(sequence, handler(fn));
}

void ViewPane::bind_root(const std::string& sequence, tk::Result (ViewPane::*fn)(const tk::Event&)) {
  tk::bind(root->path(), sequence, handler(fn), false, root.get());
}

void ViewPane::build() {
  using tk::pair;
  using widgetkit::Abstand;
  mg_paint_default_color();  // fixes the brush default at the first pane
  path.reset();
  editing = spacePan = shiftEdit = false;
  grayedOut_.reset();
  button1Down.reset();
  button2Down.reset();
  button3Down.reset();
  recalcPending.reset();

  const int padTop = Abstand::rand - 1;
  const int padBottom = zoomBelow ? Abstand::rand : Abstand::rand - 1;

  toggledPreview = tk::make<widgetkit::ToggledFrame>(master, widgetkit::ToggledFrameArgs{.text = "Preview", .doToggle = false});
  widgetkit::gri(toggledPreview, {{"sticky", "nwes"},
                                  {"padx", pair(Abstand::rand, Abstand::innen)},
                                  {"pady", pair(padTop, padBottom)}});
  toggledPreview->grid_rowconfigure(20, {{"weight", 10}});
  toggledPreview->grid_columnconfigure(10, {{"weight", 10}});

  zoomCombo = tk::make<widgetkit::LabelCombo>(
      master, widgetkit::LabelComboArgs{
                  .labelText = "Zoom:", .values = zoom_values(), .comboWidth = 9, .stack = "hor", .state = "normal"});
  zoomCombo->label->configure({{"style", "Ice.Label"}});
  zoomCombo->configure({{"style", "Ice.TFrame"}});
  widgetkit::gri(zoomCombo,
                 {{"column", 10}, {"row", zoomBelow ? 20 : 10}, {"sticky", "ne"}, {"padx", 3}, {"pady", 3}});

  if (!zoomBelow) on_mouse_enter(nullptr);

  zoomCombo->bind("<<ComboboxSelected>>", handler(&ViewPane::on_zoom_select));
  zoomCombo->bind("<Return>", handler(&ViewPane::on_zoom_select));
  zoomCombo->bind("<FocusOut>", handler(&ViewPane::on_zoom_select));
  zoomCombo->bind("<Escape>", handler(&ViewPane::on_zoom_escape));

  std::shared_ptr<tk::Widget> content = toggledPreview->sub_frame;
  widgetkit::set_pFrame(content);
  viewCan = tk::make<ScrollCanvas>(content, tk::Options{{"relief", "solid"},
                                                        {"borderwidth", 0},
                                                        {"highlightthickness", 0},
                                                        {"background", "#eaeaea"}});
  widgetkit::gri(viewCan, {{"sticky", "nwse"}, {"padx", 2}, {"pady", 2}});
  content->grid_rowconfigure(10, {{"weight", 10}});
  content->grid_columnconfigure(10, {{"weight", 10}});

  scrollbarY = tk::make<tk::Scrollbar>(content, tk::Options{{"orient", "vertical"}});
  widgetkit::gri(scrollbarY, {{"column", "plus10"}, {"sticky", "nse"}, {"pady", pair(12, 1)}});
  spacerY = tk::make<widgetkit::Frame>(content, tk::Options{{"height", 5}});
  widgetkit::gri(spacerY, {{"row", 10}, {"column", 20}, {"sticky", "ns"}, {"pady", pair(12, 1)}});
  widgetkit::set_pFrame(content);

  scrollbarX = tk::make<tk::Scrollbar>(content, tk::Options{{"orient", "horizontal"}});
  widgetkit::gri(scrollbarX, {{"row", "plus10"}, {"sticky", "wes"}});
  spacerX = tk::make<widgetkit::Frame>(content, tk::Options{{"height", 5}});
  widgetkit::gri(spacerX, {{"row", 20}, {"column", 10}, {"sticky", "wens"}});
  widgetkit::set_pFrame(content);

  // Scrollbars and canvas: the scrollbars' commands go through our view
  // operations, so a drag on a scrollbar redraws the visible part.
  viewCan->configure({{"xscrollcommand", tk::list({scrollbarX->path(), "set"})},
                      {"yscrollcommand", tk::list({scrollbarY->path(), "set"})}});
  std::weak_ptr<ViewPane> weak = weak_from_this();
  auto view_command = [weak](bool horizontal) {
    return [weak, horizontal](const tk::Words& words) {
      auto self = weak.lock();
      if (!self) return;
      tk::Args a(words.begin(), words.end());
      if (horizontal)
        self->viewCan->xview(a);
      else
        self->viewCan->yview(a);
    };
  };
  scrollbarX->configure({{"command", viewCan->command(view_command(true))}});
  scrollbarY->configure({{"command", viewCan->command(view_command(false))}});
  viewCan->hook_func_x = [weak](bool draw) {
    if (auto self = weak.lock()) self->on_xview(draw);
  };
  viewCan->hook_func_y = [weak](bool draw) {
    if (auto self = weak.lock()) self->on_yview(draw);
  };

  bind_canvas("<Enter>", &ViewPane::on_mouse_enter_event);
  bind_canvas("<Configure>", &ViewPane::on_configure);
  // Tk runs the most specific binding that matches: with button 1 held, B1-Motion replaces Motion,
  // so the drag handlers have to track the pointer themselves.
  bind_canvas("<Motion>", &ViewPane::on_mouse_move_event);
  bind_canvas("<Leave>", &ViewPane::on_mouse_move_event);
  bind_canvas("<Button-1>", &ViewPane::on_button1_press);
  bind_canvas("<Button-2>", &ViewPane::on_button2_press);
  bind_canvas("<Button-3>", &ViewPane::on_button3_press);
  bind_canvas("<B1-Motion>", &ViewPane::on_button1_motion);
  bind_canvas("<B2-Motion>", &ViewPane::on_button2_motion);
  bind_canvas("<B3-Motion>", &ViewPane::on_button3_motion);
  bind_canvas("<ButtonRelease-1>", &ViewPane::on_button1_release);
  bind_canvas("<ButtonRelease-2>", &ViewPane::on_button2_release);
  bind_canvas("<ButtonRelease-3>", &ViewPane::on_button3_release);
  // These sequences are more specific than the plain button ones and therefore run instead of
  // them, so a brush stroke does not also force modules.
  if (appconf::mode() == "expert") {
    bind_canvas("<Alt-Button-1>", &ViewPane::mg_paint_col1);
    bind_canvas("<Alt-B1-Motion>", &ViewPane::mg_paint_col1);
    bind_canvas("<Shift-Alt-Button-1>", &ViewPane::mg_paint_col3);
    bind_canvas("<Shift-Alt-B1-Motion>", &ViewPane::mg_paint_col3);
    bind_canvas("<Alt-Button-3>", &ViewPane::mg_paint_colx);
    bind_canvas("<Alt-B3-Motion>", &ViewPane::mg_paint_colx);
  }

  canXoff = 0;
  canYoff = 0;
  viewZoomed = false;
  scrollSize = {100, 100};
  // Runs before viewBox is set, so display_gui_redraw returns at its first test. Setting viewBox
  // afterwards is what switches the layout on.
  set_zoom(appconf::defaults().attr("defaultZoom").as_real());
  viewBox = Box{0, 0, 100, 100};
  draw_view();
  panStart.reset();
  // The host's re-fit of the root window (in set_zoom) may have run the
  // canvas's first <Configure> while the layout was still a no-op: lay out once.
  display_gui_redraw(true);
}

// --- picture hand-over ----------------------------------------------------------------------------

void ViewPane::set_image(std::optional<PicturePtr> pilImage, std::optional<bool> grayedOut, bool /*quick*/) {
  if (!pilImage) {
    set_image_current(grayedOut);
    return;
  }
  if (grayedOut) grayedOut_ = *grayedOut;
  // A new holder for each picture, so that its size is taken afresh. An absent grayedOut has left
  // the flag as it was.
  canvasImage = std::make_shared<CanvasPicture>(*pilImage);
  display_gui_redraw(true);
}

int ViewPane::set_image_current(std::optional<bool> grayedOut) {
  if (!canvasImage || !canvasImage->pilIm) return 0;
  // Hands over a real picture, so set_image does not come back here.
  set_image(canvasImage->pilIm, grayedOut);
  return 1;
}

tk::Result ViewPane::on_zoom_escape(const tk::Event&) {
  try {
    // The text is restored before the focus moves: leaving the field triggers on_zoom_select,
    // which would otherwise apply the half-typed value.
    set_zoom(zoomFactor);
    root->focus_set();
  } catch (...) {
  }
  return tk::Result::Break;
}

// --- view hooks ------------------------------------------------------------------------------------

void ViewPane::on_xview(bool draw) {
  if (draw) update_view();
}
void ViewPane::on_yview(bool draw) {
  if (draw) update_view();
}

void ViewPane::sniffer(const tk::Words& args) {
  // Prints the words as a Python tuple would read: two give ('a', 'b'), a single one gives ('a',)
  // with its comma.
  std::string line = "sniffer (";
  for (size_t i = 0; i < args.size(); ++i) line += (i ? ", '" : "'") + args[i] + "'";
  line += args.size() == 1 ? ",)" : ")";
  std::printf("%s\n", line.c_str());
}

// --- layout, drawing, zoom ------------------------------------------------------------------------------

void ViewPane::display_gui_redraw(bool redraw) {
  if (!viewBox) return;
  const bool hasPicture = canvasImage && canvasImage->size;
  canW = viewCan->winfo_width();
  canH = viewCan->winfo_height();
  Layout l = layout(hasPicture ? canvasImage->size->first : -1, hasPicture ? canvasImage->size->second : -1,
                    zoomFactor, canW, canH, scrollSize.first, scrollSize.second);
  scrollSize = {l.scrollW, l.scrollH};
  viewCan->configure({{"scrollregion", tk::list({0, 0, scrollSize.first, scrollSize.second})}});
  // The offsets must be stored before update_view, because draw_view places the picture with them.
  canXoff = l.canXoff;
  canYoff = l.canYoff;
  update_scrollbars();
  if (redraw) {
    update_view();
    on_mouse_move(nullptr, redraw);
  }
}

namespace {
// Raises a needed scrollbar above its spacer, or lowers it behind the spacer,
// which takes the scrollbar's thickness so that the canvas keeps its size.
// Returns the scrollable flag.
int show_scrollbar(bool needed, tk::Scrollbar& bar, widgetkit::Frame& spacer, bool horizontal) {
  if (needed) {
    tk::callv({"raise", bar.path()});
    return 1;
  }
  tk::callv({"lower", bar.path()});
  // Before the scrollbar is first mapped its size reads 1: take what it asks for.
  int t = horizontal ? bar.winfo_height() : bar.winfo_width();
  if (t <= 1) t = horizontal ? bar.winfo_reqheight() : bar.winfo_reqwidth();
  // Configured only when the size differs, since a change of the spacer makes Tk work out the grid
  // again.
  if (t != (horizontal ? spacer.winfo_height() : spacer.winfo_width()))
    spacer.configure({{horizontal ? "height" : "width", t}});
  return 0;
}
}  // namespace

void ViewPane::update_scrollbars() {
  scrollableX = show_scrollbar(canW < scrollSize.first, *scrollbarX, *spacerX, true);
  scrollableY = show_scrollbar(canH < scrollSize.second, *scrollbarY, *spacerY, false);
}

void ViewPane::update_view() {
  auto [fx0, fx1] = viewCan->xview_fractions();
  auto [fy0, fy1] = viewCan->yview_fractions();
  const double w = scrollSize.first, h = scrollSize.second;
  // The fractions refer to the scroll region: 0.25 to 0.75 of 800 zoomed pixels is a box from 200
  // to 600.
  viewBox = Box{fx0 * w, fy0 * h, fx1 * w, fy1 * h};
  draw_view(viewBox);
  // After a zoom another module may lie under a resting pointer, so the cursor is worked out again
  // once.
  if (viewZoomed) {
    on_mouse_move();
    viewZoomed = false;
  }
}

void ViewPane::draw_view(std::optional<Box> box) {
  if (box) viewBox = box;
  if (!viewBox || !canvasImage || !canvasImage->pilIm) return;
  // The new photo is made before the old item goes, so an exception here leaves the shown picture
  // in place.
  auto [photo, imBox] = canvasImage->get_tk_im(*viewBox, zoomFactor);
  tkImBox = imBox;
  const int x = imBox.x0 + canXoff.value_or(0), y = imBox.y0 + canYoff.value_or(0);
  if (canIm) {
    viewCan->delete_(*canIm);
    canIm.reset();
  }
  if (photo) {
    // A new item lands on top of the others and covers the module cursor until draw_module_cursor
    // raises it.
    canIm = viewCan->create("image", {static_cast<double>(x), static_cast<double>(y)},
                            {{"image", photo->name()}, {"anchor", "nw"}});
    ++drawCount;
  }
  tkIm = std::move(photo);  // the previous photo goes only after its item
}

void ViewPane::set_zoom(double z, bool redraw) {
  z = clamp_zoom(z);
  zoomFactor = z;
  zoomCombo->set(zoom_text(z));
  // Lays out only. The picture is drawn by the callers that need it: on_zoom_select through
  // display_gui_redraw, _zoom through update_view. The redraw argument covers just the module
  // under the pointer.
  display_gui_redraw(false);
  if (auto* g = widgetkit::find_guiMain()) g->resize_root();
  if (redraw) on_mouse_move(nullptr, redraw);
}

tk::Result ViewPane::on_zoom_select(const tk::Event&) {
  // Unreadable text falls back to the zoom in use, and set_zoom then writes that back into the
  // field.
  double z = parse_zoom_text(zoomCombo->get()).value_or(zoomFactor);
  set_zoom(z);
  display_gui_redraw(true);
  return tk::Result::Break;
}

// --- export ---------------------------------------------------------------------------------------------

PicturePtr ViewPane::rgb_if_opaque(const PicturePtr& pilImage) const {
  if (!canvasImage || !canvasImage->pilIm) return nullptr;
  return viewpane::rgb_if_opaque(*canvasImage->pilIm, pilImage);
}

std::optional<std::string> ViewPane::start_folder() const {
  // The folder of this pane's last export comes first, then the path text in appconf; with
  // neither, the dialog gets an empty start folder.
  if (path && !path->empty()) return path;
  const tools::Value& p = appconf::prj().attr("path");
  if (p.is(tools::Kind::Text)) return p.as_text();
  return std::nullopt;
}

void ViewPane::export_rgb() {
  // Refused before the dialog opens. export_rgb_to tests again, since it can be called with a name
  // directly.
  if (grayedOut()) throw ExceptionGrayedOut();
  std::string name = save_dialog({.parent = root.get(),
                                  .title = "Export code in RGB color",
                                  .initialdir = start_folder().value_or(""),
                                  .initialfile = "",
                                  .filetypes = {{"PNG (RGB color)", {".png"}}},
                                  .defaultextension = ".png"});
  if (name.empty()) return;
  export_rgb_to(name);
}

void ViewPane::export_cmyk() {
  if (grayedOut()) throw ExceptionGrayedOut();
  std::string name = save_dialog({.parent = root.get(),
                                  .title = "Export code in CMYK color (direct color conversion with UCR)",
                                  .initialdir = start_folder().value_or(""),
                                  .initialfile = "",
                                  .filetypes = {{"TIFF (CMYK color)", {".tif"}}},
                                  .defaultextension = ".tif"});
  if (name.empty()) return;
  export_cmyk_to(name);
}

void ViewPane::export_rgb_to(const std::string& filename) {
  if (grayedOut()) throw ExceptionGrayedOut();
  if (!canvasImage || !canvasImage->pilIm) throw tools::ValueError("There is no picture to export.");
  PicturePtr pic = canvasImage->pilIm;
  // Null means a pixel that is not opaque or a picture that is not RGBA; it is then written as it
  // is.
  PicturePtr rgb = rgb_if_opaque(pic);
  // Written beside the target and renamed into place: a failed export keeps
  // the file that was there.
  imaging::export_png(filename, rgb ? *rgb : *pic, appconf::qr().attr("dpi").as_real());
  // Reached only when the write did not throw, so a failed export leaves the remembered folder
  // alone.
  const std::string folder = folder_of(filename);
  path = folder;
  appconf::prj().set_attr("path", folder);
}

void ViewPane::export_cmyk_to(const std::string& filename) {
  if (grayedOut()) throw ExceptionGrayedOut();
  if (!canvasImage || !canvasImage->pilIm) throw tools::ValueError("There is no picture to export.");
  // File names are UTF-8 bytes already: nothing to encode for the writer.
  rasterfile::save_cmyk_tiff(*canvasImage->pilIm, filename, rasterfile::Resolution(appconf::qr().attr("dpi").as_real()));
  const std::string folder = folder_of(filename);
  path = folder;
  appconf::prj().set_attr("path", folder);
}

// --- stale picture and hand-over ----------------------------------------------------------------------

void ViewPane::gray_out() {
  // A second pass would lighten further, black to 128 and then to 192, so a pane already grey is
  // left alone.
  if (grayedOut() || !canvasImage || !canvasImage->pilIm) return;
  grayedOut_ = true;
  canvasImage->gray_out();
  // Size and zoom have not changed, so drawing the held view box again is enough.
  draw_view();
}

void ViewPane::refresh_image(bool /*forceMake*/) {
  if (!updateFunc) return;
  try {
    // When updateFunc throws one of the three types below, set_image is not reached: the old
    // picture and its grey state stay. Other exceptions go on to the caller.
    set_image(updateFunc(), false);
  } catch (const codedoc::ExceptionCodeLengthOverflow&) {
  } catch (const codedoc::ExceptionWrongDataType&) {
  } catch (const codedoc::OverlayTooLargeError&) {
  }
  // During a drag the start of the worker is put off until finish_edit, so a stroke across ten
  // modules starts it once, not ten times.
  if (editing) {
    recalcPending = true;
  } else if (auto worker = widgetkit::find(widgetkit::roles::backgroundThread)) {
    worker->start_worker2();
  }
}

// Only stores the pointer and touches no widget; showing it is left to manage_after_background.
void ViewPane::manage_from_background(PicturePtr newPilIm) { bgPilIm = std::move(newPilIm); }

void ViewPane::manage_after_background() {
  if (!bgPilIm || !*bgPilIm) {
    bgPilIm.reset();
    throw tools::AttributeError("No picture was handed over to the preview (manage_from_background first).");
  }
  // Emptied before showing, so one hand-over is shown once and a second call without a new one
  // throws.
  PicturePtr pic = std::move(*bgPilIm);
  bgPilIm.reset();
  set_image(pic, false);
}

// --- zoom input ----------------------------------------------------------------------------------------

void ViewPane::_zoom(double z, std::optional<int> x, std::optional<int> y) {
  const int cw = viewCan->winfo_width(), ch = viewCan->winfo_height();
  Pos pic;
  // Taken before set_zoom, which changes the zoom and the offsets this conversion uses.
  if (x && y) pic = window_to_image(*x, *y);
  set_zoom(zoomFactor * z, false);
  if (!canvasImage || !canvasImage->size) return;  // no picture: the view stays
  ZoomAnchor a;
  a.picW = canvasImage->size->first;
  a.picH = canvasImage->size->second;
  a.picPoint = pic;
  if (x && y) a.winPoint = std::make_pair(*x, *y);
  a.cw = cw;
  a.ch = ch;
  // The clamped value, which may differ from the requested product. The canvas size is read again
  // because resize_root may have changed the window.
  a.zoom = zoomFactor;
  a.cw2 = viewCan->winfo_width();
  a.ch2 = viewCan->winfo_height();
  a.scrollW = scrollSize.first;
  a.scrollH = scrollSize.second;
  auto [fx, fy] = zoom_fractions(a);
  viewZoomed = true;
  // Neither move draws; with both axes in place update_view draws once.
  viewCan->xview_moveto(fx, false);
  viewCan->yview_moveto(fy, false);
  update_view();
  on_mouse_move();
}

tk::Result ViewPane::on_zoom_event(const tk::Event& e) {
  // No zooming while a button is held: a pan or stroke in progress relies on the current scale.
  if (is_mouse_pressed()) return tk::Result::Break;
  // The event is bound to the root window, so its own coordinates may belong to another widget.
  // Screen coordinates minus the canvas corner give canvas ones, and a point outside makes
  // zoom_fractions use the centre.
  const int x = e.x_root - viewCan->winfo_rootx();
  const int y = e.y_root - viewCan->winfo_rooty();
  ZoomSteps s = zoom_steps(e.num, e.delta, e.char_, e.keysym);
  if (s.in) zoom_in(x, y);
  if (s.out) zoom_out(x, y);
  return tk::Result::Break;
}

tk::Result ViewPane::on_zoom_key(const tk::Event& e) {
  // A plus or minus typed into an input field is text, not a zoom step.
  if (widgetkit::widget_has_key_input(e.widget)) return tk::Result::Break;
  on_zoom_event(e);
  return tk::Result::Continue;
}

tk::Result ViewPane::on_mouse_enter(const tk::Event*) {
  // The root has one set of zoom bindings, so the pane that ran this last receives the input.
  // Calling it again also ends the block that pan_start put on the wheel.
  for (const char* s : kWheelSequences) bind_root(s, &ViewPane::on_zoom_event);
  widgetkit::state().mouse_wheel.set(handler(&ViewPane::on_zoom_event));
  for (const char* s : kZoomKeys) bind_root(s, &ViewPane::on_zoom_key);
  return tk::Result::Break;
}

tk::Result ViewPane::on_mouse_enter_event(const tk::Event& e) { return on_mouse_enter(&e); }

tk::Result ViewPane::noop(const tk::Event&) { return tk::Result::Break; }

bool ViewPane::is_mouse_pressed() const {
  auto* g = widgetkit::find_guiMain();
  return g && g->mouse_pressed();
}

// --- mouse buttons and panning ------------------------------------------------------------------------

namespace {
bool space_held() {
  auto* g = widgetkit::find_guiMain();
  return g && g->spaceKey();
}
bool shift_held() {
  auto* g = widgetkit::find_guiMain();
  return g && g->shiftKey();
}
}  // namespace

void ViewPane::on_button1_press(const tk::Event& e) {
  // A further button during a drag is ignored; button1Down is not set here, so the motion handler
  // skips its moves too.
  if (is_mouse_pressed()) return;
  button1Down = true;
  viewCan->focus_force();
  // The mode is chosen at the press and kept in flags, so letting go of space or shift halfway
  // does not turn a pan into painting.
  if (space_held()) {
    spacePan = true;
    pan_start(e);
  } else if (shift_held()) {
    shiftEdit = true;
    editing = true;
    paint_forced_inverted(e);
  } else {
    editing = true;
    paint_forced(e);
  }
}

void ViewPane::on_button1_motion(const tk::Event& e) {
  if (button1Down != true) return;
  if (spacePan)
    pan_move(e.x, e.y);
  else if (shiftEdit)
    paint_forced_inverted(e);
  else
    paint_forced(e);
}

void ViewPane::on_button1_release(const tk::Event& e) {
  button1Down = false;
  shiftEdit = false;
  editing = false;
  if (spacePan) {
    spacePan = false;
    pan_end(e);
  } else {
    finish_edit(&e);
  }
}

void ViewPane::on_button2_press(const tk::Event& e) {
  if (is_mouse_pressed()) return;
  viewCan->focus_force();
  button2Down = true;
  pan_start(e);
}

void ViewPane::on_button2_motion(const tk::Event& e) {
  if (button2Down != true) return;
  pan_move(e.x, e.y);
}

void ViewPane::on_button2_release(const tk::Event& e) {
  button2Down = false;
  pan_end(e);
}

void ViewPane::on_button3_press(const tk::Event& e) {
  if (is_mouse_pressed()) return;
  if (space_held()) return;
  viewCan->focus_force();
  button3Down = true;
  editing = true;
  erase_forced(e);
}

void ViewPane::on_button3_motion(const tk::Event& e) {
  if (button3Down != true) return;
  erase_forced(e);
}

void ViewPane::on_button3_release(const tk::Event& e) {
  button3Down = false;
  editing = false;
  finish_edit(&e);
}

void ViewPane::pan_start(const tk::Event& e) {
  // The wheel is bound to a handler that swallows it, so that no zoom shifts the view in mid-pan.
  // pan_end binds it again.
  for (const char* s : kWheelSequences) bind_root(s, &ViewPane::noop);
  widgetkit::state().mouse_wheel.reset();
  viewCan->scan_mark(e.x, e.y);
  panStart = std::make_pair(e.x, e.y);
}

void ViewPane::pan_move(int x, int y) {
  viewZoomed = false;
  if (!panStart) return;
  const bool sx = scrollableX.value_or(0) != 0, sy = scrollableY.value_or(0) != 0;
  // An axis that does not scroll is pinned to its starting coordinate, so scan_dragto sees no
  // movement there. The gain of 1 lets the picture follow the pointer pixel for pixel.
  if (!sx) x = panStart->first;
  if (!sy) y = panStart->second;
  if (sx || sy) viewCan->scan_dragto(x, y, 1);
}

void ViewPane::pan_end(const tk::Event& e) {
  on_mouse_enter(&e);
  on_mouse_move(&e);
}

// --- module editing ------------------------------------------------------------------------------------

namespace {
bool from_combobox(const tk::Event& e) {
  return std::dynamic_pointer_cast<widgetkit::Combobox>(e.widget_object()) != nullptr;
}
}  // namespace

void ViewPane::finish_edit(const tk::Event*) {
  // True only when refresh_image ran during the edit; a press that led to no refresh starts no
  // worker.
  if (recalcPending == true) {
    if (auto worker = widgetkit::find(widgetkit::roles::backgroundThread)) worker->start_worker2();
    recalcPending = false;
  }
}

void ViewPane::paint_forced(const tk::Event& e, bool invert) {
  if (from_combobox(e)) return;
  if (!is_editable()) return;
  // Must come before typeFq is read, so that the choice in the style pane is the one that counts.
  if (auto style = widgetkit::find(widgetkit::roles::stylePane)) style->update_appconf();
  const tools::Value& v = appconf::qri().attr("typeFq");
  // Any other text, or a value that is not text, matches neither pair below and paints nothing.
  std::string t = v.is(tools::Kind::Text) ? v.as_text() : std::string();
  if (invert) {
    if (t == "white" || t == "light")
      t = "dark";
    else if (t == "black" || t == "dark")
      t = "light";
  }
  if (t == "white" || t == "light")
    force_light(e);
  else if (t == "black" || t == "dark")
    force_dark(e);
}

void ViewPane::force_light(const tk::Event& e) {
  // Set in one mask and cleared in the other, so a module is not forced both ways. The module is
  // the one tracked before this call; on_mouse_move takes up the position of e at the end, for the
  // next one.
  set_forced_at_cursor("forceQWhite", 1);
  set_forced_at_cursor("forceQBlack", 0);
  refresh_image(false);
  on_mouse_move(&e);
}

void ViewPane::force_dark(const tk::Event& e) {
  set_forced_at_cursor("forceQBlack", 1);
  set_forced_at_cursor("forceQWhite", 0);
  refresh_image(false);
  on_mouse_move(&e);
}

void ViewPane::set_forced_at_cursor(const std::string& maskName, int high) {
  codedoc::CodeDocument& doc = codedoc::q();
  auto mask = maskName == "forceQWhite" ? doc.pinWhite() : doc.pinBlack();
  mask->prep();
  // The outer optional is empty until the first pointer event, the inner one when the position
  // could not be converted.
  if (!cursorQrXy || !*cursorQrXy) return;
  // Outside the symbol (the quiet zone under the pointer) the mask changes nothing.
  mask->set_module((*cursorQrXy)->first, (*cursorQrXy)->second, high != 0);
}

void ViewPane::erase_forced(const tk::Event& e) {
  if (from_combobox(e)) return;
  if (!is_editable()) {
    // Where nothing can be edited, the event goes to the content pane instead.
    if (auto content = widgetkit::find(widgetkit::roles::contentPane)) content->generate_event(nullptr);
    return;
  }
  set_forced_at_cursor("forceQWhite", 0);
  set_forced_at_cursor("forceQBlack", 0);
  refresh_image(false);
  on_mouse_move(&e);
}

// --- pointer tracking ------------------------------------------------------------------------------------

Pos ViewPane::window_to_image(int x, int y) const {
  if (!canYoff) return std::nullopt;
  // canvasx adds the scroll position: in a view that starts at 150, window x 50 is canvas 200.
  const int cx = static_cast<int>(std::trunc(viewCan->canvasx(x)));
  const int cy = static_cast<int>(std::trunc(viewCan->canvasy(y)));
  return viewpane::window_to_image(cx, cy, canXoff.value_or(0), *canYoff, zoomFactor);
}

Pos ViewPane::image_to_module(const Pos& p) const {
  return viewpane::image_to_module(p, border_modules(), module_pixels());
}

void ViewPane::on_mouse_move(const tk::Event* event, bool update_idletasks) {
  // Null replays the last event: after a scroll, zoom or new picture the pointer stands still
  // while the module under it changes.
  if (!event) {
    if (!_last_on_mouse_move_event) return;
    event = &*_last_on_mouse_move_event;
  }
  // Copied first, because event may point into the very optional that the next line assigns to.
  tk::Event e = *event;
  _last_on_mouse_move_event = e;
  cursorQrXy = window_to_module(e.x, e.y);
  // At zoom 1 this is the module's corner in picture pixels, which mg_paint uses as array
  // position.
  cursorMgXy = module_to_image(*cursorQrXy, 1.0);
  draw_module_cursor(*cursorQrXy);
  if (update_idletasks) tk::update_idletasks();
}

tk::Result ViewPane::on_mouse_move_event(const tk::Event& e) {
  on_mouse_move(&e);
  return tk::Result::Continue;
}

bool ViewPane::is_editable() const {
  auto* g = widgetkit::find_guiMain();
  if (!g || g->spaceKey()) return false;
  // The grey state is asked of the pane registered as viewPane, which need not be this one, so
  // another pane follows it.
  auto preview = widgetkit::find(widgetkit::roles::viewPane);
  if (!preview || preview->grayedOut()) return false;
  if (!canvasImage || !canvasImage->size) return false;
  // A picture whose width does not match the current document would map the pointer to wrong
  // modules.
  return canvasImage->size->first == codedoc::q().get_size_pixels().second;
}

Pos ViewPane::module_to_image(const Pos& m, std::optional<double> zoom) const {
  return viewpane::module_to_image(m, border_modules(), module_pixels(), zoom.value_or(zoomFactor));
}

std::pair<int, int> ViewPane::image_to_canvas(std::pair<int, int> p, std::optional<double> zoom) const {
  return viewpane::image_to_canvas(p, zoom.value_or(zoomFactor), canXoff.value_or(0), canYoff.value_or(0));
}

std::pair<int, int> ViewPane::module_to_canvas(std::pair<int, int> m) const {
  // module_to_image has already applied the zoom; 1.0 keeps it from being applied twice.
  return image_to_canvas(*module_to_image(m), 1.0);
}

void ViewPane::on_configure(const tk::Event&) { display_gui_redraw(true); }

void ViewPane::draw_module_cursor(const Pos& m) {
  // Made once and then only hidden, shown, raised or moved. It is created before the tests, since
  // hiding needs an item too.
  if (!idCursorMod)
    idCursorMod = viewCan->create("rectangle", {0, 0, 0, 0},
                                  {{"outline", appconf::colors().attr("cursorOutline").as_text()}});
  const int n = codedoc::q().get_edge_length_modules().first;
  if (!on_symbol(m, n) || !is_editable()) {
    viewCan->itemconfigure(*idCursorMod, {{"state", "hidden"}});
    return;
  }
  viewCan->itemconfigure(*idCursorMod, {{"state", "normal"}});
  viewCan->callv({"raise", *idCursorMod});
  Box r = cursor_rect(module_to_canvas(*m), module_pixels(), zoomFactor);
  viewCan->coords(*idCursorMod, {r.x0, r.y0, r.x1, r.y1});
}

// --- middle-ground painting ---------------------------------------------------------------------------------

void ViewPane::mg_paint(std::optional<double> color) {
  const double c = color.value_or(mg_paint_default_color());
  if (!cursorMgXy) return;
  tools::Value a = appconf::qri().attr("npImMg");
  if (a.is_none()) return;
  const int s = module_pixels();
  // The brush is one module square; its shape is stored and then read back as the size to paint.
  appconf::qri().set_attr("paintCursorShape", tools::Tuple{s, s});
  const tools::Tuple& shape = appconf::qri().attr("paintCursorShape").as_tuple();
  imaging::Array copy = *a.as_array();  // arrays handed out stay unchanged
  // The attribute is replaced only when an element was written; a brush outside the array leaves
  // the old one.
  if (mg_paint_array(copy, *cursorMgXy, static_cast<int>(shape[0].as_int()), static_cast<int>(shape[1].as_int()), c))
    appconf::qri().set_attr("npImMg", std::make_shared<const imaging::Array>(std::move(copy)));
}

tk::Result ViewPane::mg_paint_col1(const tk::Event& e) {
  // Paints at the module tracked so far, then moves the tracking on; plain Motion does not run
  // while the button is held.
  mg_paint();
  on_mouse_move(&e);
  return tk::Result::Continue;
}

tk::Result ViewPane::mg_paint_col3(const tk::Event& e) {
  // Read at each event, in contrast to the fixed default that mg_paint_col1 uses.
  mg_paint(appconf::qri().attr("paintCol3").as_real());
  on_mouse_move(&e);
  return tk::Result::Continue;
}

tk::Result ViewPane::mg_paint_colx(const tk::Event& e) {
  mg_paint(appconf::qri().attr("paintColX").as_real());
  on_mouse_move(&e);
  return tk::Result::Continue;
}

}  // namespace viewpane
