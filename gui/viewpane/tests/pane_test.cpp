// The preview pane in a real window (under Xvfb) with the real design
// document: construction, display, zoom, pan, module cursor, mouse editing,
// stale pictures, hand-over and export. Pictures are checked with zbar.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "imaging/convert.h"
#include "imaging/png_io.h"
#include "pane_fixture.h"
#include "testkit/command.h"
#include "testkit/errors.h"
#include "testkit/tempdir.h"
#include "testkit/zbar.h"
#include "tools/files.h"

namespace vptest {

namespace {

using viewpane::Box;

bool dark_at(const imaging::Picture& p, int x, int y) { return p.px(x, y)[0] < 128; }

// The first module (col, row) of the symbol whose centre pixel has the colour asked for.
std::pair<int, int> find_module(const imaging::Picture& p, bool dark, int n, int startCol = 9) {
  for (int row = 9; row < n - 9; ++row)
    for (int col = startCol; col < n - 9; ++col)
      if (dark_at(p, (col + 2) * 12 + 6, (row + 2) * 12 + 6) == dark) return {col, row};
  return {-1, -1};
}

TEST_F(PaneTest, ConstructionStartsAtTheDefaultZoomWithAnEmptyCanvas) {
  build();
  EXPECT_EQ(pane->zoomCombo->get(), "50.00%");
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 0.5);
  EXPECT_EQ(pane->viewBox, (Box{0, 0, 100, 100}));
  EXPECT_EQ(pane->scrollSize, std::make_pair(100, 100));
  EXPECT_TRUE(pane->viewCan->call("find", "all").empty());
  EXPECT_FALSE(tk::binding(".", "<Button-4>").empty());  // the wheel zooms from the start
  EXPECT_FALSE(tk::binding(".", "+").empty());
  EXPECT_TRUE(wk::state().mouse_wheel.has());
  EXPECT_EQ(wk::pFrame(), pane->toggledPreview->sub_frame);  // the next widget goes into the section
  EXPECT_TRUE(tk::binding(pane->viewCan->path(), "<Alt-Button-1>").empty());
  // A "current" before any picture: 0, and the stale flag stays as it was.
  EXPECT_EQ(pane->set_image_current(false), 0);
  EXPECT_FALSE(pane->grayedOut_.has_value());
}

TEST_F(PaneTest, StartZoomIsClampedAndExpertModeBindsTheBrush) {
  appconf::defaults().set_attr("defaultZoom", 20.0);
  appconf::mode() = "expert";
  build();
  EXPECT_EQ(pane->zoomCombo->get(), "1600.00%");
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 16);
  for (const char* seq : {"<Alt-Button-1>", "<Alt-B1-Motion>", "<Shift-Alt-Button-1>", "<Shift-Alt-B1-Motion>",
                          "<Alt-Button-3>", "<Alt-B3-Motion>"})
    EXPECT_FALSE(tk::binding(pane->viewCan->path(), seq).empty()) << seq;
  appconf::defaults().set_attr("defaultZoom", 0.5);
}

TEST_F(PaneTest, ZoomBelowPutsTheSelectorInRow20AndWaitsForThePointer) {
  viewpane::ViewPane::zoomBelow = true;
  // The pointer that an earlier test left over the window's corner would
  // send a real <Enter> as the window maps.
  testkit::shell("xdotool mousemove 1200 1000");
  build();
  EXPECT_EQ(pane->zoomCombo->grid_info().at("row"), "20");
  EXPECT_EQ(pane->toggledPreview->grid_info().at("pady"), "1 2");
  EXPECT_TRUE(tk::binding(".", "<Button-4>").empty());
  event("<Enter>", 10, 10);
  EXPECT_FALSE(tk::binding(".", "<Button-4>").empty());
}

TEST_F(PaneTest, TheShownPictureDecodesAndAbove100PercentOnlyTheWindowIsDrawn) {
  build();
  show(1.0);
  ASSERT_TRUE(pane->tkIm);
  imaging::Picture shown = pane->tkIm->to_picture();
  EXPECT_EQ(shown.width, view_picture()->width);
  EXPECT_EQ(decode(shown), std::vector<std::string>{kText});
  // Version 40 at 1600 %: the photo is about the canvas, not 34752 pixels wide.
  design(40, 1);
  pane->set_image(view_picture(), false);
  pane->set_zoom(16);
  pane->display_gui();
  tk::update();
  ASSERT_TRUE(pane->tkIm);
  EXPECT_LE(pane->tkIm->width(), pane->canW + 2 * viewpane::viewMargin + 4 * 16);
  EXPECT_LE(pane->tkIm->height(), pane->canH + 2 * viewpane::viewMargin + 4 * 16);
  EXPECT_EQ(pane->scrollSize.first, view_picture()->width * 16);
  // The item sits where the cut lies in the zoomed picture.
  auto c = pane->viewCan->coords(*pane->canIm);
  EXPECT_EQ(c[0], pane->tkImBox.x0 + *pane->canXoff);
}

