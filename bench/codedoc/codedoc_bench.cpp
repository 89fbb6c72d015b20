// (a) One whole generation of the default design (version 5, level H,
// 12 pixels per module: set_params, data_set, make_q, view picture, scan
// check) beside a bare zbar scan of its picture in the same run; prints the
// ratio. (b) Overlay maximizing of a 40 % logo on version 5 level H: time and
// number of trial renders.
#include <benchmark/benchmark.h>
#include <zbar.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "codedoc/document.h"
#include "testkit/logo.h"

namespace {

using namespace codedoc;
using testkit::logo;

const std::string kText = "https://www.Glyphora.app";

CodeDocument& doc() {
  static CodeDocument* d = [] {
    auto* x = new CodeDocument(5, ErrorCorrectLevel::H);
    appconf::qr().set_attr("version", 5);
    appconf::qr().set_attr("ecl", ErrorCorrectLevel::H);
    appconf::qri().set_attr("dataSymString", kText);
    return x;
  }();
  return *d;
}

void generate() {
  CodeDocument& d = doc();
  d.set_params(5, ErrorCorrectLevel::H);
  d.data_set(kText);
  d.make_q();
  d.get_image_view();
  d.scan_test({.last = true});
}

// The grey pixels of the design's picture, as zbar takes them.
std::vector<uint8_t> grey_picture(int& w, int& h) {
  generate();
  PicturePtr p = doc().get_image_view({.last = true});
  w = p->width, h = p->height;
  std::vector<uint8_t> g(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* q = p->px(x, y);
      g[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((299 * q[0] + 587 * q[1] + 114 * q[2]) / 1000);
    }
  return g;
}

int bare_scan(zbar::zbar_image_scanner_t* s, const std::vector<uint8_t>& g, int w, int h) {
  zbar::zbar_image_t* im = zbar::zbar_image_create();
  zbar::zbar_image_set_format(im, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(im, w, h);
  zbar::zbar_image_set_data(im, g.data(), g.size(), nullptr);
  const int n = zbar::zbar_scan_image(s, im);
  zbar::zbar_image_destroy(im);
  return n;
}

zbar::zbar_image_scanner_t* bare_scanner() {
  auto* s = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_scanner_parse_config(s, "x-density=1");
  zbar::zbar_image_scanner_parse_config(s, "y-density=1");
  return s;
}

void BM_Generation(benchmark::State& state) {
  for (auto _ : state) generate();
}
BENCHMARK(BM_Generation)->Unit(benchmark::kMillisecond);

void BM_BareZbar(benchmark::State& state) {
  int w, h;
  auto g = grey_picture(w, h);
  auto* s = bare_scanner();
  for (auto _ : state) {
    if (bare_scan(s, g, w, h) != 1) state.SkipWithError("no code found");
  }
  zbar::zbar_image_scanner_destroy(s);
}
BENCHMARK(BM_BareZbar)->Unit(benchmark::kMillisecond);

void BM_MaximizeOverlay(benchmark::State& state) {
  CodeDocument& d = doc();
  d.set_params(5, ErrorCorrectLevel::H);
  d.data_set(kText);
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo(200));
  int size = 0, renders = 0, trials = 0;
  for (auto _ : state) {
    appconf::qri().set_attr("overlaySizeX", 197);  // 40 % of the 492-pixel picture
    size = d.maximize_overlay().value_or(-1);
    trials = static_cast<int>(d.maximizeTrials.size());
    renders = static_cast<int>(std::count_if(d.maximizeTrials.begin(), d.maximizeTrials.end(),
                                             [](const SearchTrial& t) { return !t.cached; }));
  }
  appconf::ws().overlay.reset();
  state.counters["size"] = size;
  state.counters["trials"] = trials;
  state.counters["renders"] = renders + 1;  // with the plain-code check
}
BENCHMARK(BM_MaximizeOverlay)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  appconf::new_project();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Interleaved rounds, so that both sides meet the same machine load.
  int w, h;
  auto g = grey_picture(w, h);
  auto* s = bare_scanner();
  std::vector<double> gen, bare;
  for (int i = 0; i < 200; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    generate();
    auto t1 = std::chrono::steady_clock::now();
    bare_scan(s, g, w, h);
    auto t2 = std::chrono::steady_clock::now();
    gen.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    bare.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  zbar::zbar_image_scanner_destroy(s);
  std::printf("interleaved, 200 rounds: generation %.3f ms, bare zbar scan %.3f ms (medians); ratio = %.3f (goal <= 1.5)\n",
              median(gen), median(bare), median(gen) / median(bare));
  benchmark::Shutdown();
  return 0;
}
