// A 100-row sheet made into PNG files and into CMYK TIFF files by the batch
// engine's own call, SeriesRun::process_data_set, row by row (each file
// written, read back, scanned shrunk to the scan size and read at its
// written size), beside the same rows through a minimal peer pipeline doing
// the same work: libqrencode encodes, a plain render at the same module size
// and border, the file is written as our export writes it and read back,
// zbar scans the grey picture at the scale of our scan check, and the
// picture is read once more at its written size as our engine reads there
// (zxing-cpp and zbar over every pixel line, which must agree). Like for
// like: the peer's PNG is written by libpng with the export's settings (the
// Up filter on every row, zlib level 1 with run-length matching, the
// resolution chunk) and its TIFF by libtiff's own LZW with the same
// horizontal predictor, CMYK, the same strips and tags; both into a
// temporary file in the folder that is synced (fsync) and then renamed into
// place, as our atomic write does. Ours PNG is set against the peer's PNG,
// ours CMYK TIFF against the peer's CMYK TIFF. The engine's document is the
// application's own, seen through a forwarding document that times each of
// its calls: the step shares come from the very calls timed. Rounds
// interleave ours and the peer's, so both meet the same machine load;
// printed are codes per second, ours / peer per round (median and range) and
// where the time goes; processor time is given beside the wall time. The
// heap is set as the program sets it at start-up.
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>
#include <qrencode.h>
#include <fcntl.h>
#include <unistd.h>
#include <zbar.h>
#include <zlib.h>
// After zbar's header: its C++ part names Error, which ZXing's headers define too.
#define ZX_USE_UTF8 1  // the library's coming text form; only bytes() is used
#include <ZXing/ReadBarcode.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// Seconds per named step, summed over the timed rows, and the codes made.
struct Steps {
  std::vector<std::pair<std::string, double>> seconds;
  long codes = 0;
  double total = 0;  // wall time of the timed rows
  double cpu = 0;    // this process's processor time over them
  void add(const std::string& step, double s) {
    for (auto& [n, v] : seconds)
      if (n == step) {
        v += s;
        return;
      }
    seconds.emplace_back(step, s);
  }
  void add(const std::string& step, Clock::duration d) { add(step, std::chrono::duration<double>(d).count()); }
  double steps_sum() const {
    double t = 0;
    for (const auto& [n, v] : seconds) t += v;
    return t;
  }
};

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

// The application's design document behind a forwarding one that adds the
// time of every call to its step; the gap before the written file is opened
// is the export. The engine makes the same calls in the same order as on the
// document itself (every call already goes through this interface).
class TimedDocument : public seriesrun::DesignDocument {
 public:
  explicit TimedDocument(seriesrun::DesignDocument& doc) : doc_(doc) {}
  Steps* steps = nullptr;
  std::string write = "write PNG";
  Clock::time_point lastEnd{};

  void set_params(int version, int ecl) override {
    Timed t(*this, "encode");
    doc_.set_params(version, ecl);
  }
  void data_set(const std::string& s) override {
    Timed t(*this, "encode");
    doc_.data_set(s);
  }
  void make_q(int forcePattern) override {
    Timed t(*this, "encode");
    doc_.make_q(forcePattern);
  }
  imaging::PicturePtr get_image_view() override {
    Timed t(*this, "render");
    return doc_.get_image_view();
  }
  std::optional<seriesrun::DefectNumbers> get_defects_number(bool lazy) override {
    Timed t(*this, "defect analysis");
    return doc_.get_defects_number(lazy);
  }
  std::string scan_pil(const imaging::PicturePtr& picture) override {
    Timed t(*this, "scan (scaled)");
    return doc_.scan_pil(picture);
  }
  std::string scan_pil_full(const imaging::PicturePtr& picture) override {
    Timed t(*this, "read at written size");
    return doc_.scan_pil_full(picture);
  }
  std::string get_cleaned_dataSymString(const std::string& data) override {
    Timed t(*this, "other");
    return doc_.get_cleaned_dataSymString(data);
  }
  imaging::PicturePtr open_image_file(const std::string& path) override {
    if (steps && lastEnd != Clock::time_point{}) steps->add(write, Clock::now() - lastEnd);
    Timed t(*this, "open file");
    return doc_.open_image_file(path);
  }
  bool is_code_length_overflow(const std::exception& e) const override { return doc_.is_code_length_overflow(e); }
  [[noreturn]] void raise_code_length_overflow() const override {
    doc_.raise_code_length_overflow();
    std::abort();  // not reached: the document raises
  }

