// The scan check of a version-5 code at 12 pixels a module (as the program
// renders it: RGBA, a border of 2 modules, 492 pixels) against a bare zbar
// scan of the same grey picture, in the same run. The check as the design
// document makes it: the view picture's RGB bands shrunk to at most 7 pixels
// a module (here halved to 246 pixels) and made grey in one pass, then
// scanned; a full rendering is read at its own 492 pixels as well. Prints
// the ratios, the preparation alone, and the step-by-step preparation it
// replaces (RGB copy, resize, grey).
//
// Two cache states: the same picture checked again and again (as the last
// check and scan left it in the caches), and, as in the program, a picture
// rendered just before its check. For the second, the picture is drawn
// again untimed before every check and before every bare scan alike. The
// heap is set as the program sets it at start-up.
#include <benchmark/benchmark.h>
#include <qrencode.h>
#include <zbar.h>
// After zbar's header: its C++ part names Error, which ZXing's headers define too.
#define ZX_USE_UTF8 1  // the library's coming text form; only bytes() is used
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "imaging/convert.h"
#include "imaging/memory.h"
#include "imaging/resize.h"
#include "readback/readback.h"

using namespace zbar;

namespace {

const std::string kData = "https://www.Glyphora.app/bench?id=0123456789";

// The code's modules, made once.
const QRcode* symbol() {
  static const QRcode* q = [] {
    QRcode* c = QRcode_encodeString8bit(kData.c_str(), 5, QR_ECLEVEL_M);
    if (!c || c->version != 5) throw std::runtime_error("libqrencode did not make a version-5 code");
    return c;
  }();
  return q;
}

constexpr int kModulePx = 12, kBorder = 2;

// Draws the code into p (RGBA, of the code's size) as a renderer writes it:
// the light page, then the dark modules, top to bottom.
void render(imaging::Picture& p) {
  const QRcode* q = symbol();
  const int s = kModulePx, border = kBorder;
  std::fill(p.data.begin(), p.data.end(), uint8_t{255});
  for (int r = 0; r < q->width; ++r)
    for (int y = 0; y < s; ++y)
      for (int c = 0; c < q->width; ++c)
        if (q->data[r * q->width + c] & 1)
          for (int x = 0; x < s; ++x) {
            uint8_t* px = p.px((border + c) * s + x, (border + r) * s + y);
            px[0] = px[1] = px[2] = 0;
          }
}

imaging::Picture code_picture() {
  const int e = (symbol()->width + 2 * kBorder) * kModulePx;
  imaging::Picture p(imaging::Mode::RGBA, e, e, 255);
  render(p);
  return p;
}

const imaging::Picture& picture() {
  static const imaging::Picture p = code_picture();
  return p;
}

// The one resize of the scan size: 492 / 41 modules = 12 > 7, halved once.
std::vector<readback::ScanStep> steps() { return {{picture().width / 2, picture().height / 2}}; }

// The check's grey picture at the scan size (what zbar gets), and at the
// picture's own size.
imaging::Picture scan_grey() { return readback::grey_for_scan(picture(), steps(), true); }
imaging::Picture full_grey() { return readback::grey_for_scan(picture(), {}, true); }

// The scaled read: the fused preparation and the scan.
readback::Bytes check_scaled(readback::CodeScanner& scanner, const imaging::Picture& pic = picture()) {
  return scanner.scan_pil(readback::grey_for_scan(pic, steps(), true));
}
// Both reads, as the check of a full rendering makes them.
readback::Bytes check_both(readback::CodeScanner& scanner) {
  readback::Bytes a = check_scaled(scanner);
  readback::Bytes b = scanner.scan_pil(readback::grey_for_scan(picture(), {}, true));
  if (a.data != b.data) throw std::runtime_error("the two reads differ");
  return a;
}

void BM_ScanCheck(benchmark::State& state) {
  readback::CodeScanner scanner;
  for (auto _ : state) {
    readback::Bytes d = check_scaled(scanner);
    if (d.data != kData) state.SkipWithError("wrong data");
    benchmark::DoNotOptimize(d);
  }
  state.counters["px"] = picture().width / 2;
}

void BM_ScanCheckBothReads(benchmark::State& state) {
  readback::CodeScanner scanner;
  for (auto _ : state) {
    readback::Bytes d = check_both(scanner);
    if (d.data != kData) state.SkipWithError("wrong data");
    benchmark::DoNotOptimize(d);
  }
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

// One bare scan of a grey buffer; true when it read the data.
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

void bare_loop(benchmark::State& state, const imaging::Picture& grey) {
  zbar_image_scanner_t* sc = bare_scanner();
  for (auto _ : state)
    if (!bare_scan(sc, grey)) state.SkipWithError("wrong data");
  zbar_image_scanner_destroy(sc);
  state.counters["px"] = grey.width;
}
void BM_BareZbar(benchmark::State& state) { bare_loop(state, scan_grey()); }
void BM_BareZbarFullSize(benchmark::State& state) { bare_loop(state, full_grey()); }

// The written-size read of the full picture (492 pixels): zxing-cpp with its
// defaults and zbar over every pixel line, beside the form it replaced
// (zxing-cpp without its downscaled tries and zbar over every third line),
// which missed codes of 2 and 3 pixels a module.
void BM_WrittenSizeRead(benchmark::State& state) {
  readback::CodeScanner scanner;
  const imaging::Picture full = full_grey();
  for (auto _ : state)
    if (scanner.read_written_size(full).data != kData) state.SkipWithError("wrong data");
}
void BM_WrittenSizeReadEveryThirdLine(benchmark::State& state) {
  zbar_image_scanner_t* sc = bare_scanner();
  zbar_image_scanner_set_config(sc, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  zbar_image_scanner_parse_config(sc, "x-density=3");
  zbar_image_scanner_parse_config(sc, "y-density=3");
  const imaging::Picture full = full_grey();
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryDownscale(false).setTryRotate(false);
  for (auto _ : state) {
    const ZXing::Results r =
        ZXing::ReadBarcodes(ZXing::ImageView(full.data.data(), full.width, full.height, ZXing::ImageFormat::Lum), hints);
    if (r.size() != 1 || !bare_scan(sc, full)) state.SkipWithError("wrong data");
  }
  zbar_image_scanner_destroy(sc);
}

// As in the program, where the check follows the rendering of its picture:
// the picture is drawn afresh, untimed, before every check, and before every
// bare scan alike, so that both meet the caches a rendering leaves.
void BM_ScanCheckAfterRender(benchmark::State& state) {
  readback::CodeScanner scanner;
  imaging::Picture pic = code_picture();
  for (auto _ : state) {
    state.PauseTiming();
    render(pic);
    state.ResumeTiming();
    readback::Bytes d = check_scaled(scanner, pic);
    if (d.data != kData) state.SkipWithError("wrong data");
    benchmark::DoNotOptimize(d);
  }
}
void BM_BareZbarAfterRender(benchmark::State& state) {
  zbar_image_scanner_t* sc = bare_scanner();
  const imaging::Picture grey = scan_grey();
  imaging::Picture pic = code_picture();
  for (auto _ : state) {
    state.PauseTiming();
    render(pic);
    state.ResumeTiming();
    if (!bare_scan(sc, grey)) state.SkipWithError("wrong data");
  }
  zbar_image_scanner_destroy(sc);
  benchmark::DoNotOptimize(pic.data.data());
}
void BM_GreyPreparationAfterRender(benchmark::State& state) {
  imaging::Picture pic = code_picture();
  for (auto _ : state) {
    state.PauseTiming();
    render(pic);
    state.ResumeTiming();
    benchmark::DoNotOptimize(readback::grey_for_scan(pic, steps(), true));
  }
}

// The preparation alone: fused, and step by step as it was made before.
void BM_GreyPreparation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readback::grey_for_scan(picture(), steps(), true));
}
void BM_GreyPreparationStepByStep(benchmark::State& state) {
  for (auto _ : state) {
    imaging::Picture rgb = imaging::convert(picture(), imaging::Mode::RGB);
    imaging::Picture half = imaging::resize_extent(rgb, rgb.width / 2, rgb.height / 2, imaging::Filter::BILINEAR);
    benchmark::DoNotOptimize(readback::grey_for_scan(half));
  }
}

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double>& v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The two sides taken in turn, so that load from elsewhere on the machine
// falls on both alike; medians of the single times in ms.
struct Interleaved {
  double scaled, both, bare, bareFull;
};
Interleaved interleaved(int rounds) {
  readback::CodeScanner scanner;
  zbar_image_scanner_t* sc = bare_scanner();
  const imaging::Picture grey = scan_grey(), full = full_grey();
  std::vector<double> scaled, both, bare, bareFull;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(check_scaled(scanner));
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(bare_scan(sc, grey));
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(check_both(scanner));
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(bare_scan(sc, full));
    auto t4 = Clock::now();
    scaled.push_back(ms(t0, t1));
    bare.push_back(ms(t1, t2));
    both.push_back(ms(t2, t3));
    bareFull.push_back(ms(t3, t4));
  }
  zbar_image_scanner_destroy(sc);
  return {median(scaled), median(both), median(bare), median(bareFull)};
}

