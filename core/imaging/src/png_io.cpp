/*
 * Turns PNG bytes into a Picture and a Picture into PNG bytes. Decoding tries decode_png_plain
 * first and goes to libpng when that declines, weighing the claimed size against the compressed
 * data before rows are allocated. Encoding goes through encode, which checks mode and size and
 * then takes one of two ways: libpng, or encode_fast, which filters the rows, hands them to
 * deflate_rows and wraps the result in chunks itself. libpng's errors come back by longjmp to the
 * setjmp in decode_png or encode, where its structures are freed and an IOError is thrown.
 */
#include "imaging/png_io.h"

#include <libdeflate.h>
#include <png.h>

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

// libpng requires that an error handler does not return. The message is copied first, as msg may
// point into a frame that the jump abandons.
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
// Given instead of null, for which libpng would use its own stdio flush and take the string for a
// FILE.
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
    // A chunk counts for no more than the bytes that follow its header, so an overstated length
    // cannot raise the sum.
    if (b.compare(at + 4, 4, "IDAT") == 0) sum += std::min<unsigned long long>(len, b.size() - at - 8);
    if (b.compare(at + 4, 4, "IEND") == 0) break;
    if (len > b.size() - at - 8) break;
    // Length, type and CRC take 4 bytes each: a chunk at 8 with 13 data bytes puts the next one at
    // 33.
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
  // The plain decoder answers false both for forms it does not handle and for damage, so libpng
  // gets the file next and words the error.
  if (Picture plain; decode_png_plain(bytes, plain)) return plain;
  std::string err;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, on_png_error, on_png_warning);
  if (!png) throw tools::MemoryError("cannot start the PNG reader");
  png_infop info = png_create_info_struct(png);
  ReadCtx ctx{&bytes};
  Picture pic;
  std::vector<png_bytep> rows;
  // The objects with destructors are declared above, so a jump back here skips none of them. png
  // and info are not reassigned between here and a jump, so the cleanup can rely on them.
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
  // These settings bring other depths and palettes to 8-bit channels. They show in the info at
  // png_read_update_info; until then png_get_channels still tells the file's own count.
  if (depth == 16) png_set_strip_16(png);
  if (ctype == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (ctype == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // A picture that the file's compressed data cannot hold fails before its
  // rows are allocated (a 69-byte file once asked for 1 GB).
  {
    // A row is a filter byte and its pixels rounded up to whole bytes: 10 pixels of 1-bit grey
    // make 1 + (10 + 7) / 8 = 3 bytes.
    const unsigned long long filtered = static_cast<unsigned long long>(h) *
                                        (1 + (static_cast<unsigned long long>(w) * png_get_channels(png, info) * depth + 7) / 8);
    if (filtered > idat_bytes(bytes) * kMaxPngInflateRatio) png_error(png, "Not enough image data for the picture size");
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Asked again after the transforms: a palette file with tRNS now has 4 channels, a grey one with
  // tRNS has 2.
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
  // libpng writes straight into the picture, so pic must keep its buffer until the read is over.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pic.px(0, static_cast<int>(y));
  png_read_image(png, rows.data());
  // Reads on to IEND, so a file cut off after its pixels still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return pic;
}

Picture read_png(const std::string& path) { return decode_png(tools::read_file(path)); }

namespace {

// Tells whether an RGBA picture can drop its fourth byte without loss. The AND of the alpha bytes
// stays 255 only while each one is 255.
bool opaque(const Picture& pic) {
  if (pic.mode != Mode::RGBA) return false;
  uint8_t all = 255;
  for (size_t i = 3; i < pic.data.size(); i += 4) all &= pic.data[i];
  return all == 255;
}

void put_be32(std::string& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out.append(b, 4);
}

// One chunk: length, type, data and the CRC of type and data.
void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  const size_t at = out.size();
  out.append(type, 4).append(data);
  put_be32(out, static_cast<uint32_t>(libdeflate_crc32(0, out.data() + at, out.size() - at)));
}

// --- the export form's deflate ---------------------------------------------
//
// One dynamic-Huffman deflate block over the Up-filtered rows, matches found
// greedily at three distances only: the byte before, the pixel before and
// the pixel above. A rendered code is runs of equal pixels and of equal rows,
// which these distances cover; zlib and libdeflate spent most of their time
// walking those runs a byte at a time.

struct BitWriter {
  std::string out;
  uint64_t acc = 0;
  int n = 0;
  // Bits gather in acc from the low end and leave as whole bytes: put(1, 1) then put(2, 2) leaves
  // acc = 1 | 2 << 1 = 5 and n = 3. Fewer than 8 bits stay pending and counts here are at most 15,
  // so acc cannot overflow. bits must have nothing set above count.
  void put(uint32_t bits, int count) {
    acc |= static_cast<uint64_t>(bits) << n;
    n += count;
    while (n >= 8) {
      out.push_back(static_cast<char>(acc & 0xFF));
      acc >>= 8;
      n -= 8;
    }
  }
  void flush() {
    if (n > 0) out.push_back(static_cast<char>(acc & 0xFF));
    acc = 0, n = 0;
  }
};

constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Searches from the top, so that 258 gets its own code 28 and not 27, whose range also reaches it.
// len must be at least 3, or the search leaves the table. Length 20 gives code 12: base 19, with 2
// extra bits holding 1.
int len_code(int len) {
  int c = 28;
  while (kLenBase[c] > len) --c;
  return c;
}
// The same search, for d of at least 1. Distance 3001 gives code 22: base 2049, with 10 extra bits
// holding 952.
int dist_code(int d) {
  int c = 29;
  while (kDistBase[c] > d) --c;
  return c;
}

// Code lengths of a Huffman code for the frequencies, none above maxBits:
// a plain Huffman tree, its frequencies flattened and built again while too
// deep. Unused symbols get 0.
std::vector<uint8_t> code_lengths(std::vector<uint32_t> freq, int maxBits) {
  const int n = static_cast<int>(freq.size());
  for (;;) {
    std::vector<uint8_t> len(static_cast<size_t>(n), 0);
    std::vector<std::pair<uint64_t, int>> heap;  // (weight, node), a min-heap
    std::vector<int> parent;
    std::vector<int> leafNode(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i)
      if (freq[static_cast<size_t>(i)]) {
        leafNode[static_cast<size_t>(i)] = static_cast<int>(parent.size());
        heap.emplace_back(freq[static_cast<size_t>(i)], static_cast<int>(parent.size()));
        parent.push_back(-1);
      }
    auto greater = [](const auto& a, const auto& b) { return a > b; };
    std::make_heap(heap.begin(), heap.end(), greater);
    while (heap.size() > 1) {
      std::pop_heap(heap.begin(), heap.end(), greater);
      const auto a = heap.back();
      heap.pop_back();
      std::pop_heap(heap.begin(), heap.end(), greater);
      const auto b = heap.back();
      heap.pop_back();
      const int node = static_cast<int>(parent.size());
      parent.push_back(-1);
      parent[static_cast<size_t>(a.second)] = node, parent[static_cast<size_t>(b.second)] = node;
      heap.emplace_back(a.first + b.first, node);
      std::push_heap(heap.begin(), heap.end(), greater);
    }
    int deepest = 0;
    // A symbol's code length is its leaf's distance from the root. A lone symbol is itself the
    // root, at depth 0, and gets length 1 so that it does not pass for unused.
    for (int i = 0; i < n; ++i) {
      if (leafNode[static_cast<size_t>(i)] < 0) continue;
      int depth = 0;
      for (int v = leafNode[static_cast<size_t>(i)]; parent[static_cast<size_t>(v)] >= 0; v = parent[static_cast<size_t>(v)]) ++depth;
      len[static_cast<size_t>(i)] = static_cast<uint8_t>(std::max(depth, 1));
      deepest = std::max(deepest, depth);
    }
    if (deepest <= maxBits) return len;
    // Halving narrows the gap between common and rare symbols, and the floor of 1 keeps a used
    // symbol used. At worst the weights all end at 1 and the tree is balanced: 286 symbols then
    // need 9 levels and 19 need 5, within the limits of 15 and 7 that write_block asks for.
    for (uint32_t& f : freq)
      if (f) f = std::max<uint32_t>(1, f / 2);
  }
}

// Canonical codes of the lengths, bit-reversed for writing least bit first.
std::vector<uint16_t> canonical_codes(const std::vector<uint8_t>& len) {
  int count[16] = {0};
  for (uint8_t l : len) ++count[l];
  count[0] = 0;
  int next[16] = {0};
  // Finds the first code of each length. Lengths 2, 1, 3, 3 give first codes 0, 2 and 6 for 1, 2
  // and 3 bits, so the symbols get 10, 0, 110 and 111 in binary.
  for (int bits = 1, code = 0; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<uint16_t> codes(len.size(), 0);
  for (size_t i = 0; i < len.size(); ++i) {
    const int l = len[i];
    if (!l) continue;
    uint32_t c = static_cast<uint32_t>(next[l]++), r = 0;
    // Deflate sends a Huffman code from its top bit, while BitWriter sends the lowest bit first,
    // so 110 is stored as 011.
    for (int b = 0; b < l; ++b) r |= ((c >> b) & 1u) << (l - 1 - b);
    codes[i] = static_cast<uint16_t>(r);
  }
  return codes;
}

// At least two symbols used, so that every code is complete (a one-symbol
// code is a case some inflaters refuse).
void two_used(std::vector<uint32_t>& freq) {
  // A block of literals alone uses no distance: codes 0 and 1 then get frequency 1, and a 1-bit
  // code each.
  int used = 0;
  for (uint32_t f : freq) used += f != 0;
  for (size_t i = 0; used < 2 && i < freq.size(); ++i)
    if (!freq[i]) freq[i] = 1, ++used;
}

// Bytes from `a` and `b` that agree, up to `max`.
inline int common(const uint8_t* a, const uint8_t* b, int max) {
  int k = 0;
  while (k + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, a + k, 8), std::memcpy(&y, b + k, 8);
    // On a little-endian machine the lowest differing bit lies in the first differing byte: bit 19
    // means that 19 / 8 = 2 more bytes agree.
    if (x != y) return k + __builtin_ctzll(x ^ y) / 8;
    k += 8;
  }
  while (k < max && a[k] == b[k]) ++k;
  return k;
}

struct Token {
  uint16_t lit;   // a literal byte, or the match length
  uint16_t dist;  // 0 for a literal
};

// One dynamic-Huffman block of the tokens.
void write_block(BitWriter& w, const std::vector<Token>& tokens, std::vector<uint32_t> litFreq,
                 std::vector<uint32_t> distFreq, bool last) {
  litFreq[256] = 1;  // end of block
  two_used(litFreq);
  two_used(distFreq);
  const std::vector<uint8_t> litLen = code_lengths(litFreq, 15), distLen = code_lengths(distFreq, 15);
  const std::vector<uint16_t> litCode = canonical_codes(litLen), distCode = canonical_codes(distLen);
  // Trailing unused symbols stay out of the header. 257 is the least its field can express, and
  // symbol 256 is used in every block.
  size_t nlit = 286, ndist = 30;
  while (nlit > 257 && !litLen[nlit - 1]) --nlit;
  while (ndist > 1 && !distLen[ndist - 1]) --ndist;

  // The code lengths of both codes in one sequence, zero runs as 17 and 18.
  std::vector<uint8_t> all(litLen.begin(), litLen.begin() + static_cast<std::ptrdiff_t>(nlit));
  all.insert(all.end(), distLen.begin(), distLen.begin() + static_cast<std::ptrdiff_t>(ndist));
  struct ClToken {
    uint8_t sym, extra;
  };
  std::vector<ClToken> cl;
  std::vector<uint32_t> clFreq(19, 0);
  for (size_t i = 0; i < all.size();) {
    size_t run = 1;
    while (i + run < all.size() && all[i + run] == all[i]) ++run;
    // 150 zeros become an 18 for 138 (extra 127) and an 18 for 12 (extra 1). One or two zeros, and
    // lengths other than zero, go out singly.
    if (all[i] == 0 && run >= 11) {
      run = std::min<size_t>(run, 138);
      cl.push_back({18, static_cast<uint8_t>(run - 11)});
    } else if (all[i] == 0 && run >= 3) {
      run = std::min<size_t>(run, 10);
      cl.push_back({17, static_cast<uint8_t>(run - 3)});
    } else {
      run = 1;
      cl.push_back({all[i], 0});
    }
    ++clFreq[cl.back().sym];
    i += run;
  }
  two_used(clFreq);
  const std::vector<uint8_t> clLen = code_lengths(clFreq, 7);
  const std::vector<uint16_t> clCode = canonical_codes(clLen);
  static constexpr uint8_t kClOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int ncl = 19;
  while (ncl > 4 && !clLen[kClOrder[ncl - 1]]) --ncl;

  w.put(last ? 1 : 0, 1);
  w.put(2, 2);  // dynamic codes
  w.put(static_cast<uint32_t>(nlit - 257), 5);
  w.put(static_cast<uint32_t>(ndist - 1), 5);
  w.put(static_cast<uint32_t>(ncl - 4), 4);
  for (int k = 0; k < ncl; ++k) w.put(clLen[kClOrder[k]], 3);
  for (const ClToken& t : cl) {
    w.put(clCode[t.sym], clLen[t.sym]);
    if (t.sym == 17) w.put(t.extra, 3);
    if (t.sym == 18) w.put(t.extra, 7);
  }
  for (const Token& t : tokens) {
    if (!t.dist) {
      w.put(litCode[t.lit], litLen[t.lit]);
      continue;
    }
    const int lc = len_code(t.lit), dc = dist_code(t.dist);
    w.put(litCode[static_cast<size_t>(257 + lc)], litLen[static_cast<size_t>(257 + lc)]);
    w.put(static_cast<uint32_t>(t.lit - kLenBase[lc]), kLenExtra[lc]);
    w.put(distCode[static_cast<size_t>(dc)], distLen[static_cast<size_t>(dc)]);
    w.put(static_cast<uint32_t>(t.dist - kDistBase[dc]), kDistExtra[dc]);
  }
  w.put(litCode[256], litLen[256]);
}

// The zlib stream of `data`, whose rows are rowLen bytes and pixels
// pixelLen bytes: blocks of up to 64 Ki tokens, so that a large picture of
// noise needs no token list of its whole size.
std::string deflate_rows(const std::string& data, size_t rowLen, int pixelLen) {
  constexpr size_t kBlockTokens = size_t{1} << 16;
  std::vector<Token> tokens;
  tokens.reserve(kBlockTokens);
  std::vector<uint32_t> litFreq(286, 0), distFreq(30, 0);
  const auto* b = reinterpret_cast<const uint8_t*>(data.data());
  const size_t n = data.size();
  // rowLen counts the filter byte, so this distance reaches the same column one row up. Beyond
  // deflate's 32 KiB window it is 0, which the loop skips.
  const int dists[3] = {1, pixelLen, rowLen <= 32768 ? static_cast<int>(rowLen) : 0};
  BitWriter w;
  w.out = std::string("\x78\x01", 2);  // deflate, 32 KiB window, fastest
  for (size_t i = 0; i < n;) {
    const int max = static_cast<int>(std::min<size_t>(258, n - i));
    int bestLen = 0, bestDist = 0;
    for (int d : dists) {
      if (d <= 0 || static_cast<size_t>(d) > i || d == bestDist) continue;
      // A match may overlap the bytes it produces: 600 equal bytes become a literal and matches of
      // 258, 258 and 83 at distance 1.
      const int l = common(b + i, b + i - d, max);
      if (l > bestLen) bestLen = l, bestDist = d;
      if (bestLen == max) break;
    }
    if (bestLen >= 3) {
      tokens.push_back({static_cast<uint16_t>(bestLen), static_cast<uint16_t>(bestDist)});
      ++litFreq[static_cast<size_t>(257 + len_code(bestLen))];
      ++distFreq[static_cast<size_t>(dist_code(bestDist))];
      i += static_cast<size_t>(bestLen);
    } else {
      tokens.push_back({b[i], 0});
      ++litFreq[b[i]];
      ++i;
    }
    // Tested after the token is added, so the block that reaches the end is the one marked last,
    // even if it fills up at that moment. Empty data would write no block, but encode turns empty
    // pictures away.
    if (tokens.size() == kBlockTokens || i == n) {
      write_block(w, tokens, litFreq, distFreq, i == n);
      tokens.clear();
      std::fill(litFreq.begin(), litFreq.end(), 0);
      std::fill(distFreq.begin(), distFreq.end(), 0);
    }
  }
  w.flush();
  put_be32(w.out, static_cast<uint32_t>(libdeflate_adler32(1, data.data(), data.size())));
  return std::move(w.out);
}

// The export form's file, written here rather than by libpng: every row
// filtered Up (a row equal to the one above is all zeros, written without
// arithmetic) and deflated by deflate_rows. The chunks are IHDR, pHYs (with
// a resolution), IDAT and IEND.
std::string encode_fast(const Picture& pic, int ctype, int channels, std::optional<double> dpi) {
  const int src = pic.bands();
  const size_t w = static_cast<size_t>(pic.width), rowOut = w * static_cast<size_t>(channels),
               rowIn = w * static_cast<size_t>(src);
  std::string filtered((rowOut + 1) * static_cast<size_t>(pic.height), '\0');
  std::vector<uint8_t> prev(rowOut, 0), cur(rowOut);
  for (int y = 0; y < pic.height; ++y) {
    const uint8_t* in = pic.px(0, y);
    uint8_t* o = reinterpret_cast<uint8_t*>(filtered.data()) + static_cast<size_t>(y) * (rowOut + 1);
    o[0] = 2;  // Up
    // The skip relies on the zero fill of filtered, and may leave prev alone because the row it
    // holds equals this one. It needs the picture's rows to be contiguous.
    if (y > 0 && std::memcmp(in, in - rowIn, rowIn) == 0) continue;  // zeros already
    if (src == channels) {
      std::memcpy(cur.data(), in, rowOut);
    } else {  // RGBA written as RGB
      for (size_t x = 0; x < w; ++x) std::memcpy(cur.data() + x * 3, in + x * 4, 3);
    }
    // The difference is modulo 256: 3 below 5 gives 254. The first row is taken against zeros and
    // so keeps its values.
    for (size_t i = 0; i < rowOut; ++i) o[1 + i] = static_cast<uint8_t>(cur[i] - prev[i]);
    prev.swap(cur);
  }
  const std::string idat = deflate_rows(filtered, rowOut + 1, channels);

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  put_be32(ihdr, static_cast<uint32_t>(pic.width));
  put_be32(ihdr, static_cast<uint32_t>(pic.height));
  ihdr += static_cast<char>(8);
  ihdr += static_cast<char>(ctype);
  ihdr.append(3, '\0');  // deflate, adaptive filtering, no interlace
  put_chunk(out, "IHDR", ihdr);
  if (dpi) {
    std::string phys;
    // PNG counts pixels per metre: 300 / 0.0254 = 11811.02, written as 11811.
    const auto ppm = static_cast<uint32_t>(std::lround(*dpi / 0.0254));
    put_be32(phys, ppm);
    put_be32(phys, ppm);
    phys += static_cast<char>(1);  // metres
    put_chunk(out, "pHYs", phys);
  }
  put_chunk(out, "IDAT", idat);
  put_chunk(out, "IEND", {});
  return out;
}

// `fast`: the export form (encode_fast). `dropAlpha`: an RGBA picture is
// written as RGB, without the fourth byte of every pixel (no copy of the picture).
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
  if (fast) {
    const int channels = ctype == PNG_COLOR_TYPE_GRAY ? 1 : ctype == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : ctype == PNG_COLOR_TYPE_RGB ? 3 : 4;
    return encode_fast(pic, ctype, channels, dpi);
  }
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height), 8, ctype,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (dpi) {
    auto ppm = static_cast<png_uint_32>(std::lround(*dpi / 0.0254));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  // The filler is the fourth byte of each pixel in memory, which libpng leaves out when it writes
  // RGB.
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
  // One pixel that is not fully opaque keeps the alpha channel for the whole picture.
  return encode(pic, dpi, true, opaque(pic));
}

void export_png(const std::string& path, const Picture& pic, std::optional<double> dpi) {
  tools::write_file_atomic(path, encode_png_export(pic, dpi));
}

}  // namespace imaging
