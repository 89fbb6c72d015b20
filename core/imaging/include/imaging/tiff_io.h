// TIFF reading and writing through libtiff. Samples are read as stored
// (strips or tiles, contiguous or separate planes), never through libtiff's
// RGBA conversion. libtiff's messages become the error text instead of going
// to the console, and the sizes a file asks for are bounded before anything
// is allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/types.h"

namespace imaging {

enum class TiffCompression { None, LZW, Deflate };

struct TiffWriteOptions {
  TiffCompression compression = TiffCompression::LZW;
  // Resolution in dots per inch; serves both axes unless dpiY is given.
  std::optional<double> dpi;
  std::optional<double> dpiY;
  int deflateLevel = 6;  // zlib level of the Deflate compression (1 to 9)
};

// Largest decoded sample data (bytes) a TIFF file may ask for.
constexpr long long kMaxTiffBytes = 1LL << 30;

// Photometric interpretations as TIFF numbers them.
constexpr int kTiffMinIsWhite = 0;
constexpr int kTiffMinIsBlack = 1;
constexpr int kTiffRGB = 2;
constexpr int kTiffPalette = 3;
constexpr int kTiffSeparated = 5;

// The first picture of a TIFF file as stored: samples interleaved pixel by
// pixel (separate planes are interleaved while reading), no colour conversion.
struct TiffRaster {
  int width = 0;
  int height = 0;
  int samplesPerPixel = 0;
  int bitsPerSample = 0;
  int sampleFormat = 1;  // 1 unsigned integer, 2 signed integer, 3 IEEE float
  int photometric = -1;  // -1 when the file names none
  std::vector<uint16_t> extraSamples;  // ExtraSamples values (0 unspecified, 1 associated alpha, 2 unassociated)
  std::vector<uint16_t> colormap;      // palette files: red, green and blue tables one after the other
  // width × height × samplesPerPixel samples of bytes_per_sample() bytes in
  // host byte order; depths below 8 bits are unpacked to one byte a sample.
  std::vector<uint8_t> data;

  int bytes_per_sample() const { return bitsPerSample <= 8 ? 1 : bitsPerSample / 8; }
  size_t sample_count() const {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(samplesPerPixel);
  }
  // Sample i as a number (integers exactly, floats as stored).
  double value(size_t i) const;
  // Sample i by plain numeric conversion to 8 bits, without scaling: integers
  // keep their low 8 bits, floats are truncated toward zero first.
  uint8_t wrapped_u8(size_t i) const;
};

// Reads the first picture of the file. IOError (errno, file name) when the
// file can't be opened; IOError with libtiff's message when it is no TIFF,
// is damaged or uses a compression libtiff can't decode; ValueError for
// layouts that can't be represented (bit depths other than 1, 2, 4, 8, 16,
// 32, 64) and for sizes above the limits.
TiffRaster read_tiff_raster(const std::string& path);

// The first picture as an 8-bit picture: grey → L, grey with an extra sample →
// LA, RGB → RGB, RGB with extra samples → RGBA (associated alpha made
// unassociated), palette → RGB, separated with four or more inks → CMYK.
// White-is-zero greys are inverted, 16-bit samples reduced to 8, depths below
// 8 bits scaled to 0…255. Other kinds fail with ValueError.
Picture read_tiff(const std::string& path);

// Writes every mode (L, LA, RGB, RGBA with unassociated alpha, CMYK as
// separated with the CMYK ink set), 8 bits a sample, through
// tools::write_atomic_with: an existing file is replaced only after a
// complete write.
void write_tiff(const std::string& path, const Picture& pic, const TiffWriteOptions& opts = {});

// The same on bytes in memory (files embedded in other files): the TIFF file
// of the picture, and the picture of a TIFF file (read_tiff's conversions and
// limits; IOError without a file name when the bytes are no TIFF or damaged).
std::string encode_tiff(const Picture& pic, const TiffWriteOptions& opts = {});
Picture decode_tiff(const std::string& bytes);
// True when the bytes start with a TIFF or BigTIFF header (either byte order).
bool is_tiff(const std::string& bytes);

}  // namespace imaging