TEST_F(PaneTest, SmallPicturesAreCentredAndScrollbarsShowOnlyWhereNeeded) {
  build();
  show(0.25);
  EXPECT_EQ(pane->scrollableX, 0);
  EXPECT_EQ(pane->scrollableY, 0);
  EXPECT_EQ(*pane->canXoff, (pane->canW - pane->scrollSize.first) / 2);
  show(4.0);
  EXPECT_EQ(pane->scrollableX, 1);
  EXPECT_EQ(pane->scrollableY, 1);
  EXPECT_EQ(*pane->canXoff, 0);
}

TEST_F(PaneTest, WheelAndKeysZoomAboutThePointer) {
  build();
  show(1.0);
  const int x = 150, y = 120;
  viewpane::Pos before = pane->window_to_image(x, y);
  event("<Button-4>", x, y);  // the root's binding: the event went to the toplevel's tag
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 2.0);
  EXPECT_EQ(pane->zoomCombo->get(), "200.00%");
  viewpane::Pos after = pane->window_to_image(x, y);
  EXPECT_NEAR(after->first, before->first, 1);
  EXPECT_NEAR(after->second, before->second, 1);
  event("<Button-5>", x, y);
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 1.0);
  // The keys, with the canvas focused.
  key(*pane->viewCan, "<KeyPress-plus>");
  tk::update();
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 2.0);
  key(*pane->viewCan, "<KeyPress-minus>");
  tk::update();
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 1.0);
  // A "+" typed into an entry is text, not a zoom.
  auto entry = tk::make<wk::Entry>(frame);
  entry->grid({{"row", 99}, {"column", 0}});
  tk::update();
  key(*entry, "<KeyPress-plus>");
  tk::update();
  EXPECT_EQ(entry->get(), "+");
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 1.0);
  // While a mouse button is held, nothing zooms.
  host.pressed = true;
  event("<Button-4>", x, y);
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 1.0);
}

TEST_F(PaneTest, ZoomLimitsAndTypedZooms) {
  build();
  show(16.0);
  event("<Button-4>", 100, 100);
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 16);
  pane->zoomCombo->set("3000");
  pane->on_zoom_select({});
  EXPECT_EQ(pane->zoomCombo->get(), "1600.00%");
  pane->zoomCombo->set("5");
  pane->on_zoom_select({});
  EXPECT_EQ(pane->zoomCombo->get(), "6.25%");
  event("<Button-5>", 100, 100);
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 0.0625);
  pane->zoomCombo->set("letters");
  pane->on_zoom_select({});
  EXPECT_EQ(pane->zoomCombo->get(), "6.25%");
  // Escape discards what was typed and gives the focus to the root window.
  pane->zoomCombo->set("37");
  key(*pane->zoomCombo->combo, "<Escape>");
  tk::update();
  EXPECT_EQ(pane->zoomCombo->get(), "6.25%");
  EXPECT_EQ(tk::focus_get(), ".");
}

TEST_F(PaneTest, SpaceDragPansAndTheWheelIsMutedMeanwhile) {
  build();
  show(4.0);
  auto [fx0, fx1] = pane->viewCan->xview_fractions();
  const long long draws = pane->drawCount;
  host.space = true;
  event("<Button-1>", 200, 200);
  EXPECT_EQ(pane->spacePan, true);
  EXPECT_FALSE(wk::state().mouse_wheel.has());
  EXPECT_NE(tk::binding(".", "<Button-4>").find("_cb"), std::string::npos);
  const double zoom = pane->zoomFactor;
  event("<Button-4>", 200, 200);  // the wheel is bound to noop during the pan
  EXPECT_DOUBLE_EQ(pane->zoomFactor, zoom);
  event("<Motion>", 150, 170, 256);  // B1-Motion
  event("<Motion>", 100, 140, 256);
  auto [gx0, gx1] = pane->viewCan->xview_fractions();
  EXPECT_GT(gx0, fx0);
  EXPECT_GT(pane->drawCount, draws);  // each step redrew
  event("<ButtonRelease-1>", 100, 140, 256);
  host.space = false;
  EXPECT_FALSE(pane->spacePan);
  EXPECT_TRUE(wk::state().mouse_wheel.has());  // the zoom input is back
  EXPECT_EQ(worker->worker2, 0);
  event("<Button-4>", 100, 100);
  EXPECT_DOUBLE_EQ(pane->zoomFactor, 8);
  (void)fx1;
  (void)gx1;
}

