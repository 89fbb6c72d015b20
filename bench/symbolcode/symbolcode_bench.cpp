// make() with automatic mask choice beside libqrencode on the same inputs:
// (a) a 46-character URL at level H. As 8-bit data it needs version 6 (version 5
//     at H holds 44 bytes), so it runs there beside QRcode_encodeString8bit;
//     the same URL in upper case fits version 5 in alphanumeric mode, beside
//     QRcode_encodeString, which chooses that mode itself;
// (b) 1000 bytes at level L in the smallest version that holds them, beside
//     QRcode_encodeString8bit.
// The encoder object is built once per version and level, as its callers keep
// it; its construction is timed on its own.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdio>
#include <map>
#include <string>

#include "symbolcode/symbolcode.h"

using namespace symbolcode;

namespace {

const std::string& url() {
  static const std::string s = "https://www.glyphora.example/shop/item?id=4711";  // 46 characters
  return s;
}

const std::string& url_upper() {
  static const std::string s = "HTTPS://WWW.GLYPHORA.EXAMPLE/SHOP/ITEM/4711/AB";  // 46 characters
  return s;
}

const std::string& kilobyte() {
  static const std::string s = [] {
    std::string t(1000, ' ');
    unsigned x = 12345;
    const char* alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:/?=&";
    for (auto& c : t) c = alphabet[(x = x * 1103515245u + 12345u) >> 16 & 63];
    return t;
  }();
  return s;
}

// The smallest version whose byte capacity at the level holds `bytes` bytes.
int smallest_version(int bytes, int level) {
  for (int v = 1; v <= 40; ++v) {
    int data = 0;
    for (const auto& b : RSBlock::get_rs_blocks(v, level)) data += b.data_count;
    const int count_bits = SymbolUtil::getLengthInBits(SymbolMode::MODE_8BIT_BYTE, v);
    if (4 + count_bits + 8 * bytes <= 8 * data) return v;
  }
  return 40;
}

QRecLevel peer_level(int level) {
  return level == ErrorCorrectLevel::L ? QR_ECLEVEL_L
         : level == ErrorCorrectLevel::M ? QR_ECLEVEL_M
         : level == ErrorCorrectLevel::Q ? QR_ECLEVEL_Q
                                         : QR_ECLEVEL_H;
}

void ours(benchmark::State& state, const std::string& data, int version, int level) {
  SymbolCode qr(version, level);
  for (auto _ : state) {
    qr.clear_data();
    qr.add_data_8bit(data);
    benchmark::DoNotOptimize(qr.make());
  }
}

void peer(benchmark::State& state, const std::string& data, int version, int level) {
  for (auto _ : state) {
    QRcode* code = QRcode_encodeString8bit(data.c_str(), version, peer_level(level));
    if (!code || code->version != version) state.SkipWithError("libqrencode failed");
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  }
}

void ours_alpha(benchmark::State& state, const std::string& data, int version, int level) {
  SymbolCode qr(version, level);
  for (auto _ : state) {
    qr.clear_data();
    qr.add_data_alpha(data);
    benchmark::DoNotOptimize(qr.make());
  }
}

void peer_string(benchmark::State& state, const std::string& data, int version, int level) {
  for (auto _ : state) {
    QRcode* code = QRcode_encodeString(data.c_str(), version, peer_level(level), QR_MODE_8, 1);
    if (!code || code->version != version) state.SkipWithError("libqrencode failed");
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  }
}

void construction(benchmark::State& state, int version, int level) {
  for (auto _ : state) {
    SymbolCode qr(version, level);
    benchmark::DoNotOptimize(qr.module_count);
  }
}

// Keeps the time per iteration of every run, for the ratios at the end.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        ns[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations) * 1e9;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int H = ErrorCorrectLevel::H, L = ErrorCorrectLevel::L;
  const int big = smallest_version(static_cast<int>(kilobyte().size()), L);
  const int url_v = smallest_version(static_cast<int>(url().size()), H);
  const std::string u8 = "url46_8bit_H_v" + std::to_string(url_v);
  benchmark::RegisterBenchmark((u8 + "/symbolcode").c_str(), ours, url(), url_v, H);
  benchmark::RegisterBenchmark((u8 + "/libqrencode").c_str(), peer, url(), url_v, H);
  benchmark::RegisterBenchmark("url46_alnum_H_v5/symbolcode", ours_alpha, url_upper(), 5, H);
  benchmark::RegisterBenchmark("url46_alnum_H_v5/libqrencode", peer_string, url_upper(), 5, H);
  const std::string kb = "bytes1000_L_v" + std::to_string(big);
  benchmark::RegisterBenchmark((kb + "/symbolcode").c_str(), ours, kilobyte(), big, L);
  benchmark::RegisterBenchmark((kb + "/libqrencode").c_str(), peer, kilobyte(), big, L);
  benchmark::RegisterBenchmark("construction_H_v5", construction, 5, H);
  benchmark::RegisterBenchmark(("construction_L_v" + std::to_string(big)).c_str(), construction, big, L);

  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nratio symbolcode / libqrencode (goal <= 1.0):\n");
  for (const std::string& name : {u8, std::string("url46_alnum_H_v5"), kb}) {
    auto a = reporter.ns.find(name + "/symbolcode"), b = reporter.ns.find(name + "/libqrencode");
    if (a == reporter.ns.end() || b == reporter.ns.end()) continue;
    std::printf("  %-20s %10.0f ns vs %10.0f ns: %.2fx\n", name.c_str(), a->second, b->second, a->second / b->second);
  }
  return 0;
}