 private:
  struct Timed {
    TimedDocument& d;
    const char* step;
    Clock::time_point t0 = Clock::now();
    Timed(TimedDocument& d, const char* step) : d(d), step(step) {}
    ~Timed() {
      const auto t1 = Clock::now();
      if (d.steps) d.steps->add(step, t1 - t0);
      d.lastEnd = t1;
    }
  };
  seriesrun::DesignDocument& doc_;
};

// One series the way the batch panel runs it: the table, the run, check,
// then process_data_set row by row. Only the rows are timed (each call
// alone); what the timed calls leave to the steps is "other" (the data text,
// the file name, the comparison).
void ours_series(Steps& st, const fs::path& dir, bool tif) {
  TimedDocument doc(seriesrun::design_document());
  doc.write = tif ? "write TIFF" : "write PNG";
  seriesrun::DataSetTable table(seriesrun::DATA_COLUMNS, std::string(SERIES_BENCH_DIR) + "/rows100.xls");
  seriesrun::SeriesRun run(dir.string(), tif, doc);
  table.reset();
  run.check(table);
  table.reset();
  doc.steps = &st;
  for (seriesrun::DataSet* D; (D = table.next());) {
    const double c0 = cpu_now();
    const auto t0 = Clock::now();
    doc.lastEnd = {};
    const double before = st.steps_sum();
    run.process_data_set(*D);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    st.cpu += cpu_now() - c0;
    st.total += wall;
    st.add("other", wall - (st.steps_sum() - before));
    ++st.codes;
  }
}

void run_series(benchmark::State& state, bool tif) {
  bench_project();
  fs::path dir = bench_dir(tif ? "tif" : "png");
  Steps st;
  for (auto _ : state) ours_series(st, dir, tif);
  fs::remove_all(dir);
  state.counters["codes_per_s"] = static_cast<double>(st.codes) / st.total;
}

// ---- the peer pipeline

// The durable write of our export: the file goes to a temporary name in its
// folder, is synced and closed, then renamed into place.
template <class Write>
void write_durably(const std::string& path, Write&& write) {
  const std::string tmp = path + ".tmp";
  write(tmp);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot sync " + tmp);
  ::close(fd);
  if (std::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + tmp);
}

constexpr double kDpi = 300.0;

// libpng with the export's settings: Up on every row, zlib level 1 with
// run-length matching, the resolution chunk.
void png_write_file(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
  write_durably(path, [&](const std::string& tmp) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(tmp.c_str(), "wb"), std::fclose);
    if (!f) throw std::runtime_error("cannot write " + tmp);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      throw std::runtime_error("libpng write failed");
    }
    png_init_io(png, f.get());
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const auto ppm = static_cast<png_uint_32>(std::lround(kDpi / 0.0254));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(f.get()) != 0) throw std::runtime_error("cannot write " + tmp);
  });
}

// libtiff's own LZW with the horizontal predictor, CMYK, libtiff's default
// strips, the resolution and ink-set tags: the tags and coding our TIFF
// files carry.
void tiff_write_file(const std::string& path, const std::vector<uint8_t>& cmyk, int w, int h) {
  write_durably(path, [&](const std::string& tmp) {
    TIFF* t = TIFFOpen(tmp.c_str(), "w");
    if (!t) throw std::runtime_error("cannot write " + tmp);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(kDpi));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(kDpi));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const uint32_t rps = std::max<uint32_t>(1, TIFFDefaultStripSize(t, 0));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> buf;  // libtiff's predictor works in place
    bool ok = true;
    for (uint32_t y = 0, s = 0; y < static_cast<uint32_t>(h); y += rps, ++s) {
      const uint32_t n = std::min(rps, static_cast<uint32_t>(h) - y);
      buf.assign(cmyk.begin() + static_cast<std::ptrdiff_t>(y * stride),
                 cmyk.begin() + static_cast<std::ptrdiff_t>((y + n) * stride));
      ok = ok && TIFFWriteEncodedStrip(t, s, buf.data(), static_cast<tmsize_t>(buf.size())) >= 0;
    }
    TIFFClose(t);
    if (!ok) throw std::runtime_error("libtiff write failed");
  });
}

