// One 100-row PNG series (with scan-back) run from the batch panel's page,
// and the same series through the batch engine alone, in the same process on
// the same sheet: time per series, codes per second and the panel's ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "ratios.h"
#include "seriespanel/page.h"
#include "seriesrun/columns.h"
#include "seriesrun/seriesrun.h"
#include "tk/tk.h"
#include "widgetkit/widgetkit.h"

namespace fs = std::filesystem;

namespace {

// The main window of a host whose panes take the pictures and do nothing more.
class QuietWindow : public seriespanel::MainWindow {
 public:
  void update_appconf() override {}
  void update_gui() override {}
  void set_status_working(bool) override {}
  void set_status_ok() override {}
  void warn_mask_pattern(bool) override {}
  void generate_event(bool) override {}
  void update_data(const std::string&) override {}
  void manage_from_background(seriespanel::PictureArea, const imaging::PicturePtr&) override {}
  void manage_after_background(seriespanel::PictureArea) override {}
  void block() override {}
  void unblock() override {}
  // The window keeps no picture of its own, so both getters pass the request on to the document,
  // which differs from the empty overrides above.
  imaging::PicturePtr get_image_view_last() override { return codedoc::q().get_image_view({.last = true}); }
  imaging::PicturePtr get_image_edit_recycle() override { return codedoc::q().get_image_edit({.recycle = true}); }
};

// Only composes the path and creates nothing. The process id keeps two runs at the same time
// apart, and the given word keeps the two benchmarks apart.
fs::path out_dir(const char* what) {
  return fs::temp_directory_path() / ("seriespanel_bench_" + std::string(what) + std::to_string(::getpid()));
}

// Both benchmarks call this first, so that the panel and the engine make their codes from the same
// settings.
void setup_project() {
  appconf::new_project();
  seriesrun::set_design_document(nullptr);
  // Version 6, level M holds the sheet's web addresses.
  appconf::qr().set_attr("version", 6);
  // 0 is level M in this setting; libqrencode's own QR_ECLEVEL_M is 1.
  appconf::qr().set_attr("ecl", 0);
}

// The library divides a rate counter by processor time unless real time is asked for: 20 series of
// 100 rows in 4 s of it give 500.
void report_codes(benchmark::State& state, int rows) {
  state.counters["codes_per_s"] = benchmark::Counter(static_cast<double>(rows) * state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

void panel(benchmark::State& state) {
  // Tested before the first call to tk::root(). SkipWithError only marks the run as failed, hence
  // the return.
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  setup_project();
  seriespanel::set_main_window(std::make_shared<QuietWindow>());
  widgetkit::state().root.set(tk::root());
  // The library may call this function several times while it looks for an iteration count, but
  // the styles are made once per process.
  if (!widgetkit::state().styles_ready) widgetkit::init_styles();
  auto frame = tk::make<widgetkit::Frame>(tk::root(), tk::Options{});
  frame->grid({{"row", 0}, {"column", 0}});
  seriespanel::SeriesPage page(frame);
  page.build_fields();
  page.load_data_file(SERIES_SHEET);
  fs::path dir = out_dir("panel");
  page.set_output_folder(dir.string());
  for (auto _ : state) {
    page.run_png();
    if (page.labelProgress->get() != "100 / 100 ok") {
      state.SkipWithError(("the run ended with " + page.labelProgress->get()).c_str());
      break;
    }
  }
  // The 100 is tied to the sheet, as are the label text above, the count in the engine benchmark
  // and the figures printed by main.
  report_codes(state, 100);
  frame->destroy();
  fs::remove_all(dir);
}

void engine(benchmark::State& state) {
  setup_project();
  seriesrun::DataSetTable table(seriesrun::DATA_COLUMNS, std::string(SERIES_SHEET));
  fs::path dir = out_dir("engine");
  for (auto _ : state) {
    // The steps the page takes, without the window.
    seriesrun::SeriesRun run(dir.string(), false);
    table.reset();
    try {
      run.check(table);
    } catch (const seriesrun::BatchRunWarning&) {
    }
    // A warning from the check is dropped and the rows are still made. This second reset starts
    // them at the first row, however far the check has read.
    table.reset();
    for (seriesrun::DataSet* D; (D = table.next());) run.process_data_set(*D);
  }
  report_codes(state, 100);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("series100_png/panel", panel)->Unit(benchmark::kMillisecond)->MinTime(3.0);
  benchmark::RegisterBenchmark("series100_png/seriesrun", engine)->Unit(benchmark::kMillisecond)->MinTime(3.0);
  benchmark::Initialize(&argc, argv);
  benchratio::Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The run names carry their options ("/min_time:3.000"): found by their start.
  auto ns_of = [&](const std::string& name) {
    // The slash after the name lets "series100_png/panel/min_time:3.000" match but not a longer
    // name such as "series100_png/panel2".
    for (const auto& [k, v] : reporter.ns)
      if (k.rfind(name + "/", 0) == 0 || k == name) return v;
    // Zero means that no such run was recorded, for example when a filter left it out; the test
    // below then skips the ratio and its division.
    return 0.0;
  };
  double panelNs = ns_of("series100_png/panel"), engineNs = ns_of("series100_png/seriesrun");
  if (panelNs > 0 && engineNs > 0) {
    // 2.2e9 ns against 2.0e9 ns gives 1.100x, just at the goal, and 100 / 2.2 s = 45.5 codes/s for
    // the panel.
    std::printf("\nratio panel run / batch engine alone, same 100 rows (goal <= 1.1): %.3fx\n", panelNs / engineNs);
    std::printf("  panel     %8.1f ms per series, %.1f codes/s\n", panelNs / 1e6, 100.0 / (panelNs / 1e9));
    std::printf("  seriesrun %8.1f ms per series, %.1f codes/s\n", engineNs / 1e6, 100.0 / (engineNs / 1e9));
  }
  return 0;
}