TEST_F(PaneTest, ScrollCanvasRedrawsOnceForEveryViewMove) {
  build();
  show(4.0);
  auto& c = *pane->viewCan;
  long long n = pane->drawCount;
  c.xview();
  EXPECT_EQ(pane->drawCount, n);  // reading the view draws nothing
  c.xview({"moveto", "0.25"});    // a scrollbar drag
  EXPECT_EQ(pane->drawCount, n + 1);
  EXPECT_NEAR(c.xview_fractions().first, 0.25, 0.01);
  c.yview({"scroll", "1", "units"});  // a click on an arrow
  EXPECT_EQ(pane->drawCount, n + 2);
  c.xview_moveto(0.5, false);
  EXPECT_EQ(pane->drawCount, n + 2);
  pane->update_view();
  EXPECT_EQ(pane->drawCount, n + 3);
  EXPECT_NEAR(pane->viewBox->x0, 0.5 * pane->scrollSize.first, 1);
  c.scan_mark(100, 100);
  c.scan_dragto(90, 95, 1);
  EXPECT_EQ(pane->drawCount, n + 4);  // one redraw per pan step
  EXPECT_NO_THROW(c.xview({"bogus"}));
  appconf::debug() = true;
  EXPECT_EQ(testkit::message_of<tools::ValueError>([&] { c.yview({"bogus"}); }),
            "yview: can only understand moveto and scroll, got: bogus");
  appconf::debug() = false;
  EXPECT_EQ(pane->drawCount, n + 4);
}

TEST_F(PaneTest, APictureSmallerThanTheWindowDoesNotPan) {
  build();
  show(0.5);
  event("<Button-2>", 100, 100);
  event("<Motion>", 50, 50, 512);
  EXPECT_EQ(pane->viewCan->xview_fractions().first, 0.0);
  event("<ButtonRelease-2>", 50, 50, 512);
}

TEST_F(PaneTest, TheModuleCursorFollowsThePointerAndHidesOffTheSymbol) {
  build();
  show(1.0);
  auto [x, y] = module_centre(3, 4);
  event("<Motion>", x, y);
  ASSERT_TRUE(pane->idCursorMod);
  EXPECT_EQ(*pane->cursorQrXy, std::make_optional(std::make_pair(3, 4)));
  EXPECT_EQ(pane->viewCan->itemcget(*pane->idCursorMod, "state"), "normal");
  auto corner = pane->module_to_canvas({3, 4});
  auto c = pane->viewCan->coords(*pane->idCursorMod);
  EXPECT_EQ(c[0], corner.first - 1);
  EXPECT_EQ(c[2], corner.first + 12.0);
  // Over the quiet zone (left of the symbol): -1 and hidden.
  event("<Motion>", *pane->canXoff + 12, y);
  EXPECT_EQ((*pane->cursorQrXy)->first, -1);
  EXPECT_EQ(pane->viewCan->itemcget(*pane->idCursorMod, "state"), "hidden");
  // A stale preview cannot be edited: hidden over the symbol too.
  pane->gray_out();
  event("<Motion>", x, y);
  EXPECT_EQ(pane->viewCan->itemcget(*pane->idCursorMod, "state"), "hidden");
}