// The CMYK samples of a TIFF file as libtiff decodes its strips.
std::vector<uint8_t> tiff_read_file(const std::string& path, int& w, int& h) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) throw std::runtime_error("cannot read " + path);
  uint32_t tw = 0, th = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &tw);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &th);
  w = static_cast<int>(tw), h = static_cast<int>(th);
  std::vector<uint8_t> cmyk(static_cast<size_t>(tw) * th * 4);
  const tmsize_t strip = TIFFStripSize(t);
  size_t at = 0;
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(t) && at < cmyk.size(); ++s) {
    const tmsize_t n = TIFFReadEncodedStrip(t, s, cmyk.data() + at, std::min<tmsize_t>(strip, static_cast<tmsize_t>(cmyk.size() - at)));
    if (n < 0) {
      TIFFClose(t);
      throw std::runtime_error("libtiff read failed");
    }
    at += static_cast<size_t>(n);
  }
  TIFFClose(t);
  return cmyk;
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

// A zbar scanner set up as the scan check sets its own.
struct PeerScanner {
  zbar::zbar_image_scanner_t* s = zbar::zbar_image_scanner_create();
  PeerScanner() {
    zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  }
  ~PeerScanner() { zbar::zbar_image_scanner_destroy(s); }
  PeerScanner(const PeerScanner&) = delete;
  PeerScanner& operator=(const PeerScanner&) = delete;
  // The data of the one QR symbol in a grey picture, scanned every
  // `density` pixel rows and columns; empty when there is not exactly one.
  std::string read(const std::vector<uint8_t>& grey, int w, int h, int density) {
    const std::string d = std::to_string(density);
    zbar::zbar_image_scanner_parse_config(s, ("x-density=" + d).c_str());
    zbar::zbar_image_scanner_parse_config(s, ("y-density=" + d).c_str());
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
    zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    std::string out;
    if (zbar::zbar_scan_image(s, image) == 1) {
      const zbar::zbar_symbol_t* sym = zbar::zbar_image_first_symbol(image);
      out.assign(zbar::zbar_symbol_get_data(sym), zbar::zbar_symbol_get_data_length(sym));
    }
    zbar::zbar_image_destroy(image);
    return out;
  }
};

// The grey of an RGB picture (bands 3) or a CMYK one (bands 4, each ink
// made RGB as 255 - min(255, ink + black)) by the luma rule, every f-th
// pixel of every f-th row.
std::vector<uint8_t> peer_grey(const std::vector<uint8_t>& px, int bands, int w, int h, int f, int& gw, int& gh) {
  gw = w / f, gh = h / f;
  std::vector<uint8_t> grey(static_cast<size_t>(gw) * static_cast<size_t>(gh));
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      const uint8_t* p =
          px.data() + (static_cast<size_t>(y * f) * static_cast<size_t>(w) + static_cast<size_t>(x * f)) * static_cast<size_t>(bands);
      int r = p[0], g = p[1], b = p[2];
      if (bands == 4) r = 255 - std::min(255, r + p[3]), g = 255 - std::min(255, g + p[3]), b = 255 - std::min(255, b + p[3]);
      grey[static_cast<size_t>(y) * static_cast<size_t>(gw) + static_cast<size_t>(x)] =
          static_cast<uint8_t>((299 * r + 587 * g + 114 * b) / 1000);
    }
  return grey;
}

// The peer's written-size read, as our engine reads there: zxing-cpp on the
// picture (QR only) and zbar over every pixel line, which must agree.
std::string peer_read_written_size(PeerScanner& scanner, const std::vector<uint8_t>& grey, int w, int h) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Results found = ZXing::ReadBarcodes(ZXing::ImageView(grey.data(), w, h, ZXing::ImageFormat::Lum), hints);
  if (found.size() != 1 || !found[0].isValid()) return {};
  const std::string z = scanner.read(grey, w, h, 1);
  return z == std::string(found[0].bytes().begin(), found[0].bytes().end()) ? z : std::string();
}

