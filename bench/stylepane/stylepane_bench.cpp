// Overlay maximizing from the design options pane (every trial shown in a
// Tk photo image, events let through between trials, the settings
// transferred and the design regenerated) beside the headless
// maximize_overlay of the same design, interleaved in one run. Prints the
// ratio (goal: at most 1.2) and the trial count. Needs a display
// (xvfb-run -a bin/stylepane_bench).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "appconf/appconf.h"
#include "ratios.h"
#include "stylepane/stylepane.h"
#include "stylepane_test/fakes.h"
#include "testkit/logo.h"

namespace {

namespace wk = widgetkit;
namespace st = stylepane_test;
using codedoc::ErrorCorrectLevel;

const std::string kText = "https://www.Glyphora.app";
constexpr int kStart = 197;  // 40 % of the 492-pixel picture

struct World {
  std::shared_ptr<st::FakeHost> host = std::make_shared<st::FakeHost>();
  std::shared_ptr<st::FakeContent> content;
  std::shared_ptr<st::FakeView> view = std::make_shared<st::FakeView>();
  std::shared_ptr<stylepane::StylePane> pane;

  World() {
    tk::interp();
    appconf::new_project();
    auto& s = wk::state();
    s.root.set(tk::root());
    s.busy.set([] {});
    s.not_busy.set([] {});
    s.guiMain.set(host.get());
    content = std::make_shared<st::FakeContent>(nullptr);
    wk::fakes::ContentPane::publish(content);
    wk::register_pane(wk::roles::contentPane, std::static_pointer_cast<wk::IContentPane>(content));
    wk::register_pane(wk::roles::viewPane, std::static_pointer_cast<wk::IViewPane>(view));
    wk::register_pane(wk::roles::editArea, std::static_pointer_cast<wk::IViewPane>(std::make_shared<st::FakeView>()));
    appconf::qr().set_attr("version", 5);
    appconf::qr().set_attr("ecl", ErrorCorrectLevel::H);
    appconf::qri().set_attr("dataSymString", kText);
    content->generateQr();
    pane = std::make_shared<stylepane::StylePane>(nullptr);
    wk::register_pane(wk::roles::stylePane, std::static_pointer_cast<wk::IStylePane>(pane));
    pane->thumbOl->set_im(testkit::logo(200));
    tk::update();
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

int headless() {
  world();
  appconf::qri().set_attr("overlaySizeX", kStart);
  return codedoc::q().maximize_overlay().value_or(-1);
}

// The size box shows the start size, as after the user typed it; the pane
// writes it into the settings itself before the search.
void start_size_in_pane() {
  World& w = world();
  w.pane->spinSizeX->set(kStart + 1);
  w.pane->spinSizeX->set(kStart);
}

int from_pane() {
  world().pane->maximize();
  return static_cast<int>(appconf::qri().attr("overlaySizeX").as_int());
}

void BM_MaximizeHeadless(benchmark::State& state) {
  int size = 0;
  for (auto _ : state) size = headless();
  state.counters["size"] = size;
  state.counters["trials"] = static_cast<double>(codedoc::q().maximizeTrials.size());
}
BENCHMARK(BM_MaximizeHeadless)->Unit(benchmark::kMillisecond);

void BM_MaximizeFromPane(benchmark::State& state) {
  int size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    start_size_in_pane();
    state.ResumeTiming();
    size = from_pane();
  }
  state.counters["size"] = size;
  state.counters["trials"] = static_cast<double>(codedoc::q().maximizeTrials.size());
  state.counters["shown"] = world().pane->shownTrials;
}
BENCHMARK(BM_MaximizeFromPane)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  world();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Interleaved rounds, so that both sides meet the same machine load.
  int sizePane = 0, sizeBare = 0;
  const auto [pane, bare] = benchratio::interleaved_medians(
      15,
      [&] {
        start_size_in_pane();
        sizePane = from_pane();
      },
      [&] { sizeBare = headless(); });
  std::printf(
      "interleaved, 15 rounds: maximize from the pane %.1f ms (size %d, %d trials shown), headless maximize_overlay "
      "%.1f ms (size %d, %zu trials); ratio = %.3f (goal <= 1.2)\n",
      pane, sizePane, world().pane->shownTrials, bare, sizeBare, codedoc::q().maximizeTrials.size(), pane / bare);
  benchmark::Shutdown();
  std::fflush(stdout);
  std::_Exit(0);  // the Tk interpreter and the pane stay up to the end
}
