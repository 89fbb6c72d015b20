// From the content pane's generate_event to the picture shown in the
// preview, in the real main window (default design: version 5, level H,
// 12 pixels per module), beside one whole headless generation of the same
// design (set_params, data_set, make_q, view picture, scan check, as
// bench/codedoc measures it) in the same run; prints the ratio.
// Needs an X display: xvfb-run -a build/bin/contentpane_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/host.h"
#include "app/wires.h"
#include "codedoc/document.h"
#include "ratios.h"
#include "tk/tk.h"
#include "widgetkit/panes.h"

namespace {

namespace wk = widgetkit;
using codedoc::ErrorCorrectLevel;

const std::string kText = "https://www.Glyphora.app";
std::unique_ptr<app::Host> host;

void headless_generation() {
  codedoc::CodeDocument& d = codedoc::q();
  d.set_params(5, ErrorCorrectLevel::H);
  d.data_set(kText);
  d.make_q();
  d.get_image_view();
  d.scan_test({.last = true});
}

// generate_event, then the event loop until the worker's job has run and
// the preview has drawn what it was given.
void gui_generation() {
  wk::lookup(wk::roles::contentPane)->generate_event();
  while (host->worker2pending() || host->worker2running()) tk::do_one_event(true);
  tk::update_idletasks();
}

void BM_GenerateEventToPreview(benchmark::State& state) {
  for (auto _ : state) gui_generation();
}
BENCHMARK(BM_GenerateEventToPreview)->Unit(benchmark::kMillisecond);

void BM_HeadlessGeneration(benchmark::State& state) {
  for (auto _ : state) headless_generation();
}
BENCHMARK(BM_HeadlessGeneration)->Unit(benchmark::kMillisecond);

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

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto [gui, headless] = benchratio::interleaved_medians(100, gui_generation, headless_generation);
  std::printf(
      "interleaved, 100 rounds: generate_event to preview %.3f ms, headless generation %.3f ms (medians); "
      "ratio = %.3f (goal <= 1.3)\n",
      gui, headless, gui / headless);
  benchmark::Shutdown();
  host->uninstall();
  return 0;
}
