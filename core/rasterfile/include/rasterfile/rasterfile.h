// CMYK TIFF files and the colour conversions behind them. RGB becomes CMYK
// directly with full under-colour removal (K takes the grey part the three
// colours share), no colour profile. The two array conversions compute in
// IEEE half precision, one rounding after every operation, because the bytes
// of the written files depend on exactly that arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/types.h"
#include "tools/errors.h"

namespace rasterfile {

// A TIFF file that can't be shown: either the number 10 (no picture data; its
// text is "10") or the text "Tiff format not recognized (indexed or b/w image?).".
class TiffLoadError : public tools::Exception {
 public:
  explicit TiffLoadError(int number) : tools::Exception(std::to_string(number)), number(number) {}
  explicit TiffLoadError(std::string message) : tools::Exception(std::move(message)) {}
  std::string class_name() const override { return "TiffLoadError"; }
  std::optional<int> number;
};

constexpr const char* kTiffNotRecognized = "Tiff format not recognized (indexed or b/w image?).";

// The resolution of save_cmyk_tiff: one number for both axes, or a sequence
// whose first element is x and second y.
struct Resolution {
  std::vector<double> values;
  bool sequence = false;
  Resolution(double dpi) : values{dpi} {}
  Resolution(int dpi) : values{static_cast<double>(dpi)} {}
  Resolution(std::initializer_list<double> xy) : values(xy), sequence(true) {}
  Resolution(std::vector<double> xy) : values(std::move(xy)), sequence(true) {}
  Resolution(std::pair<double, double> xy) : values{xy.first, xy.second}, sequence(true) {}
};

// Writes an RGB or RGBA picture as a CMYK TIFF file with LZW compression and
// the resolution in dots per inch; an alpha plane is dropped without
// compositing. Fails before writing for pictures of fewer than three planes
// and for a resolution sequence of fewer than two elements. The file name's
// ending plays no part; an existing file is replaced.
void save_cmyk_tiff(const imaging::Picture& picture, const std::string& filename, const Resolution& dpi);

// Writes a CMYK picture's samples unchanged as a separated TIFF file with
// Deflate compression, level 6, and the resolution pair (x, y).
void save_cmyk_tiff_separated(const imaging::Picture& picture, const std::string& filename,
                              std::pair<double, double> dpi);

// Reads a TIFF file (RGB or CMYK) as an RGBA picture. TiffLoadError as the
// class comment says; errors of the TIFF layer reach the caller unchanged;
// a file not marked RGB with fewer than four samples a pixel, and an RGB file
// with other than 3, 4 or 5 samples, fail with tools::Exception.
imaging::Picture load(const std::string& filename);

// An RGB picture to a CMYK one, and a CMYK picture (or any of four planes)
// to RGB, in half precision: R, G, B and C, M, Y, K (0 no ink, 255 full ink).
// The inputs are left unchanged; a picture of other planes is refused.
imaging::Picture rgb_to_cmyk_array(const imaging::Picture& rgb);
imaging::Picture cmyk_to_rgb_array(const imaging::Picture& cmyk);

// Byte values (0…255) to percentages (0…100) and back, in single precision,
// rounded to the nearest whole number with ties to even. Results outside
// 0…255 are clamped into the 8-bit range.
std::vector<uint8_t> bytes_to_percent(const std::vector<double>& values);
std::vector<uint8_t> percent_to_bytes(const std::vector<double>& values);

// One CMYK colour (each 0…255; values outside are clamped) to RGB in exact
// whole-number arithmetic rounding down.
std::array<uint8_t, 3> cmyk_color_to_rgb(int c, int m, int y, int k);

// x rounded to the nearest IEEE half-precision value, ties to even (the
// rounding after every step of the array conversions).
double to_half(double x);

}  // namespace rasterfile
