// A generation as the user starts it in the real main window, mode "easy"
// (default design: version 5, level H, 12 pixels per module): the content
// pane's generate_event, then the event loop until the picture is on the
// screen and until the first job's check report is in the check line. Beside
// it, in the same run, the headless generation of the same work: the design
// document's generation (matrix, view and edit pictures, as the pane shows
// both in this mode) and the same check the style pane runs (the defect
// figures, then scan_test with its default options). Prints both times and
// their ratios.
// Needs an X display: xvfb-run -a build/bin/contentpane_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/wires.h"
#include "codedoc/document.h"
#include "tk/tk.h"
#include "widgetkit/panes.h"

namespace {

namespace wk = widgetkit;
using Clock = std::chrono::steady_clock;
using codedoc::ErrorCorrectLevel;

const std::string kText = "https://www.Glyphora.app";
std::unique_ptr<app::Host> host;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

std::string check_line() {
  auto l = wk::lookup(wk::roles::contentPane)->labelInfoCheck();
  return (l->info ? l->info : l->label)->get();
}

struct Times {
  double shown = 0, checked = 0;  // ms from the start
};

// The second job (the generation) runs from the event loop; the picture it
// hands to the preview is drawn by Tk's idle redraw, which the first job
// starts with: flushing it here marks the moment the picture is shown, and
// leaves the first job nothing else to draw. Then the loop runs until the
// first job has set the check line and ended the busy state, and the line
// itself is drawn.
Times gui_generation() {
  const auto t0 = Clock::now();
  wk::lookup(wk::roles::contentPane)->generate_event();
  while (host->worker2pending() || host->worker2running()) tk::do_one_event(true);
  tk::update_idletasks();
  const auto t1 = Clock::now();
  while (host->worker1pending() || host->busy()) tk::do_one_event(true);
  tk::update_idletasks();
  const auto t2 = Clock::now();
  return {ms(t0, t1), ms(t0, t2)};
}

Times headless_generation() {
  const auto t0 = Clock::now();
  codedoc::CodeDocument& d = codedoc::q();
  d.set_params(5, ErrorCorrectLevel::H);
  d.data_set(kText);
  d.make_q();
  benchmark::DoNotOptimize(d.get_image_view());
  benchmark::DoNotOptimize(d.get_image_edit());
  const auto t1 = Clock::now();
  benchmark::DoNotOptimize(d.get_defects_number(false));
  d.scan_test();
  const auto t2 = Clock::now();
  return {ms(t0, t1), ms(t0, t2)};
}

void BM_GenerateEventToCheckShown(benchmark::State& state) {
  for (auto _ : state) gui_generation();
}
BENCHMARK(BM_GenerateEventToCheckShown)->Unit(benchmark::kMillisecond);

void BM_HeadlessGenerationWithCheck(benchmark::State& state) {
  for (auto _ : state) headless_generation();
}
BENCHMARK(BM_HeadlessGenerationWithCheck)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "contentpane_bench needs an X display: run it under xvfb-run -a\n");
    return 2;
  }
  host = std::make_unique<app::Host>(tk::root());
  app::start(*host, {.resources = std::string(GLY_SOURCE_DIR) + "/resources", .mode = "easy"});
  appconf::qri().set_attr("dataSymString", kText);
  wk::lookup(wk::roles::contentPane)->update_gui();
  gui_generation();  // the window drawn once before timing
  tk::update();
  if (check_line().empty()) {
    std::fprintf(stderr, "contentpane_bench: no check report after a generation\n");
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  // Interleaved: both sides meet the same machine load.
  constexpr int kRounds = 100;
  std::vector<double> gs, gc, hs, hc;
  for (int i = 0; i < kRounds; ++i) {
    const Times g = gui_generation(), h = headless_generation();
    gs.push_back(g.shown), gc.push_back(g.checked), hs.push_back(h.shown), hc.push_back(h.checked);
  }
  const double mgs = median(gs), mgc = median(gc), mhs = median(hs), mhc = median(hc);
  std::printf("interleaved, %d rounds, medians:\n", kRounds);
  std::printf("  picture shown: generate_event %.3f ms, headless generation %.3f ms: %.3fx\n", mgs, mhs, mgs / mhs);
  std::printf("  check shown:   generate_event %.3f ms, headless generation + check %.3f ms: %.3fx (goal <= 1.3)\n",
              mgc, mhc, mgc / mhc);
  benchmark::Shutdown();
  host->uninstall();
  return 0;
}
