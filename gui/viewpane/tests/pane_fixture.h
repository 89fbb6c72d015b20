// A preview pane in a real window with the real design document, and the
// recording fakes of the host and of the other panes (which live in libraries
// of their own).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "imaging/convert.h"
#include "testkit/zbar.h"
#include "tk/testing.h"
#include "viewpane/viewpane.h"
#include "widgetkit/fake_panes.h"
#include "widgetkit/panes.h"
#include "widgetkit/widgetkit.h"

namespace vptest {

namespace wk = widgetkit;

inline const std::string kText = "Glyphora preview";

class PaneTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    appconf::new_project();
    appconf::mode() = "easy";
    auto& s = wk::state();
    s.pFrame = nullptr;
    s.mouse_wheel.reset();
    wk::initialize(s, tk::root());
    if (!s.styles_ready) {
      wk::init_styles();
      s.styles_ready = true;
    }
    s.guiMain.set(&host);
    wk::register_pane<wk::IBackgroundThread>(wk::roles::backgroundThread, worker);
    wk::register_pane<wk::IStylePane>(wk::roles::stylePane, style);
    wk::register_pane<wk::IContentPane>(wk::roles::contentPane, content);
    tk::root()->geometry("520x520+0+0");
    design(5, 1);
  }
  void TearDown() override {
    auto& s = wk::state();
    s.guiMain.reset();
    wk::unregister_pane(wk::roles::backgroundThread);
    wk::unregister_pane(wk::roles::stylePane);
    wk::unregister_pane(wk::roles::contentPane);
    wk::unregister_pane(wk::roles::viewPane);
    wk::unregister_pane(wk::roles::editArea);
    s.mouse_wheel.reset();
    for (const char* seq : {"<MouseWheel>", "<Button-4>", "<Button-5>", "+", "-", "<Control-plus>", "<Control-minus>"})
      tk::unbind(".", seq);
    pane.reset();
    codedoc::q().force_q_clear();
    viewpane::ViewPane::zoomBelow = false;
    GuiTest::TearDown();
  }

  // The application's design at a version and level, with the test's text.
  static void design(int version, int ecl) {
    appconf::qr().set_attr("version", version);
    appconf::qr().set_attr("ecl", ecl);
    appconf::qri().set_attr("dataSymString", kText);
    codedoc::q().set_params(version, ecl);
    codedoc::q().data_set(kText);
    codedoc::q().make_q();
  }
  static imaging::PicturePtr view_picture() { return codedoc::q().get_image_view(); }

  // Builds the preview in a frame of the root window, registered as viewPane.
  void build(bool withSource = true) {
    frame = tk::make<wk::Frame>(tk::root(), tk::Options{});
    frame->grid({{"row", 0}, {"column", 0}, {"sticky", "nsew"}});
    tk::root()->grid_rowconfigure(0, {{"weight", 1}});
    tk::root()->grid_columnconfigure(0, {{"weight", 1}});
    viewpane::ViewPane::PictureSource src;
    if (withSource) src = [] { return view_picture(); };
    pane = viewpane::ViewPane::create(frame, tk::root(), src);
    wk::register_pane<wk::IViewPane>(wk::roles::viewPane, pane);
    tk::update();
  }
  void show(double zoom = 1.0) {
    pane->set_image(view_picture(), false);
    pane->set_zoom(zoom);
    pane->display_gui();
    tk::update();
  }

  // Generates a pointer event on the canvas at window position (x, y).
  void event(const std::string& sequence, int x, int y, int state = 0) {
    tk::Options o{{"x", x}, {"y", y}, {"rootx", pane->viewCan->winfo_rootx() + x},
                  {"rooty", pane->viewCan->winfo_rooty() + y}};
    if (state) o.emplace_back("state", state);
    pane->viewCan->event_generate(sequence, o);
    tk::update();
  }
  // Window position of the centre of module (col, row) (no scrolling).
  std::pair<int, int> module_centre(int col, int row) const {
    auto c = pane->module_to_canvas({col, row});
    const double half = 12 * pane->zoomFactor / 2;
    return {static_cast<int>(c.first + half), static_cast<int>(c.second + half)};
  }
  // The grey picture zbar reads of an RGB(A) picture.
  static std::vector<std::string> decode(const imaging::Picture& p) {
    imaging::Picture g = imaging::convert(p, imaging::Mode::L);
    return testkit::zbar_qr_symbols(g.data, g.width, g.height);
  }

  wk::fakes::GuiMain host;
  std::shared_ptr<wk::fakes::BackgroundThread> worker = std::make_shared<wk::fakes::BackgroundThread>();
  std::shared_ptr<wk::fakes::StylePane> style = std::make_shared<wk::fakes::StylePane>();
  std::shared_ptr<wk::fakes::ContentPane> content = std::make_shared<wk::fakes::ContentPane>();
  std::shared_ptr<wk::Frame> frame;
  std::shared_ptr<viewpane::ViewPane> pane;
};

}  // namespace vptest