TEST_F(PaneTest, AClickAndADragForceModulesAndTheCodeStillDecodes) {
  appconf::qri().set_attr("typeFq", "dark");
  build();
  show(1.0);
  imaging::PicturePtr before = view_picture();
  const int n = codedoc::q().get_edge_length_modules().first;
  auto m1 = find_module(*before, false, n);
  auto m2 = std::make_pair(m1.first + 1, m1.second);
  ASSERT_GE(m1.first, 0);
  auto p1 = module_centre(m1.first, m1.second), p2 = module_centre(m2.first, m2.second);
  // Drag: press on m1 (recorded by the motion that brought the pointer), on
  // to m2, on to a third module; each step forces the module recorded before.
  event("<Motion>", p1.first, p1.second);
  event("<Button-1>", p1.first, p1.second);
  EXPECT_TRUE(pane->editing);
  event("<Motion>", p2.first, p2.second, 256);
  auto p3 = module_centre(m2.first + 1, m2.second);
  event("<Motion>", p3.first, p3.second, 256);
  EXPECT_EQ(worker->worker2, 0);  // held back during the drag
  event("<ButtonRelease-1>", p3.first, p3.second, 256);
  EXPECT_EQ(worker->worker2, 1);  // once, at the release
  EXPECT_GE(style->appconf_calls.size(), 1u);  // the design options were taken over first
  auto& black = *codedoc::q().pinBlack();
  EXPECT_TRUE(black.is_forced(m1.first, m1.second));
  EXPECT_TRUE(black.is_forced(m2.first, m2.second));
  // The refreshed design shows them dark and still decodes.
  const imaging::Picture& now = *pane->canvasImage->pilIm;
  EXPECT_TRUE(dark_at(now, (m1.first + 2) * 12 + 6, (m1.second + 2) * 12 + 6));
  EXPECT_TRUE(dark_at(now, (m2.first + 2) * 12 + 6, (m2.second + 2) * 12 + 6));
  EXPECT_EQ(decode(now), std::vector<std::string>{kText});
  EXPECT_EQ(decode(pane->tkIm->to_picture()), std::vector<std::string>{kText});
  EXPECT_FALSE(pane->grayedOut());

  // Shift at the press forces the opposite type: light.
  auto d = find_module(now, true, n);
  auto pd = module_centre(d.first, d.second);
  host.shift = true;
  event("<Motion>", pd.first, pd.second);
  event("<Button-1>", pd.first, pd.second);
  host.shift = false;  // released during the drag: the drag keeps its type
  event("<ButtonRelease-1>", pd.first, pd.second);
  EXPECT_TRUE(codedoc::q().pinWhite()->is_forced(d.first, d.second));
  EXPECT_FALSE(dark_at(*pane->canvasImage->pilIm, (d.first + 2) * 12 + 6, (d.second + 2) * 12 + 6));

  // The right button takes the forcing off.
  event("<Motion>", p1.first, p1.second);
  event("<Button-3>", p1.first, p1.second);
  event("<ButtonRelease-3>", p1.first, p1.second);
  EXPECT_FALSE(black.is_forced(m1.first, m1.second));
  EXPECT_FALSE(dark_at(*pane->canvasImage->pilIm, (m1.first + 2) * 12 + 6, (m1.second + 2) * 12 + 6));
}

TEST_F(PaneTest, AClickOnTheQuietZoneChangesNoMaskEntry) {
  appconf::qri().set_attr("typeFq", "dark");
  build();
  show(1.0);
  auto& black = *codedoc::q().pinBlack();
  auto& white = *codedoc::q().pinWhite();
  const int forcedBefore = black.count() + white.count();
  for (auto [x, y] : {std::make_pair(*pane->canXoff + 5, *pane->canYoff + 100),
                      std::make_pair(*pane->canXoff + pane->scrollSize.first - 5, *pane->canYoff + 100),
                      std::make_pair(*pane->canXoff + 100, *pane->canYoff + pane->scrollSize.second - 5)}) {
    event("<Motion>", x, y);
    event("<Button-1>", x, y);
    event("<ButtonRelease-1>", x, y);
  }
  EXPECT_EQ(black.count() + white.count(), forcedBefore);
  EXPECT_EQ(decode(*pane->canvasImage->pilIm), std::vector<std::string>{kText});
}

TEST_F(PaneTest, NotEditableRightClickGeneratesAndSpaceBlocksEditing) {
  build();
  show(1.0);
  auto p = module_centre(10, 10);
  pane->gray_out();
  event("<Motion>", p.first, p.second);
  event("<Button-3>", p.first, p.second);
  event("<ButtonRelease-3>", p.first, p.second);
  EXPECT_EQ(content->generate_calls, 1);
  EXPECT_EQ(worker->worker2, 0);  // no refresh happened: no background job
  // Space held at a right press: nothing, not even the focus moves.
  pane->set_image(view_picture(), false);
  host.space = true;
  event("<Button-3>", p.first, p.second);
  EXPECT_FALSE(pane->button3Down.value_or(false));
  host.space = false;
  event("<ButtonRelease-3>", p.first, p.second);
  EXPECT_EQ(codedoc::q().pinWhite()->count() + codedoc::q().pinBlack()->count(), 0);
}

