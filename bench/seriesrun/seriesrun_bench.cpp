// A 100-row sheet made into PNG files and into CMYK TIFF files (each read
// back and scanned) on the application's design document, beside the same
// rows through a minimal peer pipeline: libqrencode encodes, a plain render at
// the same module size and border, libpng writes the file with its default
// settings and reads it back, and zbar scans the grey picture at the scale of
// our scan check. Printed: codes per second of both, ours / peer per code, and
// the share of each step. Wall time holds our writes' fsync (the atomic
// write), which the peer does without; processor time is given beside it.
// The heap is set as the program sets it at start-up.
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>
#include <qrencode.h>
#include <unistd.h>
#include <zbar.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "appconf/appconf.h"
#include "imaging/memory.h"
#include "imaging/png_io.h"
#include "imaging/tiff_io.h"
#include "rasterfile/rasterfile.h"
#include "seriesrun/codemaker.h"
#include "seriesrun/columns.h"
#include "seriesrun/seriesrun.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kVersion = 6;
constexpr int kModulePixels = 12;  // the project defaults
constexpr int kBorderModules = 2;

// Seconds per named step, summed over the timed iterations, and the codes made.
struct Steps {
  std::vector<std::pair<std::string, double>> seconds;
  long codes = 0;
  double total = 0;  // wall time
  double cpu = 0;    // this process's processor time
  void add(const std::string& step, double s) {
    for (auto& [n, v] : seconds)
      if (n == step) {
        v += s;
        return;
      }
    seconds.emplace_back(step, s);
  }
  // One code's steps from the times between them.
  void add_code(const char* write, Clock::time_point s0, Clock::time_point s1, Clock::time_point s2,
                Clock::time_point s3, Clock::time_point s4) {
    add("encode+render", std::chrono::duration<double>(s1 - s0).count());
    add(write, std::chrono::duration<double>(s2 - s1).count());
    add("read back", std::chrono::duration<double>(s3 - s2).count());
    add("scan", std::chrono::duration<double>(s4 - s3).count());
    ++codes;
  }
};
std::map<std::string, Steps>& results() {
  static std::map<std::string, Steps> r;
  return r;
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double cpu_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

fs::path bench_dir(const char* what) {
  fs::path dir = fs::temp_directory_path() / ("seriesrun_bench_" + std::string(what) + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> sheet_rows() {
  std::vector<std::string> rows;
  seriesrun::DataSetTable table(seriesrun::DATA_COLUMNS, std::string(SERIES_BENCH_DIR) + "/rows100.xls");
  seriesrun::SeriesRun run(fs::temp_directory_path().string(), false);
  table.reset();
  for (seriesrun::DataSet* D; (D = table.next());) rows.push_back(run.get_data(*D));
  return rows;
}

// A new project on the application's own design document; version 6,
// level M holds the sheet's web addresses.
void bench_project() {
  appconf::new_project();
  seriesrun::set_design_document(nullptr);
  appconf::qr().set_attr("version", kVersion);
  appconf::qr().set_attr("ecl", 0);
}

void run_series(benchmark::State& state, bool tif) {
  bench_project();
  fs::path dir = bench_dir(tif ? "tif" : "png");
  Steps& st = results()[tif ? "ours_tif" : "ours_png"];
  for (auto _ : state) {
    auto t0 = Clock::now();
    const double c0 = cpu_now();
    seriesrun::DataSetTable table(seriesrun::DATA_COLUMNS, std::string(SERIES_BENCH_DIR) + "/rows100.xls");
    seriesrun::SeriesRun run(dir.string(), tif);
    table.reset();
    run.check(table);
    table.reset();
    st.add("sheet", since(t0));
    for (seriesrun::DataSet* D; (D = table.next());) {
      // process_data_set in its steps, each timed alone.
      auto s0 = Clock::now();
      std::string name = run.output_name(*D);
      run.data = run.get_data(*D);
      run._generate(run.data, true);
      auto s1 = Clock::now();
      run.filename = run.gen.export_file(name, tif);
      auto s2 = Clock::now();
      imaging::PicturePtr picture = run.qrI->open_image_file(run.filename);
      auto s3 = Clock::now();
      run.scanResult = run.qrI->scan_pil(picture);
      auto s4 = Clock::now();
      st.add_code(tif ? "write TIFF" : "write PNG", s0, s1, s2, s3, s4);
    }
    st.total += since(t0);
    st.cpu += cpu_now() - c0;
  }
  fs::remove_all(dir);
  state.counters["codes_per_s"] = st.codes / st.total;
}

// ---- the peer pipeline

void png_write_file(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng write failed");
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

std::vector<uint8_t> png_read_file(const std::string& path, int& w, int& h) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) throw std::runtime_error("cannot read " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> rgb;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng read failed");
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  w = static_cast<int>(png_get_image_width(png, info));
  h = static_cast<int>(png_get_image_height(png, info));
  rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (int y = 0; y < h; ++y) png_read_row(png, rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return rgb;
}

// The scan check's scale: divided by 2 (or 3, 5, 7) while above 7 pixels a module.
int scan_factor(int width, int modules) {
  int f = 1;
  for (int w = width; w / modules > 7;) {
    int d = w % 2 == 0 ? 2 : w % 3 == 0 ? 3 : w % 5 == 0 ? 5 : w % 7 == 0 ? 7 : 2;
    w /= d;
    f *= d;
  }
  return f;
}

void peer_series(benchmark::State& state) {
  const std::vector<std::string> rows = sheet_rows();
  fs::path dir = bench_dir("peer");
  Steps& st = results()["peer"];
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_scanner_parse_config(scanner, "x-density=1");
  zbar::zbar_image_scanner_parse_config(scanner, "y-density=1");
  for (auto _ : state) {
    auto t0 = Clock::now();
    const double c0 = cpu_now();
    int i = 0;
    for (const std::string& data : rows) {
      auto s0 = Clock::now();
      QRcode* code = QRcode_encodeString8bit(data.c_str(), kVersion, QR_ECLEVEL_M);
      if (!code) {
        state.SkipWithError("libqrencode failed");
        break;
      }
      const int n = code->width, side = (n + 2 * kBorderModules) * kModulePixels;
      std::vector<uint8_t> rgb(static_cast<size_t>(side) * static_cast<size_t>(side) * 3, 255);
      for (int my = 0; my < n; ++my)
        for (int mx = 0; mx < n; ++mx) {
          if (!(code->data[my * n + mx] & 1)) continue;
          for (int y = 0; y < kModulePixels; ++y) {
            uint8_t* p = rgb.data() + ((static_cast<size_t>((my + kBorderModules) * kModulePixels + y) * side) +
                                       static_cast<size_t>((mx + kBorderModules) * kModulePixels)) * 3;
            std::fill(p, p + kModulePixels * 3, uint8_t{0});
          }
        }
      QRcode_free(code);
      auto s1 = Clock::now();
      const std::string path = (dir / ("code" + std::to_string(++i) + ".png")).string();
      png_write_file(path, rgb, side, side);
      auto s2 = Clock::now();
      int w = 0, h = 0;
      std::vector<uint8_t> back = png_read_file(path, w, h);
      auto s3 = Clock::now();
      const int f = scan_factor(w, n + 2 * kBorderModules);
      const int gw = w / f, gh = h / f;
      std::vector<uint8_t> grey(static_cast<size_t>(gw) * static_cast<size_t>(gh));
      for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
          const uint8_t* p = back.data() + (static_cast<size_t>(y * f) * static_cast<size_t>(w) + static_cast<size_t>(x * f)) * 3;
          grey[static_cast<size_t>(y) * static_cast<size_t>(gw) + static_cast<size_t>(x)] =
              static_cast<uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
        }
      zbar::zbar_image_t* image = zbar::zbar_image_create();
      zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
      zbar::zbar_image_set_size(image, static_cast<unsigned>(gw), static_cast<unsigned>(gh));
      zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
      bool ok = false;
      if (zbar::zbar_scan_image(scanner, image) > 0) {
        const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image);
        ok = s && std::string(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s)) == data;
      }
      zbar::zbar_image_destroy(image);
      if (!ok) state.SkipWithError("peer scan-back mismatch");
      auto s4 = Clock::now();
      st.add_code("write PNG", s0, s1, s2, s3, s4);
    }
    st.total += since(t0);
    st.cpu += cpu_now() - c0;
  }
  zbar::zbar_image_scanner_destroy(scanner);
  fs::remove_all(dir);
  state.counters["codes_per_s"] = st.codes / st.total;
}

// The sizes of the 100 PNG files: the export form against the earlier one
// (the view picture as it is, RGBA, libpng's default filter and level).
void print_png_sizes() {
  bench_project();
  seriesrun::CodeMaker maker;
  size_t now = 0, before = 0, worst = 0;
  double worstRatio = 0;
  for (const std::string& data : sheet_rows()) {
    maker.generate(data);
    const size_t a = imaging::encode_png_export(*maker.im, 300.0).size(), b = imaging::encode_png(*maker.im, 300.0).size();
    now += a;
    before += b;
    if (static_cast<double>(a) / static_cast<double>(b) > worstRatio) {
      worstRatio = static_cast<double>(a) / static_cast<double>(b);
      worst = a;
    }
  }
  std::printf("  PNG sizes of the 100 codes: %zu bytes exported against %zu bytes with the earlier settings (%.3fx; "
              "largest file ratio %.3fx at %zu bytes)\n",
              now, before, static_cast<double>(now) / static_cast<double>(before), worstRatio, worst);
}

// libtiff's own LZW coding of the same CMYK samples (no predictor, its
// default strips), as the TIFF files were written before.
size_t libtiff_lzw_size(const imaging::Picture& cmyk) {
  const fs::path f = fs::temp_directory_path() / ("seriesrun_bench_lzw" + std::to_string(::getpid()) + ".tif");
  TIFF* t = TIFFOpen(f.c_str(), "w");
  if (!t) throw std::runtime_error("cannot write " + f.string());
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(cmyk.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(cmyk.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  const uint32_t rps = TIFFDefaultStripSize(t, 0);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
  const size_t stride = static_cast<size_t>(cmyk.width) * 4;
  std::vector<uint8_t> buf;
  for (uint32_t y = 0, s = 0; y < static_cast<uint32_t>(cmyk.height); y += rps, ++s) {
    const uint32_t n = std::min(rps, static_cast<uint32_t>(cmyk.height) - y);
    buf.assign(cmyk.data.begin() + static_cast<std::ptrdiff_t>(y * stride),
               cmyk.data.begin() + static_cast<std::ptrdiff_t>((y + n) * stride));
    TIFFWriteEncodedStrip(t, s, buf.data(), static_cast<tmsize_t>(buf.size()));
  }
  TIFFClose(t);
  const size_t size = static_cast<size_t>(fs::file_size(f));
  fs::remove(f);
  return size;
}

// The sizes of the 100 CMYK TIFF files against libtiff's LZW of the same samples.
void print_tiff_sizes() {
  bench_project();
  seriesrun::CodeMaker maker;
  const fs::path f = fs::temp_directory_path() / ("seriesrun_bench_cmyk" + std::to_string(::getpid()) + ".tif");
  size_t now = 0, before = 0;
  for (const std::string& data : sheet_rows()) {
    maker.generate(data);
    rasterfile::save_cmyk_tiff(*maker.im, f.string(), 300.0);
    now += static_cast<size_t>(fs::file_size(f));
    before += libtiff_lzw_size(imaging::read_tiff(f.string()));
  }
  fs::remove(f);
  std::printf("  CMYK TIFF sizes of the 100 codes: %zu bytes written against %zu bytes with libtiff's LZW (%.3fx)\n", now,
              before, static_cast<double>(now) / static_cast<double>(before));
}

void BM_Series100_Png(benchmark::State& state) { run_series(state, false); }
void BM_Series100_CmykTiff(benchmark::State& state) { run_series(state, true); }
void BM_Series100_Peer(benchmark::State& state) { peer_series(state); }

void print_summary() {
  auto& r = results();
  auto per_code = [&](const char* k) { return r[k].codes ? r[k].total / static_cast<double>(r[k].codes) : 0.0; };
  std::printf("\nseries of 100 rows, version %d, one core (goal: ours <= 1.0x the peer per code, >= 100 codes/s)\n",
              kVersion);
  for (const char* k : {"ours_png", "ours_tif", "peer"}) {
    const Steps& s = r[k];
    if (!s.codes) continue;
    std::printf("  %-9s %7.1f codes/s (%.1f on processor time)", k, s.codes / s.total, s.codes / s.cpu);
    if (std::string(k) != "peer" && r["peer"].codes)
      std::printf("  ratio to peer %.2fx (%.2fx on processor time)", per_code(k) / per_code("peer"),
                  (s.cpu / static_cast<double>(s.codes)) / (r["peer"].cpu / static_cast<double>(r["peer"].codes)));
    std::printf("\n    shares of the wall time:");
    for (const auto& [step, sec] : s.seconds) std::printf(" %s %.0f%%", step.c_str(), 100.0 * sec / s.total);
    std::printf("\n");
  }
}

}  // namespace

BENCHMARK(BM_Series100_Png)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Series100_CmykTiff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Series100_Peer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  imaging::keep_picture_memory();  // as the program sets its heap at start-up
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
  print_png_sizes();
  print_tiff_sizes();
  return 0;
}
