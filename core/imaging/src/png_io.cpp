#include "imaging/png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/png_plain.h"
#include "tools/errors.h"
#include "tools/files.h"

namespace imaging {

namespace {

struct ReadCtx {
  const std::string* bytes;
  size_t pos = 0;
};

void on_png_error(png_structp png, png_const_charp msg) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = msg ? msg : "PNG error";
  png_longjmp(png, 1);
}
void on_png_warning(png_structp, png_const_charp) {}

void read_from_string(png_structp png, png_bytep out, png_size_t n) {
  auto* ctx = static_cast<ReadCtx*>(png_get_io_ptr(png));
  if (ctx->pos + n > ctx->bytes->size()) png_error(png, "unexpected end of PNG data");
  std::memcpy(out, ctx->bytes->data() + ctx->pos, n);
  ctx->pos += n;
}

void write_to_string(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), n);
}
void flush_noop(png_structp) {}

// Bytes of compressed image data in the file's IDAT chunks (a walk over the
// chunk headers; a damaged chain ends the walk, libpng reports the damage).
unsigned long long idat_bytes(const std::string& b) {
  unsigned long long sum = 0;
  for (size_t at = 8; at + 8 <= b.size();) {
    auto be32 = [&](size_t i) {
      return static_cast<unsigned long long>(static_cast<uint8_t>(b[i])) << 24 |
             static_cast<unsigned long long>(static_cast<uint8_t>(b[i + 1])) << 16 |
             static_cast<unsigned long long>(static_cast<uint8_t>(b[i + 2])) << 8 | static_cast<uint8_t>(b[i + 3]);
    };
    unsigned long long len = be32(at);
    if (b.compare(at + 4, 4, "IDAT") == 0) sum += std::min<unsigned long long>(len, b.size() - at - 8);
    if (b.compare(at + 4, 4, "IEND") == 0) break;
    if (len > b.size() - at - 8) break;
    at += 12 + static_cast<size_t>(len);
  }
  return sum;
}

}  // namespace

bool is_png(const std::string& bytes) {
  return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

Picture decode_png(const std::string& bytes) {
  if (!is_png(bytes)) throw tools::IOError("cannot identify image file: not a PNG picture");
  if (Picture plain; decode_png_plain(bytes, plain)) return plain;
  std::string err;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, on_png_error, on_png_warning);
  if (!png) throw tools::MemoryError("cannot start the PNG reader");
  png_infop info = png_create_info_struct(png);
  ReadCtx ctx{&bytes};
  Picture pic;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw tools::IOError("broken PNG file: " + err);
  }
  png_set_read_fn(png, &ctx, read_from_string);
  png_set_user_limits(png, 1u << 20, 1u << 20);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  int depth = png_get_bit_depth(png, info);
  int ctype = png_get_color_type(png, info);
  if (static_cast<long long>(w) * h > kMaxPixels) png_error(png, "picture too large");
  if (depth == 16) png_set_strip_16(png);
  if (ctype == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (ctype == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // A picture that the file's compressed data cannot hold fails before its
  // rows are allocated (a 69-byte file once asked for 1 GB).
  {
    const unsigned long long filtered = static_cast<unsigned long long>(h) *
                                        (1 + (static_cast<unsigned long long>(w) * png_get_channels(png, info) * depth + 7) / 8);
    if (filtered > idat_bytes(bytes) * kMaxPngInflateRatio) png_error(png, "Not enough image data for the picture size");
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  Mode mode;
  switch (channels) {
    case 1: mode = Mode::L; break;
    case 2: mode = Mode::LA; break;
    case 3: mode = Mode::RGB; break;
    case 4: mode = Mode::RGBA; break;
    default: png_error(png, "unsupported channel count");
  }
  pic = Picture(mode, static_cast<int>(w), static_cast<int>(h));
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pic.px(0, static_cast<int>(y));
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return pic;
}

Picture read_png(const std::string& path) { return decode_png(tools::read_file(path)); }

namespace {

bool opaque(const Picture& pic) {
  if (pic.mode != Mode::RGBA) return false;
  uint8_t all = 255;
  for (size_t i = 3; i < pic.data.size(); i += 4) all &= pic.data[i];
  return all == 255;
}

// `dropAlpha`: an RGBA picture is written as RGB, libpng leaving out the
// fourth byte of every pixel (no copy of the picture).
std::string encode(const Picture& pic, std::optional<double> dpi, bool fast, bool dropAlpha = false) {
  int ctype;
  switch (pic.mode) {
    case Mode::L: ctype = PNG_COLOR_TYPE_GRAY; break;
    case Mode::LA: ctype = PNG_COLOR_TYPE_GRAY_ALPHA; break;
    case Mode::RGB: ctype = PNG_COLOR_TYPE_RGB; break;
    case Mode::RGBA: ctype = dropAlpha ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA; break;
    default: throw tools::IOError(std::string("cannot write mode ") + mode_name(pic.mode) + " as PNG");
  }
  if (pic.width <= 0 || pic.height <= 0) throw tools::ValueError("cannot write an empty picture as PNG");
  std::string out, err;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, on_png_error, on_png_warning);
  if (!png) throw tools::MemoryError("cannot start the PNG writer");
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<size_t>(pic.height));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw tools::IOError("cannot write PNG: " + err);
  }
  png_set_write_fn(png, &out, write_to_string, flush_noop);
  if (fast) {
    // Code pictures are flat areas with sharp edges: the Up filter and
    // zlib's run-length matching at level 1 compress them about as well as
    // adaptive filtering at level 6, in a fraction of the time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height), 8, ctype,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (dpi) {
    auto ppm = static_cast<png_uint_32>(std::lround(*dpi / 0.0254));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  if (ctype == PNG_COLOR_TYPE_RGB && pic.mode == Mode::RGBA) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < pic.height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(pic.px(0, y));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::string encode_png(const Picture& pic, std::optional<double> dpi) { return encode(pic, dpi, false); }

void write_png(const std::string& path, const Picture& pic, std::optional<double> dpi) {
  tools::write_file_atomic(path, encode_png(pic, dpi));
}

std::string encode_png_export(const Picture& pic, std::optional<double> dpi) {
  return encode(pic, dpi, true, opaque(pic));
}

void export_png(const std::string& path, const Picture& pic, std::optional<double> dpi) {
  tools::write_file_atomic(path, encode_png_export(pic, dpi));
}

}  // namespace imaging