// The same, the picture drawn afresh untimed before each check and each bare
// scan.
std::pair<double, double> interleaved_after_render(int rounds) {
  readback::CodeScanner scanner;
  zbar_image_scanner_t* sc = bare_scanner();
  const imaging::Picture grey = scan_grey();
  imaging::Picture pic = code_picture();
  std::vector<double> check, bare;
  for (int i = 0; i < rounds; ++i) {
    render(pic);
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(check_scaled(scanner, pic));
    auto t1 = Clock::now();
    render(pic);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(bare_scan(sc, grey));
    auto t3 = Clock::now();
    check.push_back(ms(t0, t1));
    bare.push_back(ms(t2, t3));
  }
  zbar_image_scanner_destroy(sc);
  return {median(check), median(bare)};
}

// Repetitions, because the machine is shared: the ratio is taken of the
// fastest repetition of each, which other load disturbs least.
BENCHMARK(BM_ScanCheck)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_BareZbar)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_ScanCheckBothReads)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_BareZbarFullSize)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_WrittenSizeRead)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_WrittenSizeReadEveryThirdLine)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_ScanCheckAfterRender)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_BareZbarAfterRender)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_GreyPreparation)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_GreyPreparationAfterRender)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_GreyPreparationStepByStep)->Unit(benchmark::kMicrosecond)->Repetitions(7);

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
  double get(const std::string& name) const {
    auto it = times.find(name);
    return it == times.end() ? 0 : it->second;
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  imaging::keep_picture_memory();  // as the program sets its heap at start-up
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double check = reporter.get("BM_ScanCheck"), bare = reporter.get("BM_BareZbar"),
               both = reporter.get("BM_ScanCheckBothReads"), bareFull = reporter.get("BM_BareZbarFullSize");
  const double checkR = reporter.get("BM_ScanCheckAfterRender"), bareR = reporter.get("BM_BareZbarAfterRender");
  if (check > 0 && bare > 0)
    std::printf("same picture again, fastest: scan check %.3f ms, bare zbar of its grey picture %.3f ms; "
                "ratio = %.3f (goal <= 1.05)\n",
                check, bare, check / bare);
  if (both > 0 && bare > 0 && bareFull > 0)
    std::printf("same picture again, fastest: both reads %.3f ms; / bare zbar at the scan size = %.3f; "
                "/ bare zbar of both pictures (%.3f ms) = %.3f\n",
                both, both / bare, bare + bareFull, both / (bare + bareFull));
  const double wr = reporter.get("BM_WrittenSizeRead"), wr3 = reporter.get("BM_WrittenSizeReadEveryThirdLine");
  if (wr > 0 && wr3 > 0)
    std::printf("written-size read of the %d-pixel picture, fastest: %.3f ms (every line) against %.3f ms (every "
                "third line, the form before): %.2fx\n",
                picture().width, wr, wr3, wr / wr3);
  if (checkR > 0 && bareR > 0)
    std::printf("picture rendered before each, fastest: scan check %.3f ms, bare zbar of its grey picture %.3f ms; "
                "ratio = %.3f (goal <= 1.05)\n",
                checkR, bareR, checkR / bareR);
  const auto r = interleaved(300);
  std::printf("same picture again, interleaved, 300 rounds (medians): scan check %.3f ms, bare zbar %.3f ms, "
              "ratio = %.3f (goal <= 1.05)\n",
              r.scaled, r.bare, r.scaled / r.bare);
  std::printf("same picture again, interleaved, 300 rounds (medians): both reads %.3f ms; / bare zbar at the scan "
              "size = %.3f; / bare zbar of both pictures (%.3f ms) = %.3f\n",
              r.both, r.both / r.bare, r.bare + r.bareFull, r.both / (r.bare + r.bareFull));
  const auto f = interleaved_after_render(300);
  std::printf("picture rendered before each, interleaved, 300 rounds (medians): scan check %.3f ms, bare zbar "
              "%.3f ms, ratio = %.3f (goal <= 1.05)\n",
              f.first, f.second, f.first / f.second);
  benchmark::Shutdown();
  return 0;
}
