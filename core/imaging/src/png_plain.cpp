/*
 * Decodes the common form of PNG without libpng: 8 bits per channel, no interlace, no palette and
 * no tRNS. One pass over the chunks checks their CRCs and order and gathers the IDAT data, which
 * is then inflated in one call and unfiltered row by row into the picture. Anything else, damage
 * included, returns false with out untouched, so the caller can try another decoder.
 */
#include "imaging/png_plain.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "imaging/png_io.h"  // kMaxPixels

namespace imaging {

namespace {

uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Up: eight bytes at a time, each added to the byte above modulo 256.
void add_up(uint8_t* dst, const uint8_t* src, const uint8_t* up, size_t n) {
  size_t i = 0;
  constexpr uint64_t kLow = 0x7f7f7f7f7f7f7f7fULL, kHigh = 0x8080808080808080ULL;
  for (; i + 8 <= n; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, src + i, 8);
    std::memcpy(&b, up + i, 8);
    // Adds the low 7 bits of each byte, so that no carry crosses into the next, then puts the top
    // bits in by XOR. 0xFF + 0x01: 0x7F + 0x01 = 0x80, XOR 0x80 gives 0x00.
    const uint64_t sum = ((a & kLow) + (b & kLow)) ^ ((a ^ b) & kHigh);
    std::memcpy(dst + i, &sum, 8);
  }
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(src[i] + up[i]);
}

int abs_diff(int a, int b) { return a > b ? a - b : b - a; }

// One row back from its filter; `up` is the row above, or null for the first.
bool unfilter(int type, uint8_t* dst, const uint8_t* src, const uint8_t* up, size_t n, size_t bpp) {
  switch (type) {
    case 0: std::memcpy(dst, src, n); return true;
    case 1:
      // The left neighbour is read from dst, already restored, so this runs byte by byte from the
      // left.
      for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(src[i] + (i >= bpp ? dst[i - bpp] : 0));
      return true;
    case 2:
      if (up) add_up(dst, src, up, n);
      else std::memcpy(dst, src, n);
      return true;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? dst[i - bpp] : 0, above = up ? up[i] : 0;
        // The sum is taken in int and does not wrap: 255 and 254 average to 254.
        dst[i] = static_cast<uint8_t>(src[i] + (left + above) / 2);
      }
      return true;
    case 4:
      for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? dst[i - bpp] : 0, b = up ? up[i] : 0, c = (up && i >= bpp) ? up[i - bpp] : 0;
        const int p = a + b - c, pa = abs_diff(p, a), pb = abs_diff(p, b), pc = abs_diff(p, c);
        // Ties go to a, then b, as the format demands. With a = 10, b = 20, c = 15, p is 15 and
        // the distances are 5, 5 and 0, so c is taken.
        const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        dst[i] = static_cast<uint8_t>(src[i] + pred);
      }
      return true;
    default: return false;
  }
}

}  // namespace

bool decode_png_plain(const std::string& bytes, Picture& out) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  if (size < 8 || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0) return false;
  uint32_t width = 0, height = 0;
  int channels = 0;
  bool header = false, idatSeen = false, idatDone = false, end = false;
  std::vector<uint8_t> z;
  for (size_t at = 8; at + 12 <= size;) {
    const uint32_t len = be32(b + at);
    // The loop condition keeps size - at - 12 from wrapping; this keeps data and CRC inside the
    // file.
    if (len > 0x7fffffffu || len > size - at - 12) return false;
    const std::string_view type(reinterpret_cast<const char*>(b + at + 4), 4);
    const uint8_t* data = b + at + 8;
    if (libdeflate_crc32(0, b + at + 4, len + 4u) != be32(data + len)) return false;
    if (!header) {
      if (type != "IHDR" || len != 13) return false;
      width = be32(data);
      height = be32(data + 4);
      const uint8_t depth = data[8], colour = data[9];
      if (width == 0 || height == 0 || width > (1u << 20) || height > (1u << 20) ||
          static_cast<long long>(width) * height > kMaxPixels)
        return false;
      if (depth != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
      switch (colour) {
        case 0: channels = 1; break;
        case 4: channels = 2; break;
        case 2: channels = 3; break;
        case 6: channels = 4; break;
        default: return false;
      }
      header = true;
    } else if (type == "IDAT") {
      // IDAT chunks must follow one another; a second group after another chunk is refused.
      if (idatDone) return false;
      z.insert(z.end(), data, data + len);
      idatSeen = true;
    } else {
      if (idatSeen) idatDone = true;
      if (type == "IEND") {
        end = true;
        break;
      }
      // Chunks that change the picture, and unknown critical chunks.
      if (type == "IHDR" || type == "PLTE" || type == "tRNS" || !(type[0] & 0x20)) return false;
    }
    at += 12 + static_cast<size_t>(len);
  }
  if (!end || !idatSeen) return false;

  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
  const size_t filtered = static_cast<size_t>(height) * (row + 1);
  // Tested before raw is allocated, so a small file cannot claim a huge buffer.
  if (filtered > z.size() * kMaxPngInflateRatio) return false;
  std::vector<uint8_t> raw(filtered);
  // One decompressor per thread, kept for later calls and freed when the thread ends.
  thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return false;
  size_t usedIn = 0, madeOut = 0;
  // The stream must use up the IDAT data and fill raw exactly; bytes left over or rows missing
  // count as failure.
  if (libdeflate_zlib_decompress_ex(inflater.get(), z.data(), z.size(), raw.data(), raw.size(), &usedIn, &madeOut) !=
          LIBDEFLATE_SUCCESS ||
      usedIn != z.size() || madeOut != filtered)
    return false;

  Mode mode = channels == 1 ? Mode::L : channels == 2 ? Mode::LA : channels == 3 ? Mode::RGB : Mode::RGBA;
  Picture pic(mode, static_cast<int>(width), static_cast<int>(height));
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = raw.data() + static_cast<size_t>(y) * (row + 1);
    uint8_t* dst = pic.px(0, static_cast<int>(y));
    // The row above is read from the picture itself, already restored, which needs contiguous rows
    // in top-down order.
    if (!unfilter(src[0], dst, src + 1, y > 0 ? dst - row : nullptr, row, static_cast<size_t>(channels))) return false;
  }
  out = std::move(pic);
  return true;
}

}  // namespace imaging