TEST_F(PaneTest, StalePicturesAndTheBackgroundHandOver) {
  build();
  show(1.0);
  const uint8_t first = pane->canvasImage->pilIm->data[0];
  pane->gray_out();
  pane->gray_out();  // once only
  EXPECT_TRUE(pane->grayedOut());
  EXPECT_EQ(pane->canvasImage->pilIm->data[0], 255 - (255 - first) / 2);
  EXPECT_EQ(pane->canvasImage->pilIm->mode, imaging::Mode::RGBA);
  // A picture without grayedOut keeps the stale state.
  pane->set_image(view_picture());
  EXPECT_TRUE(pane->grayedOut());
  // Nothing handed over: a clear error, the shown picture stays.
  auto shownBefore = pane->canvasImage->pilIm;
  EXPECT_THROW(pane->manage_after_background(), tools::AttributeError);
  EXPECT_EQ(pane->canvasImage->pilIm, shownBefore);
  pane->manage_from_background(view_picture());
  pane->manage_after_background();
  EXPECT_FALSE(pane->grayedOut());
  EXPECT_FALSE(pane->bgPilIm);
  // refresh_image during a drag defers the job; outside it starts it.
  pane->editing = true;
  pane->refresh_image();
  EXPECT_EQ(pane->recalcPending, true);
  EXPECT_EQ(worker->worker2, 0);
  pane->editing = false;
  pane->refresh_image();
  EXPECT_EQ(worker->worker2, 1);
}

TEST_F(PaneTest, ARefreshWhoseSourceFailsKeepsThePictureAndStillStartsTheJob) {
  frame = tk::make<wk::Frame>(tk::root(), tk::Options{});
  frame->grid({{"row", 0}, {"column", 0}});
  pane = viewpane::ViewPane::create(frame, tk::root(),
                                    []() -> imaging::PicturePtr { throw codedoc::OverlayTooLargeError(); });
  wk::register_pane<wk::IViewPane>(wk::roles::viewPane, pane);
  pane->set_image(view_picture(), true);
  auto shown = pane->canvasImage->pilIm;
  pane->refresh_image();
  EXPECT_EQ(pane->canvasImage->pilIm, shown);
  EXPECT_TRUE(pane->grayedOut());
  EXPECT_EQ(worker->worker2, 1);
}

TEST_F(PaneTest, AltPaintsTheMiddleGroundInExpertMode) {
  appconf::mode() = "expert";
  build();
  show(1.0);
  const int size = view_picture()->width;
  imaging::Array a;
  a.dtype = imaging::DType::U8;
  a.shape = {size, size};
  a.bytes.assign(static_cast<size_t>(size) * size, 77);
  appconf::qri().set_attr("npImMg", std::make_shared<const imaging::Array>(a));
  auto p = module_centre(0, 0);
  event("<Motion>", p.first, p.second);
  event("<Button-1>", p.first, p.second, 8);  // Alt (Mod1) held
  const imaging::Array& got = *appconf::qri().attr("npImMg").as_array();
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 40; ++x)
      EXPECT_EQ(got.bytes[static_cast<size_t>(y) * size + x],
                (x >= 24 && x < 36 && y >= 24 && y < 36) ? viewpane::mg_paint_default_color() : 77)
          << x << "," << y;
  EXPECT_EQ(codedoc::q().pinWhite()->count() + codedoc::q().pinBlack()->count(), 0);  // no forcing
}

// --- export ------------------------------------------------------------------------------

class ExportTest : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    dir = testkit::temp_folder();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    if (::geteuid() == 0) std::system(("chattr -i '" + dir.string() + "' 2>/dev/null").c_str());
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
    PaneTest::TearDown();
  }
  std::filesystem::path dir;
};

