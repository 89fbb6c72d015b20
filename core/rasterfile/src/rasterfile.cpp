#include "rasterfile/rasterfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "imaging/tiff_io.h"

namespace rasterfile {

namespace {

// Round to a whole number, ties to even (the default rounding mode).
uint8_t round_even_u8(double v) {
  double r = std::nearbyint(v);
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

// The conversions depend on two 8-bit inputs per sample, so each is a table of
// 256 × 256 results computed once with the half-precision steps.
struct Tables {
  uint8_t toCmyk[256][256];  // [K][c'] → C (c' = 255 − R, K = min of c', m', y')
  uint8_t toRgb[256][256];   // [K][C] → R
  Tables() {
    for (int k = 0; k < 256; ++k)
      for (int v = 0; v < 256; ++v) {
        // RGB → CMYK: ((c' − K) / (255 − K)) × 255; pure black keeps no colour.
        if (k == 255 || v < k) {
          toCmyk[k][v] = 0;  // v < K never happens: K is the smallest plane
        } else {
          double diff = to_half(static_cast<double>(v - k));
          double q = to_half(diff / to_half(255.0 - k));
          toCmyk[k][v] = round_even_u8(to_half(q * 255.0));
        }
        // CMYK → RGB: (w × (255 − C)) / 255 with w = 255 − K.
        double w = to_half(255.0 - k);
        double prod = to_half(w * to_half(255.0 - v));
        toRgb[k][v] = round_even_u8(to_half(prod / 255.0));
      }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

uint8_t clamp_u8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Each value times mul, then divided by div, in single precision one rounding
// per step, rounded ties to even.
std::vector<uint8_t> rescaled(const std::vector<double>& values, float mul, float div) {
  std::vector<uint8_t> out;
  out.reserve(values.size());
  for (double v : values) {
    float x = static_cast<float>(v);
    x = x * mul;
    x = x / div;
    out.push_back(round_even_u8(x));
  }
  return out;
}

}  // namespace

double to_half(double x) {
  if (x == 0.0 || !std::isfinite(x)) return x;
  int e;
  std::frexp(x, &e);  // |x| in [2^(e−1), 2^e)
  int exp = std::max(e - 1, -14);  // below 2^−14 the spacing of subnormals
  double ulp = std::ldexp(1.0, exp - 10);
  double r = std::nearbyint(x / ulp) * ulp;  // scaling by a power of two is exact
  if (std::fabs(r) > 65504.0) return std::copysign(std::numeric_limits<double>::infinity(), x);
  return r;
}

namespace {

// RGB to CMYK of the first three bands of a picture of `bands` bands.
imaging::Picture to_cmyk(const imaging::Picture& rgb, size_t bands) {
  const Tables& t = tables();
  imaging::Picture out(imaging::Mode::CMYK, rgb.width, rgb.height);
  const size_t w = static_cast<size_t>(rgb.width), n = static_cast<size_t>(rgb.height) * w;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* s = &rgb.data[i * bands];
    // Rendered codes are runs of equal rows and of equal pixels: a row like
    // the one above copies its ink, a pixel like the one before takes its ink.
    if (i % w == 0 && i > 0 && std::memcmp(s, s - w * bands, w * bands) == 0) {
      std::memcpy(&out.data[i * 4], &out.data[(i - w) * 4], w * 4);
      i += w - 1;
      continue;
    }
    if (i > 0 && s[0] == s[-static_cast<std::ptrdiff_t>(bands)] && s[1] == s[1 - static_cast<std::ptrdiff_t>(bands)] &&
        s[2] == s[2 - static_cast<std::ptrdiff_t>(bands)]) {
      std::memcpy(&out.data[i * 4], &out.data[i * 4 - 4], 4);
      continue;
    }
    uint8_t c = static_cast<uint8_t>(255 - s[0]), m = static_cast<uint8_t>(255 - s[1]),
            y = static_cast<uint8_t>(255 - s[2]);
    uint8_t k = std::min({c, m, y});
    uint8_t* d = &out.data[i * 4];
    d[0] = t.toCmyk[k][c];
    d[1] = t.toCmyk[k][m];
    d[2] = t.toCmyk[k][y];
    d[3] = k;
  }
  return out;
}

}  // namespace

imaging::Picture rgb_to_cmyk_array(const imaging::Picture& rgb) {
  if (rgb.bands() != 3) throw tools::ValueError("rgb_to_cmyk_array needs 3 planes, not " + std::to_string(rgb.bands()));
  return to_cmyk(rgb, 3);
}

imaging::Picture cmyk_to_rgb_array(const imaging::Picture& cmyk) {
  if (cmyk.bands() != 4)
    throw tools::ValueError("cmyk_to_rgb_array needs 4 planes, not " + std::to_string(cmyk.bands()));
  const Tables& t = tables();
  imaging::Picture out(imaging::Mode::RGB, cmyk.width, cmyk.height);
  const size_t n = static_cast<size_t>(cmyk.height) * static_cast<size_t>(cmyk.width);
  const size_t step = 4;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* s = &cmyk.data[i * step];
    uint8_t* d = &out.data[i * 3];
    d[0] = t.toRgb[s[3]][s[0]];
    d[1] = t.toRgb[s[3]][s[1]];
    d[2] = t.toRgb[s[3]][s[2]];
  }
  return out;
}

std::vector<uint8_t> bytes_to_percent(const std::vector<double>& values) { return rescaled(values, 100.0f, 255.0f); }

std::vector<uint8_t> percent_to_bytes(const std::vector<double>& values) { return rescaled(values, 255.0f, 100.0f); }

std::array<uint8_t, 3> cmyk_color_to_rgb(int c, int m, int y, int k) {
  const int w = 255 - clamp_u8(k);
  auto ch = [&](int v) { return static_cast<uint8_t>(w * (255 - clamp_u8(v)) / 255); };
  return {ch(c), ch(m), ch(y)};
}

void save_cmyk_tiff(const imaging::Picture& picture, const std::string& filename, const Resolution& dpi) {
  if (picture.bands() < 3)
    throw tools::Exception(std::string("Picture mode ") + imaging::mode_name(picture.mode) +
                           " can't be written as CMYK TIFF (RGB or RGBA needed).");
  if (dpi.values.empty() || (dpi.sequence && dpi.values.size() < 2))
    throw tools::Exception("Resolution needs two values (x, y).");
  // The first three planes; an alpha plane is dropped without compositing.
  imaging::Picture cmyk = to_cmyk(picture, static_cast<size_t>(picture.bands()));
  imaging::TiffWriteOptions o;
  o.compression = imaging::TiffCompression::LZW;
  o.dpi = dpi.values[0];
  o.dpiY = dpi.sequence ? dpi.values[1] : dpi.values[0];
  imaging::write_tiff(filename, cmyk, o);
}

void save_cmyk_tiff_separated(const imaging::Picture& picture, const std::string& filename,
                              std::pair<double, double> dpi) {
  if (picture.bands() != 4)
    throw tools::Exception(std::string("Picture mode ") + imaging::mode_name(picture.mode) +
                           " can't be written as separated TIFF (four planes needed).");
  imaging::Picture p = picture;
  p.mode = imaging::Mode::CMYK;  // whatever the samples hold, the file labels them separated
  imaging::TiffWriteOptions o;
  o.compression = imaging::TiffCompression::Deflate;
  o.deflateLevel = 6;
  o.dpi = dpi.first;
  o.dpiY = dpi.second;
  imaging::write_tiff(filename, p, o);
}

imaging::Picture load(const std::string& filename) {
  imaging::TiffRaster r = imaging::read_tiff_raster(filename);  // closes the file on every path
  if (r.width == 0 || r.height == 0 || r.samplesPerPixel == 0 || r.data.empty()) throw TiffLoadError(10);
  if (r.samplesPerPixel == 1) throw TiffLoadError(std::string(kTiffNotRecognized));
  // Plain numeric conversion to 8 bits, without scaling. A CMYK file gives
  // its first four planes; of an RGB file a fourth is its alpha and a fifth
  // is ignored.
  const int spp = r.samplesPerPixel;
  const bool rgb = r.photometric == imaging::kTiffRGB;
  if (!rgb && spp < 4)
    throw tools::Exception("Tiff format not supported: " + std::to_string(spp) +
                           " samples per pixel, neither RGB nor CMYK.");
  if (rgb && spp != 3 && spp != 4 && spp != 5)
    throw tools::Exception("Tiff format not supported: RGB with " + std::to_string(spp) + " samples per pixel.");
  const imaging::Mode mode = !rgb ? imaging::Mode::CMYK : spp == 3 ? imaging::Mode::RGB : imaging::Mode::RGBA;
  imaging::Picture a(mode, r.width, r.height);
  const size_t n = static_cast<size_t>(r.height) * static_cast<size_t>(r.width);
  const size_t planes = static_cast<size_t>(a.bands());
  if (r.bytes_per_sample() == 1 && static_cast<size_t>(spp) == planes) {
    std::memcpy(a.data.data(), r.data.data(), n * planes);  // one-byte samples: already their 8-bit values
  } else if (r.bytes_per_sample() == 1) {
    for (size_t i = 0; i < n; ++i) std::memcpy(&a.data[i * planes], &r.data[i * static_cast<size_t>(spp)], planes);
  } else {
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < planes; ++c)
        a.data[i * planes + c] = r.wrapped_u8(i * static_cast<size_t>(spp) + c);
  }
  if (!rgb) a = cmyk_to_rgb_array(a);
  if (a.mode == imaging::Mode::RGBA) return a;
  imaging::Picture out(imaging::Mode::RGBA, a.width, a.height, 255);
  for (size_t i = 0; i < n; ++i)
    for (size_t c = 0; c < 3; ++c) out.data[i * 4 + c] = a.data[i * 3 + c];
  return out;
}

}  // namespace rasterfile