// One series through the peer pipeline, PNG or CMYK TIFF files; false when
// a code does not read back.
bool peer_series(Steps& st, const fs::path& dir, const std::vector<std::string>& rows, PeerScanner& scanner, bool tif) {
  int i = 0;
  for (const std::string& data : rows) {
    const double c0 = cpu_now();
    const auto s0 = Clock::now();
    QRcode* code = QRcode_encodeString8bit(data.c_str(), kVersion, QR_ECLEVEL_M);
    if (!code) return false;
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
    const auto s1 = Clock::now();
    std::vector<uint8_t> back;
    int w = 0, h = 0, bands = 3;
    const std::string path = (dir / ("code" + std::to_string(++i) + (tif ? ".tif" : ".png"))).string();
    Clock::time_point s2;
    if (tif) {
      // Black and white: no colour ink, the black as K.
      std::vector<uint8_t> cmyk(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0);
      for (size_t k = 0; k < static_cast<size_t>(side) * static_cast<size_t>(side); ++k) {
        const uint8_t c = static_cast<uint8_t>(255 - rgb[3 * k]), m = static_cast<uint8_t>(255 - rgb[3 * k + 1]),
                      y = static_cast<uint8_t>(255 - rgb[3 * k + 2]);
        const uint8_t K = std::min({c, m, y});
        cmyk[4 * k] = static_cast<uint8_t>(c - K), cmyk[4 * k + 1] = static_cast<uint8_t>(m - K);
        cmyk[4 * k + 2] = static_cast<uint8_t>(y - K), cmyk[4 * k + 3] = K;
      }
      tiff_write_file(path, cmyk, side, side);
      s2 = Clock::now();
      back = tiff_read_file(path, w, h);
      bands = 4;
    } else {
      png_write_file(path, rgb, side, side);
      s2 = Clock::now();
      back = png_read_file(path, w, h);
    }
    const auto s3 = Clock::now();
    int gw = 0, gh = 0;
    std::vector<uint8_t> grey = peer_grey(back, bands, w, h, scan_factor(w, n + 2 * kBorderModules), gw, gh);
    const bool scaled = scanner.read(grey, gw, gh, 1) == data;
    const auto s4 = Clock::now();
    grey = peer_grey(back, bands, w, h, 1, gw, gh);
    const bool full = peer_read_written_size(scanner, grey, gw, gh) == data;
    const auto s5 = Clock::now();
    st.cpu += cpu_now() - c0;
    st.add("encode+render", s1 - s0);
    st.add(tif ? "write TIFF" : "write PNG", s2 - s1);
    st.add("open file", s3 - s2);
    st.add("scan (scaled)", s4 - s3);
    st.add("read at written size", s5 - s4);
    st.total += std::chrono::duration<double>(s5 - s0).count();
    ++st.codes;
    if (!scaled || !full) return false;
  }
  return true;
}

