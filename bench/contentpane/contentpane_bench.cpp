// A generation as the user starts it in the real main window, mode "easy"
// (text "https://www.Glyphora.app", level H, 12 pixels per module): the
// content pane's generate_event, then the event loop until the picture is on
// the screen and until the first job's check report is in the check line.
// A timer of 1 ms runs from the event loop throughout: the longest time
// between two of its runs is the longest the window takes no input, before
// the picture is shown (the generation itself) and after it (while the check
// runs). For versions 5, 20 and 40, and 40 with a logo.
//
// Beside it, at version 5, the headless generation of the same work: the
// design document's generation (matrix, view and edit pictures, as the pane
// shows both in this mode) and the same check the style pane runs (the
// defect figures, then scan_test with its default options).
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
#include "stylepane/stylepane.h"
#include "testkit/logo.h"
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

// A 1 ms timer that runs again and again from the event loop, and the
// longest time between two of its runs since the last take().
class Ticker {
 public:
  void start() {
    last_ = Clock::now();
    longest_ = 0;
    id_ = tk::after(1, [this] { tick(); });
  }
  void stop() {
    tk::after_cancel(id_);
    id_ = 0;
  }
  // The longest gap up to now (the one still open included), and a new start.
  double take() {
    const auto now = Clock::now();
    const double g = std::max(longest_, ms(last_, now));
    longest_ = 0;
    last_ = now;
    return g;
  }

 private:
  void tick() {
    const auto now = Clock::now();
    longest_ = std::max(longest_, ms(last_, now));
    last_ = now;
    id_ = tk::after(1, [this] { tick(); });
  }
  Clock::time_point last_;
  double longest_ = 0;
  tk::TimerId id_ = 0;
};

struct Times {
  double shown = 0, checked = 0;      // ms from the start
  double gapBefore = 0, gapAfter = 0;  // the longest without a timer run, before and after the picture is shown
};

// The second job (the generation) runs from the event loop; the picture it
// hands to the preview is drawn by Tk's idle redraw, which the first job
// starts with: flushing it here marks the moment the picture is shown. Then
// the loop runs until the first job has set the check line and ended the
// busy state, and the line itself is drawn.
Times gui_generation() {
  Ticker ticker;
  const auto t0 = Clock::now();
  ticker.start();
  wk::lookup(wk::roles::contentPane)->generate_event();
  while (host->worker2pending() || host->worker2running()) tk::do_one_event(true);
  tk::update_idletasks();
  const auto t1 = Clock::now();
  const double before = ticker.take();
  while (host->worker1pending() || host->busy()) tk::do_one_event(true);
  tk::update_idletasks();
  const auto t2 = Clock::now();
  const double after = ticker.take();
  ticker.stop();
  return {ms(t0, t1), ms(t0, t2), before, after};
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
double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// The design at `version`; with a logo a third of the code's width.
void set_design(int version, bool logo) {
  appconf::qr().set_attr("version", version);
  auto content = wk::lookup(wk::roles::contentPane);
  content->update_gui();
  if (logo) {
    auto style = std::dynamic_pointer_cast<stylepane::StylePane>(wk::lookup(wk::roles::stylePane));
    style->thumbOl->set_im(testkit::logo(240));
    style->spinSizeX->set(codedoc::q().get_size_pixels().first / 3);
    style->update_appconf();
  }
  gui_generation();  // drawn once before timing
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
  std::printf("version 5, interleaved, %d rounds, medians:\n", kRounds);
  std::printf("  picture shown: generate_event %.3f ms, headless generation %.3f ms: %.3fx\n", mgs, mhs, mgs / mhs);
  std::printf("  check shown:   generate_event %.3f ms, headless generation + check %.3f ms: %.3fx\n", mgc, mhc,
              mgc / mhc);

  // The window's latency by design: median (largest) of each figure.
  struct Design {
    const char* name;
    int version;
    bool logo;
    int rounds;
  } designs[] = {{"v5", 5, false, 40}, {"v20", 20, false, 20}, {"v40", 40, false, 12}, {"v40 logo", 40, true, 12}};
  std::printf("ms from generate_event, median (largest):\n");
  std::printf("  %-9s %-17s %-17s %-26s %-26s\n", "design", "picture shown", "report shown",
              "longest freeze before it", "longest freeze after it");
  for (const Design& d : designs) {
    set_design(d.version, d.logo);
    std::vector<double> s, c, b, a;
    for (int i = 0; i < d.rounds; ++i) {
      const Times t = gui_generation();
      s.push_back(t.shown), c.push_back(t.checked), b.push_back(t.gapBefore), a.push_back(t.gapAfter);
    }
    auto cell = [](const std::vector<double>& v) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.1f (%.1f)", median(v), largest(v));
      return std::string(buf);
    };
    std::printf("  %-9s %-17s %-17s %-26s %-26s  %s\n", d.name, cell(s).c_str(), cell(c).c_str(), cell(b).c_str(),
                cell(a).c_str(), check_line().c_str());
  }
  benchmark::Shutdown();
  host->uninstall();
  return 0;
}
