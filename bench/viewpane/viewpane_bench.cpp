// A redraw after a zoom or pan is bounded by the window, not by the picture:
// draw_view of a version-40 design at 1600 % against a version-5 design at
// 100 %, in the same window and the same run. Needs a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "ratios.h"
#include "tk/tk.h"
#include "viewpane/viewpane.h"
#include "widgetkit/widgetkit.h"

namespace {

imaging::PicturePtr design(int version) {
  appconf::qr().set_attr("version", version);
  appconf::qr().set_attr("ecl", 1);
  codedoc::q().set_params(version, 1);
  codedoc::q().data_set("Glyphora benchmark " + std::to_string(version));
  codedoc::q().make_q();
  return codedoc::q().get_image_view();
}

struct Scene {
  std::shared_ptr<viewpane::ViewPane> pane;
  imaging::PicturePtr v40, v5;
};

Scene& scene() {
  static Scene s = [] {
    Scene sc;
    appconf::new_project();
    tk::interp();
    tk::root()->geometry("+0+0");
    auto& st = widgetkit::state();
    widgetkit::initialize(st, tk::root());
    widgetkit::init_styles();
    st.styles_ready = true;
    auto frame = tk::make<widgetkit::Frame>(tk::root(), tk::Options{});
    frame->grid({{"row", 0}, {"column", 0}, {"sticky", "nsew"}});
    tk::root()->grid_rowconfigure(0, {{"weight", 1}});
    tk::root()->grid_columnconfigure(0, {{"weight", 1}});
    sc.pane = viewpane::ViewPane::create(frame, tk::root());
    // A canvas as large as the version-5 picture (492 pixels): at 100 % the
    // whole picture is drawn, at 1600 % the window full and the margins.
    sc.pane->viewCan->configure({{"width", 492}, {"height", 492}});
    sc.v40 = design(40);
    sc.v5 = design(5);
    tk::update();
    return sc;
  }();
  return s;
}

void show(const imaging::PicturePtr& pic, double zoom, double fraction) {
  auto& p = *scene().pane;
  p.set_image(pic, false);
  p.set_zoom(zoom);
  p.display_gui();
  p.viewCan->xview_moveto(fraction, false);
  p.viewCan->yview_moveto(fraction, false);
  p.update_view();
  tk::update();
}

void BM_v40_at_1600(benchmark::State& state) {
  show(scene().v40, 16, 0.4);
  for (auto _ : state) scene().pane->draw_view();
  state.counters["photo_px"] = scene().pane->tkIm->width() * scene().pane->tkIm->height();
}

void BM_v5_at_100(benchmark::State& state) {
  show(scene().v5, 1, 0);
  for (auto _ : state) scene().pane->draw_view();
  state.counters["photo_px"] = scene().pane->tkIm->width() * scene().pane->tkIm->height();
}

BENCHMARK(BM_v40_at_1600)->Name("draw_view/v40_1600pct")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_v5_at_100)->Name("draw_view/v5_100pct")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::printf("viewpane_bench needs a display: run it under xvfb-run.\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchratio::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  collector.print_ratios("draw_view, version 40 at 1600 % / version 5 at 100 % (bound: 1.5x):", {"draw_view"},
                         "v40_1600pct", "v5_100pct");
  benchmark::Shutdown();
  return 0;
}