void peer_bench(benchmark::State& state, bool tif) {
  const std::vector<std::string> rows = sheet_rows();
  fs::path dir = bench_dir(tif ? "peertif" : "peer");
  PeerScanner scanner;
  Steps st;
  for (auto _ : state)
    if (!peer_series(st, dir, rows, scanner, tif)) state.SkipWithError("peer scan-back mismatch");
  fs::remove_all(dir);
  state.counters["codes_per_s"] = static_cast<double>(st.codes) / st.total;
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
void BM_Series100_PeerPng(benchmark::State& state) { peer_bench(state, false); }
void BM_Series100_PeerCmykTiff(benchmark::State& state) { peer_bench(state, true); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void print_steps(const char* name, const Steps& s) {
  std::printf("    %s, shares of the wall time:", name);
  for (const auto& [step, sec] : s.seconds) std::printf(" %s %.0f%%", step.c_str(), 100.0 * sec / s.total);
  std::printf("\n      ms a code:");
  for (const auto& [step, sec] : s.seconds) std::printf(" %s %.2f", step.c_str(), 1e3 * sec / static_cast<double>(s.codes));
  std::printf(" (steps add up to %.1f%% of the timed calls)\n", 100.0 * s.steps_sum() / s.total);
}

// Rounds of the four series in turn (ours PNG, the peer's PNG, ours CMYK
// TIFF, the peer's CMYK TIFF): each round gives its own ratios, ours to the
// peer's of the same kind; the steps are summed over all rounds.
void interleaved(int rounds) {
  bench_project();
  const std::vector<std::string> rows = sheet_rows();
  const fs::path dirPng = bench_dir("ipng"), dirTif = bench_dir("itif"), dirPeer = bench_dir("ipeer"),
                 dirPeerTif = bench_dir("ipeertif");
  PeerScanner scanner;
  Steps png, tif, peer, peerTif;
  std::vector<double> rPng, rTif, rPngCpu, rTifCpu, cpsPng, cpsTif, cpsPeer, cpsPeerTif;
  for (int r = 0; r < rounds; ++r) {
    const Steps a0 = png, b0 = peer, c0 = tif, d0 = peerTif;
    ours_series(png, dirPng, false);
    if (!peer_series(peer, dirPeer, rows, scanner, false)) std::printf("  peer PNG scan-back mismatch\n");
    ours_series(tif, dirTif, true);
    if (!peer_series(peerTif, dirPeerTif, rows, scanner, true)) std::printf("  peer TIFF scan-back mismatch\n");
    const double tp = png.total - a0.total, tq = peer.total - b0.total, tt = tif.total - c0.total,
                 tu = peerTif.total - d0.total;
    const double cp = png.cpu - a0.cpu, cq = peer.cpu - b0.cpu, ct = tif.cpu - c0.cpu, cu = peerTif.cpu - d0.cpu;
    // Per code: a round's series have the same 100 rows.
    rPng.push_back(tp / tq), rTif.push_back(tt / tu), rPngCpu.push_back(cp / cq), rTifCpu.push_back(ct / cu);
    cpsPng.push_back(100 / tp), cpsTif.push_back(100 / tt), cpsPeer.push_back(100 / tq), cpsPeerTif.push_back(100 / tu);
  }
  auto range = [](const std::vector<double>& v) {
    return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  std::printf("\nprocess_data_set over 100 rows, version %d, one core, %d interleaved rounds\n", kVersion, rounds);
  std::printf("(each ratio: ours / the peer writing the same kind of file, per code)\n");
  const auto [pl, ph] = range(rPng);
  const auto [tl, th] = range(rTif);
  const auto [ql, qh] = range(cpsPng);
  const auto [ul, uh] = range(cpsTif);
  std::printf("  PNG        %6.1f codes/s (median round, rounds %.1f-%.1f; %.1f on processor time)  ours/peer PNG %.2fx "
              "(rounds %.2f-%.2f; processor time %.2fx)\n",
              median(cpsPng), ql, qh, static_cast<double>(png.codes) / png.cpu, median(rPng), pl, ph, median(rPngCpu));
  std::printf("  CMYK TIFF  %6.1f codes/s (median round, rounds %.1f-%.1f; %.1f on processor time)  ours/peer TIFF %.2fx "
              "(rounds %.2f-%.2f; processor time %.2fx)\n",
              median(cpsTif), ul, uh, static_cast<double>(tif.codes) / tif.cpu, median(rTif), tl, th, median(rTifCpu));
  std::printf("  peer PNG   %6.1f codes/s (median round; %.1f on processor time)\n", median(cpsPeer),
              static_cast<double>(peer.codes) / peer.cpu);
  std::printf("  peer TIFF  %6.1f codes/s (median round; %.1f on processor time)\n", median(cpsPeerTif),
              static_cast<double>(peerTif.codes) / peerTif.cpu);
  print_steps("ours PNG", png);
  print_steps("ours CMYK TIFF", tif);
  print_steps("peer PNG", peer);
  print_steps("peer CMYK TIFF", peerTif);
  fs::remove_all(dirPng), fs::remove_all(dirTif), fs::remove_all(dirPeer), fs::remove_all(dirPeerTif);
}

}  // namespace

BENCHMARK(BM_Series100_Png)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Series100_CmykTiff)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Series100_PeerPng)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Series100_PeerCmykTiff)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
  imaging::keep_picture_memory();  // as the program sets its heap at start-up
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  interleaved(5);
  print_png_sizes();
  print_tiff_sizes();
  return 0;
}
