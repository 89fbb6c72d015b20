// (a) One whole generation of the default design (version 5, level H,
// 12 pixels per module: set_params, data_set, make_q, view picture, scan
// check at the scan size and at the picture's own size) beside a bare zbar
// scan of its picture in the same run; prints the ratio. (b) Overlay
// maximizing of a 40 % logo on version 5 level H, beside the maximizing as
// it was before the fitted design was checked (the same search and trials,
// each trial's picture copied to RGB and resized step by step before its
// scan, no final check, no read at the written size); prints both and the
// ratio, with the number of trials and renders.
#include <benchmark/benchmark.h>
#include <zbar.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "codedoc/document.h"
#include "imaging/convert.h"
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

// --- maximizing ----------------------------------------------------------------

// A trial's scan check as it was made before: the view picture copied to
// RGB, resized step by step, then scanned at the scan size only.
void check_before(CodeDocument& d, readback::CodeScanner& scanner, bool quick) {
  PicturePtr view = d.get_image_view({.last = false, .quick = quick, .maxi = true});
  PicturePtr rgb = imaging::share(imaging::convert(*view, imaging::Mode::RGB));
  const std::string got = scanner.scan_pil(d.resize_for_scan(rgb)).data;
  if (got != d.get_cleaned_dataSymString(appconf::qri().attr("dataSymString").as_text()))
    throw ScanCheckFailError("Scan check does not match.");
}

// The maximizing as it was before: the same start, search and trial
// verdicts; the fitted size keeps whatever the last trial left.
int maximize_before(CodeDocument& d, std::vector<SearchTrial>& trials) {
  static readback::CodeScanner scanner;
  const int base = d.get_size_pixels().second / 4;
  const int origSize = static_cast<int>(std::abs(appconf::qri().attr("overlaySizeX").as_int()));
  d.make_q();
  const bool followFq = appconf::qri().attr("maximizeFq").truthy();
  if (followFq) d.force_q_clear();
  appconf::qri().set_attr("overlaySizeX", 0);
  check_before(d, scanner, false);
  if (auto dn = d.get_defects_number(); !dn || dn->reserve() < 1) return -1;
  SearchHooks h;
  h.side = [&] { return d.get_size_pixels().second; };
  h.set_size = [](int s) { appconf::qri().set_attr("overlaySizeX", s); };
  h.trial = [&](int) -> Verdict {
    try {
      if (followFq) d.force_q_from_overlay();
      check_before(d, scanner, true);
      std::optional<int> reserve = d.ecReserve;  // the optimised mask setting's own count
      std::optional<bool> aPP = d.alignmentDamaged;
      Verdict v;
      if (!reserve || *reserve < 1) v = FAIL_RESERVE;
      if (aPP.value_or(false)) v = FAIL_ALIGNMENT;
      return v;
    } catch (const ScanCheckFailError&) {
      return FAIL_SCAN;
    } catch (const ScanCheckRecognitionFailError&) {
      return FAIL_SCAN;
    }
  };
  trials.clear();
  SearchResult r = search_overlay_size(base, origSize, h, &trials);
  if (followFq && r.lastCached) d.force_q_from_overlay();
  return r.size;
}

void maximize_setup() {
  CodeDocument& d = doc();
  d.set_params(5, ErrorCorrectLevel::H);
  d.data_set(kText);
  appconf::qr().set_attr("maskPattern", appconf::MASK_OPT_A);
  if (!appconf::ws().overlay) appconf::ws().overlay = std::make_shared<logolayer::Overlay>(logo(200));
}

int maximize_now() {
  maximize_setup();
  appconf::qri().set_attr("overlaySizeX", 197);  // 40 % of the 492-pixel picture
  return doc().maximize_overlay().value_or(-1);
}

int maximize_then(std::vector<SearchTrial>& trials) {
  maximize_setup();
  appconf::qri().set_attr("overlaySizeX", 197);
  return maximize_before(doc(), trials);
}

int renders_of(const std::vector<SearchTrial>& t) {
  return static_cast<int>(std::count_if(t.begin(), t.end(), [](const SearchTrial& x) { return !x.cached; }));
}

void BM_MaximizeOverlay(benchmark::State& state) {
  int size = 0;
  for (auto _ : state) size = maximize_now();
  state.counters["size"] = size;
  state.counters["trials"] = static_cast<double>(doc().maximizeTrials.size());
  // The plain-code check and the final check of the fitted design included.
  state.counters["renders"] = renders_of(doc().maximizeTrials) + 2;
}
BENCHMARK(BM_MaximizeOverlay)->Unit(benchmark::kMillisecond);

void BM_MaximizeOverlayBefore(benchmark::State& state) {
  int size = 0;
  std::vector<SearchTrial> trials;
  for (auto _ : state) size = maximize_then(trials);
  state.counters["size"] = size;
  state.counters["trials"] = static_cast<double>(trials.size());
  state.counters["renders"] = renders_of(trials) + 1;
}
BENCHMARK(BM_MaximizeOverlayBefore)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  appconf::new_project();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::time_point a, clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  // Interleaved rounds, so that both sides meet the same machine load.
  appconf::ws().overlay.reset();
  int w, h;
  auto g = grey_picture(w, h);
  auto* s = bare_scanner();
  std::vector<double> gen, bare;
  for (int i = 0; i < 200; ++i) {
    auto t0 = clock::now();
    generate();
    auto t1 = clock::now();
    bare_scan(s, g, w, h);
    auto t2 = clock::now();
    gen.push_back(ms(t0, t1));
    bare.push_back(ms(t1, t2));
  }
  zbar::zbar_image_scanner_destroy(s);
  std::printf("interleaved, 200 rounds: generation with its scan check %.3f ms, bare zbar scan %.3f ms (medians); "
              "ratio = %.3f (goal <= 1.6)\n",
              median(gen), median(bare), median(gen) / median(bare));
  std::vector<double> now, then;
  std::vector<SearchTrial> trials;
  int sizeNow = 0, sizeThen = 0;
  for (int i = 0; i < 15; ++i) {
    auto t0 = clock::now();
    sizeNow = maximize_now();
    auto t1 = clock::now();
    sizeThen = maximize_then(trials);
    auto t2 = clock::now();
    now.push_back(ms(t0, t1));
    then.push_back(ms(t1, t2));
  }
  std::printf("interleaved, 15 rounds: maximizing %.3f ms (size %d), as before %.3f ms (size %d) (medians); "
              "ratio = %.3f (goal <= 1.3)\n",
              median(now), sizeNow, median(then), sizeThen, median(now) / median(then));
  appconf::ws().overlay.reset();
  benchmark::Shutdown();
  return 0;
}
