// make() with automatic mask choice beside libqrencode on the same inputs:
// (a) a 46-character URL at level H. As 8-bit data it needs version 6 (version 5
//     at H holds 44 bytes), so it runs there beside QRcode_encodeString8bit;
//     the same URL in upper case fits version 5 in alphanumeric mode, beside
//     QRcode_encodeString, which chooses that mode itself;
// (b) 1000 bytes at level L in the smallest version that holds them, beside
//     QRcode_encodeString8bit.
// The encoder object is built once per version and level, as its callers keep
// it; its construction is timed on its own, and a one-off symbol (object built
// for it) at 5-H and at the kilobyte's version runs beside libqrencode too.
// Last, both sides of every case taken in turn (interleaved medians).
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdio>
#include <string>

#include "ratios.h"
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

// `add` is the SymbolCode entry for the data's mode.
void ours(benchmark::State& state, const std::string& data, int version, int level,
          void (SymbolCode::*add)(std::string)) {
  SymbolCode qr(version, level);
  for (auto _ : state) {
    qr.clear_data();
    (qr.*add)(data);
    benchmark::DoNotOptimize(qr.make());
  }
}

// libqrencode's two entries: the data as 8-bit bytes, and a string whose mode
// it chooses itself.
QRcode* peer_8bit(const std::string& data, int version, QRecLevel level) {
  return QRcode_encodeString8bit(data.c_str(), version, level);
}
QRcode* peer_own_mode(const std::string& data, int version, QRecLevel level) {
  return QRcode_encodeString(data.c_str(), version, level, QR_MODE_8, 1);
}

void peer(benchmark::State& state, const std::string& data, int version, int level,
          QRcode* (*encode)(const std::string&, int, QRecLevel)) {
  for (auto _ : state) {
    QRcode* code = encode(data, version, peer_level(level));
    if (!code || code->version != version) state.SkipWithError("libqrencode failed");
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  }
}

// A one-off symbol: the encoder object is built for it.
void oneoff(benchmark::State& state, const std::string& data, int version, int level,
            void (SymbolCode::*add)(std::string)) {
  for (auto _ : state) {
    SymbolCode qr(version, level);
    (qr.*add)(data);
    benchmark::DoNotOptimize(qr.make());
  }
}

void construction(benchmark::State& state, int version, int level) {
  for (auto _ : state) {
    SymbolCode qr(version, level);
    benchmark::DoNotOptimize(qr.module_count);
  }
}

// Both sides taken in turn, so that load from elsewhere on the machine falls
// on both alike: medians of single symbols, kept object and one-off.
void print_interleaved(const char* name, const std::string& data, int version, int level,
                       void (SymbolCode::*add)(std::string), QRcode* (*encode)(const std::string&, int, QRecLevel),
                       int rounds) {
  SymbolCode kept(version, level);
  auto peerOnce = [&] {
    QRcode* code = encode(data, version, peer_level(level));
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  };
  const auto [warm, peerWarm] = benchratio::interleaved_medians(
      rounds,
      [&] {
        kept.clear_data();
        (kept.*add)(data);
        benchmark::DoNotOptimize(kept.make());
      },
      peerOnce);
  const auto [oneOff, peerOneOff] = benchratio::interleaved_medians(
      rounds,
      [&] {
        SymbolCode qr(version, level);
        (qr.*add)(data);
        benchmark::DoNotOptimize(qr.make());
      },
      peerOnce);
  std::printf("  %-22s kept %.4f ms vs %.4f ms: %.2fx; one-off %.4f ms vs %.4f ms: %.2fx\n", name, warm, peerWarm,
              warm / peerWarm, oneOff, peerOneOff, oneOff / peerOneOff);
}

}  // namespace

int main(int argc, char** argv) {
  const int H = ErrorCorrectLevel::H, L = ErrorCorrectLevel::L;
  const int big = smallest_version(static_cast<int>(kilobyte().size()), L);
  const int url_v = smallest_version(static_cast<int>(url().size()), H);
  const std::string u8 = "url46_8bit_H_v" + std::to_string(url_v);
  benchmark::RegisterBenchmark((u8 + "/symbolcode").c_str(), ours, url(), url_v, H, &SymbolCode::add_data_8bit);
  benchmark::RegisterBenchmark((u8 + "/libqrencode").c_str(), peer, url(), url_v, H, peer_8bit);
  benchmark::RegisterBenchmark("url46_alnum_H_v5/symbolcode", ours, url_upper(), 5, H, &SymbolCode::add_data_alpha);
  benchmark::RegisterBenchmark("url46_alnum_H_v5/libqrencode", peer, url_upper(), 5, H, peer_own_mode);
  const std::string kb = "bytes1000_L_v" + std::to_string(big);
  benchmark::RegisterBenchmark((kb + "/symbolcode").c_str(), ours, kilobyte(), big, L, &SymbolCode::add_data_8bit);
  benchmark::RegisterBenchmark((kb + "/libqrencode").c_str(), peer, kilobyte(), big, L, peer_8bit);
  const std::string okb = "oneoff_" + kb;
  benchmark::RegisterBenchmark("oneoff_alnum_H_v5/symbolcode", oneoff, url_upper(), 5, H, &SymbolCode::add_data_alpha);
  benchmark::RegisterBenchmark("oneoff_alnum_H_v5/libqrencode", peer, url_upper(), 5, H, peer_own_mode);
  benchmark::RegisterBenchmark((okb + "/symbolcode").c_str(), oneoff, kilobyte(), big, L, &SymbolCode::add_data_8bit);
  benchmark::RegisterBenchmark((okb + "/libqrencode").c_str(), peer, kilobyte(), big, L, peer_8bit);
  benchmark::RegisterBenchmark("construction_H_v5", construction, 5, H);
  benchmark::RegisterBenchmark(("construction_L_v" + std::to_string(big)).c_str(), construction, big, L);

  benchmark::Initialize(&argc, argv);
  benchratio::Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  reporter.print_ratios("ratio symbolcode / libqrencode, encoder object kept (goal <= 0.3):",
                        {u8, "url46_alnum_H_v5", kb}, "symbolcode", "libqrencode");
  reporter.print_ratios("ratio symbolcode / libqrencode, one-off symbol with its construction (goal <= 1.0):",
                        {"oneoff_alnum_H_v5", okb}, "symbolcode", "libqrencode");
  std::printf("\ninterleaved medians, symbolcode / libqrencode (goals: kept <= 0.3, one-off <= 1.0):\n");
  print_interleaved(u8.c_str(), url(), url_v, H, &SymbolCode::add_data_8bit, peer_8bit, 2000);
  print_interleaved("url46_alnum_H_v5", url_upper(), 5, H, &SymbolCode::add_data_alpha, peer_own_mode, 2000);
  print_interleaved(kb.c_str(), kilobyte(), big, L, &SymbolCode::add_data_8bit, peer_8bit, 300);
  return 0;
}
