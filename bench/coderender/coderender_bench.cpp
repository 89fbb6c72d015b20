// The view picture of a version-5 code at 12 pixels per module (492 x 492),
// in the default style and fully styled (shrink, bevel, rounding of all
// modules, anti-aliasing, a logo overlay), each beside a bare zbar scan of
// the very picture it made. Every iteration renders anew (the document's id
// changes, as after every make_q); the overlay stays prepared between
// renders, as it does while its settings are unchanged.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "logolayer/logolayer.h"
#include "ratios.h"
#include "coderender_test/symbols.h"
#include "tools/ids.h"

namespace {

const std::string kText = "https://www.Glyphora.app/shop/item?id=4711&ref=benchmark";

struct Setup {
  std::unique_ptr<testsym::FakeDoc> doc;
  std::unique_ptr<coderender::CodeRenderer> r;
  explicit Setup(bool styled) {
    appconf::new_project();
    doc = std::make_unique<testsym::FakeDoc>(testsym::encode(kText, 5));
    appconf::qrI() = doc.get();
    auto& q = appconf::qri();
    appconf::ws().overlay = nullptr;
    if (styled) {
      q.set_attr("shrinkMod", 1);
      q.set_attr("bevelMod", 2);
      q.set_attr("bevelAll", 1);
      q.set_attr("antiAlias", 1);
      q.set_attr("overlaySizeX", 90);
      q.set_attr("overlayOutlineAmount", 2);
      imaging::Picture logo(imaging::Mode::RGBA, 62, 62, 0);
      for (int y = 1; y <= 60; ++y)
        for (int x = 1; x <= 60; ++x) {
          uint8_t* p = logo.px(x, y);
          p[0] = static_cast<uint8_t>(4 * x), p[1] = 40, p[2] = static_cast<uint8_t>(4 * y), p[3] = 255;
        }
      appconf::ws().overlay = std::make_shared<logolayer::Overlay>(imaging::share(std::move(logo)));
    }
    r = std::make_unique<coderender::CodeRenderer>(doc.get());
  }
  imaging::PicturePtr render() {
    doc->ids = tools::new_ids();
    return r->to_rgba_image(doc->sym.Q);
  }
};

void render(benchmark::State& state, bool styled) {
  Setup s(styled);
  if (testsym::zbar_decode(*s.render()) != kText) state.SkipWithError("the picture does not decode");
  for (auto _ : state) benchmark::DoNotOptimize(s.render());
}

void scan(benchmark::State& state, bool styled) {
  Setup s(styled);
  const imaging::PicturePtr pic = s.render();
  for (auto _ : state) {
    auto text = testsym::zbar_decode(*pic);
    if (text != kText) state.SkipWithError("zbar did not read the picture");
    benchmark::DoNotOptimize(text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("view_v5_12px_default/coderender", render, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("view_v5_12px_default/zbar", scan, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("view_v5_12px_styled/coderender", render, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("view_v5_12px_styled/zbar", scan, true)->Unit(benchmark::kMicrosecond);

  benchmark::Initialize(&argc, argv);
  benchratio::Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  reporter.print_ratios("ratio coderender render / zbar scan of the same picture (goal < 1.0):",
                        {"view_v5_12px_default", "view_v5_12px_styled"}, "coderender", "zbar");
  appconf::ws().overlay = nullptr;
  appconf::qrI() = nullptr;
  return 0;
}