TEST_F(ExportTest, PngAndCmykTiffAtTheProjectResolution) {
  appconf::qr().set_attr("dpi", 600);
  appconf::prj().set_attr("path", dir.string());
  build();
  show(2.0);  // the zoom plays no part
  std::vector<tk::FileDialogOptions> asked;
  const std::string png = (dir / "code.png").string(), tif = (dir / "code.tif").string();
  pane->save_dialog = [&](const tk::FileDialogOptions& o) {
    asked.push_back(o);
    return o.defaultextension == ".png" ? png : tif;
  };
  pane->export_rgb();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Export code in RGB color");
  EXPECT_EQ(asked[0].initialdir, dir.string());
  ASSERT_EQ(asked[0].filetypes.size(), 1u);
  EXPECT_EQ(asked[0].filetypes[0].label, "PNG (RGB color)");
  EXPECT_EQ(asked[0].filetypes[0].patterns, std::vector<std::string>{".png"});
  EXPECT_EQ(testkit::run("identify -units PixelsPerInch -format '%w %h %x %[channels]' '" + png + "'"),
            std::to_string(view_picture()->width) + " " + std::to_string(view_picture()->width) + " 600 srgb");
  EXPECT_EQ(testkit::zbarimg(png), kText);
  EXPECT_EQ(*pane->path, dir.string());

  pane->path.reset();
  appconf::prj().set_attr("path", "/tmp");
  pane->export_cmyk();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].title, "Export code in CMYK color (direct color conversion with UCR)");
  EXPECT_EQ(asked[1].defaultextension, ".tif");
  EXPECT_EQ(asked[1].initialdir, "/tmp");
  EXPECT_EQ(asked[1].filetypes[0].label, "TIFF (CMYK color)");
  std::string info = testkit::run("tiffinfo '" + tif + "' 2>/dev/null");
  EXPECT_NE(info.find("Photometric Interpretation: separated"), std::string::npos) << info;
  EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 600, 600 pixels/inch"), std::string::npos) << info;
  EXPECT_EQ(appconf::prj().attr("path").as_text(), dir.string());
  // A cancelled dialog changes nothing.
  pane->save_dialog = [](const tk::FileDialogOptions&) { return std::string(); };
  pane->path = "/somewhere";
  pane->export_rgb();
  EXPECT_EQ(*pane->path, "/somewhere");
}

TEST_F(ExportTest, TransparencyDecidesBetweenRgbAndRgba) {
  build();
  imaging::Picture rgba(imaging::Mode::RGBA, 20, 10, 255);
  pane->set_image(imaging::share(rgba), false);
  pane->export_rgb_to((dir / "opaque.png").string());
  EXPECT_EQ(imaging::read_png((dir / "opaque.png").string()).mode, imaging::Mode::RGB);
  rgba.data[3] = 254;
  pane->set_image(imaging::share(rgba), false);
  pane->export_rgb_to((dir / "alpha.png").string());
  EXPECT_EQ(imaging::read_png((dir / "alpha.png").string()).mode, imaging::Mode::RGBA);
}

TEST_F(ExportTest, AStalePictureIsRefusedBeforeAnyDialog) {
  build();
  show(1.0);
  pane->gray_out();
  int dialogs = 0;
  pane->save_dialog = [&](const tk::FileDialogOptions&) {
    ++dialogs;
    return (dir / "x.png").string();
  };
  EXPECT_THROW(pane->export_rgb(), viewpane::ExceptionGrayedOut);
  EXPECT_THROW(pane->export_cmyk(), viewpane::ExceptionGrayedOut);
  EXPECT_EQ(dialogs, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
  EXPECT_EQ(viewpane::ExceptionGrayedOut().class_name(), "ExceptionGrayedOut");
}

TEST_F(ExportTest, AFailedExportKeepsTheOldFile) {
  build();
  show(1.0);
  const auto png = dir / "code.png", tif = dir / "code.tif";
  { std::ofstream(png) << "old png"; }
  { std::ofstream(tif) << "old tif"; }
  // A read-only folder (root writes anywhere, so it gets an immutable one).
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_TRUE(testkit::have("chattr")) << "chattr is not installed";
    if (std::system(("chattr +i '" + dir.string() + "' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "this file system has no immutable folders";
  } else {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  pane->path.reset();
  std::string pngError, tifError;
  try {
    pane->export_rgb_to(png.string());
  } catch (const tools::Exception& e) {
    pngError = tools::exc_info(e);
  }
  try {
    pane->export_cmyk_to(tif.string());
  } catch (const tools::Exception& e) {
    tifError = tools::exc_info(e);
  }
  if (root) std::system(("chattr -i '" + dir.string() + "'").c_str());
  EXPECT_NE(pngError.find("IOError"), std::string::npos) << pngError;
  EXPECT_NE(pngError.find(dir.string()), std::string::npos) << pngError;  // the message names the place
  EXPECT_FALSE(tifError.empty());
  EXPECT_EQ(tools::read_file(png.string()), "old png");
  EXPECT_EQ(tools::read_file(tif.string()), "old tif");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);  // no temporary left
  EXPECT_FALSE(pane->path);  // the folder is remembered only after a good export
}

}  // namespace
}  // namespace vptest
