// The scan check of a version-5 code at 12 pixels a module (as the program
// renders it: RGBA, a border of 2 modules, about 490 pixels) against a bare
// zbar scan of the same grey buffer, in the same run. Prints the ratio.
#include <benchmark/benchmark.h>
#include <qrencode.h>
#include <zbar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <map>
#include <stdexcept>
#include <string>

#include "readback/readback.h"

using namespace zbar;

namespace {

const std::string kData = "https://www.Glyphora.app/bench?id=0123456789";

imaging::Picture code_picture() {
  QRcode* q = QRcode_encodeString8bit(kData.c_str(), 5, QR_ECLEVEL_M);
  if (!q || q->version != 5) throw std::runtime_error("libqrencode did not make a version-5 code");
  const int s = 12, border = 2, e = (q->width + 2 * border) * s;
  imaging::Picture p(imaging::Mode::RGBA, e, e, 255);
  for (int r = 0; r < q->width; ++r)
    for (int c = 0; c < q->width; ++c)
      if (q->data[r * q->width + c] & 1)
        for (int y = 0; y < s; ++y)
          for (int x = 0; x < s; ++x) {
            uint8_t* px = p.px((border + c) * s + x, (border + r) * s + y);
            px[0] = px[1] = px[2] = 0;
          }
  QRcode_free(q);
  return p;
}

const imaging::Picture& picture() {
  static const imaging::Picture p = code_picture();
  return p;
}

void BM_ScanCheck(benchmark::State& state) {
  readback::CodeScanner scanner;
  const imaging::Picture& p = picture();
  for (auto _ : state) {
    readback::Bytes d = scanner.scan_pil(p);
    if (d.data != kData) state.SkipWithError("wrong data");
    benchmark::DoNotOptimize(d);
  }
  state.counters["px"] = p.width;
}

// A zbar scanner set up once as the scan check sets up its own.
zbar_image_scanner_t* bare_scanner() {
  zbar_image_scanner_t* sc = zbar_image_scanner_create();
  zbar_image_scanner_set_config(sc, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(sc, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_scanner_parse_config(sc, "x-density=1");
  zbar_image_scanner_parse_config(sc, "y-density=1");
  return sc;
}

// One bare scan of the grey buffer; true when it read the data.
bool bare_scan(zbar_image_scanner_t* sc, const imaging::Picture& grey) {
  zbar_image_t* im = zbar_image_create();
  zbar_image_set_format(im, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(im, static_cast<unsigned>(grey.width), static_cast<unsigned>(grey.height));
  zbar_image_set_data(im, grey.data.data(), grey.data.size(), nullptr);
  zbar_scan_image(sc, im);
  const zbar_symbol_t* s = zbar_image_first_symbol(im);
  const bool ok = s && std::string(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s)) == kData;
  zbar_image_destroy(im);
  return ok;
}

void BM_BareZbar(benchmark::State& state) {
  const imaging::Picture grey = readback::grey_for_scan(picture());
  zbar_image_scanner_t* sc = bare_scanner();
  for (auto _ : state)
    if (!bare_scan(sc, grey)) state.SkipWithError("wrong data");
  zbar_image_scanner_destroy(sc);
  state.counters["px"] = grey.width;
}

// The two scans taken in turn, so that load from elsewhere on the machine
// falls on both alike; medians of the single times in ms.
std::pair<double, double> interleaved(int rounds) {
  using clock = std::chrono::steady_clock;
  readback::CodeScanner scanner;
  zbar_image_scanner_t* sc = bare_scanner();
  const imaging::Picture& p = picture();
  const imaging::Picture grey = readback::grey_for_scan(p);
  std::vector<double> ours, bare;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = clock::now();
    benchmark::DoNotOptimize(scanner.scan_pil(p));
    auto t1 = clock::now();
    benchmark::DoNotOptimize(bare_scan(sc, grey));
    auto t2 = clock::now();
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    bare.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  zbar_image_scanner_destroy(sc);
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  return {median(ours), median(bare)};
}

// The preparation alone (RGBA over white to grey), for reading the figures.
void BM_GreyPreparation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readback::grey_for_scan(picture()));
}

// Repetitions, because the machine is shared: the ratio is taken of the
// fastest repetition of each, which other load disturbs least.
BENCHMARK(BM_ScanCheck)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_BareZbar)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_GreyPreparation)->Unit(benchmark::kMillisecond)->Repetitions(7);

// Keeps the fastest real time per iteration of every benchmark for the
// ratio and shows only the summaries of the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration) {
        if (r.iterations == 0) continue;
        const std::string name = r.run_name.function_name;
        const double t = r.GetAdjustedRealTime();
        auto it = times.find(name);
        if (it == times.end() || t < it->second) times[name] = t;
      } else {
        shown.push_back(r);
      }
    }
    ConsoleReporter::ReportRuns(shown.empty() ? runs : shown);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto check = reporter.times.find("BM_ScanCheck"), bare = reporter.times.find("BM_BareZbar");
  if (check != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
    std::printf("fastest: scan check %.3f ms, bare zbar %.3f ms; scan check / bare zbar = %.3f (goal <= 1.10)\n",
                check->second, bare->second, check->second / bare->second);
  const auto [ours, bare2] = interleaved(300);
  std::printf("interleaved, 300 rounds: scan check %.3f ms, bare zbar %.3f ms (medians); ratio = %.3f (goal <= 1.10)\n",
              ours, bare2, ours / bare2);
  benchmark::Shutdown();
  return 0;
}
