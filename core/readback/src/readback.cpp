#include "readback/readback.h"

#include <iconv.h>
#include <zbar.h>
// After zbar's header: its C++ part names Error, which ZXing's headers define too.
#define ZX_USE_UTF8 1  // the library's coming text form; only bytes() is used
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "imaging/convert.h"
#include "imaging/open.h"
#include "imaging/resize.h"
#include "tools/text.h"

namespace readback {

using namespace zbar;
using imaging::Mode;
using imaging::Picture;

// Linux finds the zbar library through the loader, so the scan check does not
// touch the process's search path.

imaging::PicturePtr open_image_file(const std::string& filename) {
  return imaging::share(imaging::open_picture(filename));
}

namespace {

// One channel of a pixel laid over white with its alpha, rounded as the
// masked paste rounds: (c·a + 255·(255 - a) + 127) div 255.
inline unsigned over_white(unsigned c, unsigned a) { return (c * a + 255u * (255u - a) + 127u) / 255u; }

// The grey of one RGBA pixel laid over white.
inline uint8_t grey_over_white(const uint8_t* s) {
  const unsigned a = s[3];
  if (a == 255) return imaging::luma(s[0], s[1], s[2]);
  if (a == 0) return 255;
  return imaging::luma(static_cast<uint8_t>(over_white(s[0], a)), static_cast<uint8_t>(over_white(s[1], a)),
                       static_cast<uint8_t>(over_white(s[2], a)));
}

// The grey of one pixel of mode M, as the conversion to RGBA, the paste over
// white and the grey conversion make it. With DropAlpha an RGBA pixel counts
// as its RGB bands, as the conversion to RGB leaves them.
template <Mode M, bool DropAlpha>
inline uint8_t grey_of(const uint8_t* p) {
  if constexpr (M == Mode::L) {
    return p[0];
  } else if constexpr (M == Mode::LA) {
    // (v, v, v) over white is grey again, and luma(v, v, v) == v.
    return static_cast<uint8_t>(over_white(p[0], p[1]));
  } else if constexpr (M == Mode::RGB) {
    return imaging::luma(p[0], p[1], p[2]);
  } else if constexpr (M == Mode::RGBA) {
    if constexpr (DropAlpha) return imaging::luma(p[0], p[1], p[2]);
    else return grey_over_white(p);
  } else {
    // CMYK made RGB as the mode conversion makes it: 255 - min(255, ink + black).
    auto rgb = [&](int k) { return static_cast<uint8_t>(255 - std::min(255, p[k] + p[3])); };
    return imaging::luma(rgb(0), rgb(1), rgb(2));
  }
}

template <Mode M>
constexpr int bands_of() {
  return M == Mode::L ? 1 : M == Mode::LA ? 2 : M == Mode::RGB ? 3 : 4;
}

// Calls change(i), in ascending order, for every pixel i (1 <= i < w) that
// differs from pixel i - 1 in row r0 or in row r1. Rendered rows are long
// runs of equal pixels, so 16 bytes are compared at a time and only the
// bytes that differ are looked at one by one.
template <int N, class Change>
inline void row_changes(const uint8_t* r0, const uint8_t* r1, size_t w, Change&& change) {
  using V = uint8_t __attribute__((vector_size(16)));
  const size_t n = w * N;
  size_t last = 0;  // the last pixel reported (pixel 0 never is)
  // Reports the pixels of the differing bytes in the 8-byte group at byte j.
  auto group = [&](uint64_t diff, size_t j) {
    while (diff) {
      const size_t i = (j + static_cast<size_t>(__builtin_ctzll(diff)) / 8) / N;
      if (i != last) change(last = i);
      const size_t next = (i + 1) * N - j;  // the next pixel's first byte in the group
      if (next >= 8) break;
      diff &= ~uint64_t{0} << (next * 8);
    }
  };
  size_t j = N;  // byte j compares with byte j - N, the same band one pixel before
  for (; j + 16 <= n; j += 16) {
    V a0, b0, a1, b1;
    std::memcpy(&a0, r0 + j, 16), std::memcpy(&b0, r0 + j - N, 16);
    std::memcpy(&a1, r1 + j, 16), std::memcpy(&b1, r1 + j - N, 16);
    const auto d = (a0 != b0) | (a1 != b1);
    uint64_t h[2];
    std::memcpy(h, &d, 16);
    if ((h[0] | h[1]) == 0) continue;
    group(h[0], j);
    group(h[1], j + 8);
  }
  for (; j < n; ++j)
    if (r0[j] != r0[j - N] || r1[j] != r1[j - N]) {
      const size_t i = j / N;
      if (i != last) change(last = i);
    }
}

// Rendered codes are runs of equal pixels and of equal rows: a row equal to
// the one above copies its grey row, a pixel equal to the one before takes
// its grey, both without arithmetic.
template <Mode M, bool D>
void grey_runs(const Picture& im, Picture& grey) {
  constexpr int N = bands_of<M>();
  const size_t w = static_cast<size_t>(im.width), rowBytes = w * N;
  if (w == 0) return;
  for (int y = 0; y < im.height; ++y) {
    const uint8_t* s = im.px(0, y);
    uint8_t* o = grey.px(0, y);
    if (y > 0 && std::memcmp(s, s - rowBytes, rowBytes) == 0) {
      std::memcpy(o, o - w, w);
      continue;
    }
    uint8_t g = o[0] = grey_of<M, D>(s);
    size_t done = 1;  // o[0, done) is written
    row_changes<N>(s, s, w, [&](size_t i) {
      std::memset(o + done, g, i - done);
      o[i] = g = grey_of<M, D>(s + i * N);
      done = i + 1;
    });
    std::memset(o + done, g, w - done);
  }
}

// The bilinear taps along one axis, and for the columns also which output
// pixels a change between source pixels c - 1 and c can reach: output x
// reads source pixels a(x) and b(x), so x can differ from x - 1 only when
// a(x - 1) < c <= b(x), that is for lo[c] <= x <= hi[c] (a and b never fall
// as x grows).
struct Axis {
  int src = -1, dst = -1;
  std::vector<imaging::BilinearTap> taps;
  std::vector<int> lo, hi;
};

// The last axes asked for, kept per thread: the scan check resizes picture
// after picture of the same size.
const Axis& axis_of(int src, int dst, int which) {
  thread_local Axis cache[2];
  Axis& ax = cache[which];
  if (ax.src == src && ax.dst == dst) return ax;
  ax.src = -1;  // a half-made entry never counts
  ax.taps = imaging::bilinear_taps(src, dst);
  ax.lo.assign(static_cast<size_t>(src), dst);
  ax.hi.assign(static_cast<size_t>(src), 0);
  int x = 0;
  for (int c = 0; c < src; ++c) {
    while (x < dst && ax.taps[static_cast<size_t>(x)].b < c) ++x;
    ax.lo[static_cast<size_t>(c)] = x;
  }
  x = 0;  // the first output whose a is not below c
  for (int c = 0; c < src; ++c) {
    while (x < dst && ax.taps[static_cast<size_t>(x)].a < c) ++x;
    ax.hi[static_cast<size_t>(c)] = std::min(x, dst - 1);
  }
  ax.src = src, ax.dst = dst;
  return ax;
}

// The bilinear extent resize and the grey conversion in one pass, with the
// resize's own arithmetic per band: each resized pixel exists only in
// registers. An output row whose two source rows (and weight) equal those of
// the row above copies its grey row. In the other rows only the pixels that
// a change between neighbouring source pixels reaches are computed; the
// others read equal source pixels on both sides, where the column weight
// drops out (p + (p - p)·f == p), and repeat the pixel before.
template <Mode M, bool D>
void grey_bilinear(const Picture& src, Picture& grey) {
  constexpr int N = bands_of<M>();
  // Alpha that is dropped is not resized.
  constexpr int NB = (M == Mode::RGBA && D) ? 3 : N;
  const int width = grey.width, height = grey.height;
  const Axis& ax = axis_of(src.width, width, 0);
  const std::vector<imaging::BilinearTap>& yt = axis_of(src.height, height, 1).taps;
  const imaging::BilinearTap* xt = ax.taps.data();
  const size_t rowBytes = static_cast<size_t>(src.width) * N;
  const uint8_t *prev0 = nullptr, *prev1 = nullptr;
  double prevF = 0;
  for (int y = 0; y < height; ++y) {
    const imaging::BilinearTap& ty = yt[static_cast<size_t>(y)];
    const uint8_t* r0 = src.px(0, ty.a);
    const uint8_t* r1 = src.px(0, ty.b);
    uint8_t* o = grey.px(0, y);
    if (prev0 && ty.f == prevF && (r0 == prev0 || std::memcmp(r0, prev0, rowBytes) == 0) &&
        (r1 == prev1 || std::memcmp(r1, prev1, rowBytes) == 0)) {
      std::memcpy(o, o - width, static_cast<size_t>(width));
    } else {
      auto pixel = [&](int x) {
        const imaging::BilinearTap& tx = xt[x];
        const size_t ia = static_cast<size_t>(tx.a) * N, ib = static_cast<size_t>(tx.b) * N;
        // Four equal pixels resize to themselves: every difference is 0.
        if (std::memcmp(r0 + ia, r0 + ib, N) == 0 && std::memcmp(r0 + ia, r1 + ia, N) == 0 &&
            std::memcmp(r0 + ia, r1 + ib, N) == 0)
          return grey_of<M, D>(r0 + ia);
        uint8_t px[4] = {0, 0, 0, 0};
        if (tx.f == 0.5 && ty.f == 0.5) {
          // An even factor: every step below is exact in double (halves,
          // then quarters of integers), so v is the mean of the four
          // samples and floor(v + 0.5) its integer form.
          for (int c = 0; c < NB; ++c)
            px[c] = static_cast<uint8_t>((r0[ia + c] + r0[ib + c] + r1[ia + c] + r1[ib + c] + 2) >> 2);
          return grey_of<M, D>(px);
        }
        if (tx.f == 0 && ty.f == 0) return grey_of<M, D>(r0 + ia);  // an odd factor: v is the first sample
        for (int c = 0; c < NB; ++c) {
          double top = r0[ia + c] + (r0[ib + c] - r0[ia + c]) * tx.f;
          double bottom = r1[ia + c] + (r1[ib + c] - r1[ia + c]) * tx.f;
          double v = top + (bottom - top) * ty.f;
          // v lies between the four samples, so v + 0.5 is positive and its
          // integer part is its floor.
          px[c] = static_cast<uint8_t>(static_cast<int>(v + 0.5));
        }
        return grey_of<M, D>(px);
      };
      uint8_t g = o[0] = pixel(0);
      int done = 1;  // o[0, done) is written
      row_changes<N>(r0, r1, static_cast<size_t>(src.width), [&](size_t c) {
        const int lo = ax.lo[c], hi = ax.hi[c];
        if (hi < done) return;
        if (lo > done) {
          std::memset(o + done, g, static_cast<size_t>(lo - done));
          done = lo;
        }
        for (; done <= hi; ++done) o[done] = g = pixel(done);
      });
      std::memset(o + done, g, static_cast<size_t>(width - done));
    }
    prev0 = r0, prev1 = r1, prevF = ty.f;
  }
}

// The nearest-neighbour extent resize and the grey conversion in one pass.
template <Mode M, bool D>
void grey_nearest(const Picture& src, Picture& grey) {
  constexpr int N = bands_of<M>();
  const long long w = src.width, h = src.height;
  const int width = grey.width, height = grey.height;
  std::vector<size_t> col(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x)
    col[static_cast<size_t>(x)] = static_cast<size_t>(((2LL * x + 1) * w) / (2LL * width)) * N;
  // An enlargement takes source rows and columns more than once: a repeated
  // row copies its grey row, a repeated column the pixel before.
  const uint8_t* prev = nullptr;
  for (int y = 0; y < height; ++y) {
    const uint8_t* srow = src.px(0, static_cast<int>(((2LL * y + 1) * h) / (2LL * height)));
    uint8_t* o = grey.px(0, y);
    if (srow == prev) {
      std::memcpy(o, o - width, static_cast<size_t>(width));
      continue;
    }
    prev = srow;
    for (int x = 0; x < width; ++x)
      o[x] = x > 0 && col[static_cast<size_t>(x)] == col[static_cast<size_t>(x - 1)]
                 ? o[x - 1]
                 : grey_of<M, D>(srow + col[static_cast<size_t>(x)]);
  }
}

enum class LastStep { NONE, NEAREST, BILINEAR };

template <Mode M, bool D>
void grey_step(const Picture& src, Picture& grey, LastStep last) {
  switch (last) {
    case LastStep::NONE: grey_runs<M, D>(src, grey); break;
    case LastStep::NEAREST: grey_nearest<M, D>(src, grey); break;
    case LastStep::BILINEAR: grey_bilinear<M, D>(src, grey); break;
  }
}

}  // namespace

Picture flatten_over_white(const Picture& im) {
  if (im.mode != Mode::RGBA) return imaging::convert(im, Mode::RGB);
  Picture out(Mode::RGB, im.width, im.height);
  const size_t N = static_cast<size_t>(im.width) * static_cast<size_t>(im.height);
  for (size_t k = 0; k < N; ++k) {
    const uint8_t* s = im.data.data() + 4 * k;
    uint8_t* d = out.data.data() + 3 * k;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(over_white(s[c], s[3]));
  }
  return out;
}

Picture grey_for_scan(const Picture& im) { return grey_for_scan(im, {}, false); }

Picture grey_for_scan(const Picture& im, const std::vector<ScanStep>& steps, bool dropAlpha) {
  if (im.width < 0 || im.height < 0 ||
      im.data.size() != static_cast<size_t>(im.width) * static_cast<size_t>(im.height) * im.bands())
    throw tools::ValueError("scan: the picture's samples do not match its size");
  // Every step but the last as the resize makes it; the last one (without
  // steps: the picture itself) goes into the grey conversion.
  Picture stepped;
  const Picture* src = &im;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    stepped = imaging::resize_extent(*src, steps[i].width, steps[i].height, steps[i].filter);
    src = &stepped;
  }
  LastStep last = LastStep::NONE;
  int width = src->width, height = src->height;
  if (!steps.empty()) {
    const ScanStep& s = steps.back();
    if (s.width < 1 || s.height < 1)
      throw tools::ValueError("cannot resize a picture to " + std::to_string(s.width) + " x " +
                              std::to_string(s.height) + " pixels: each side needs at least 1 pixel");
    if (src->width < 1 || src->height < 1) throw tools::ValueError("cannot resize an empty picture");
    last = s.filter == imaging::Filter::NEAREST ? LastStep::NEAREST : LastStep::BILINEAR;
    width = s.width, height = s.height;
  } else if (im.mode == Mode::L) {
    return im;  // opaque grey stays itself: luma(v, v, v) == v
  }
  Picture grey(Mode::L, width, height);
  switch (src->mode) {
    case Mode::L: grey_step<Mode::L, false>(*src, grey, last); break;
    case Mode::LA: grey_step<Mode::LA, false>(*src, grey, last); break;
    case Mode::RGB: grey_step<Mode::RGB, false>(*src, grey, last); break;
    case Mode::RGBA:
      if (dropAlpha) grey_step<Mode::RGBA, true>(*src, grey, last);
      else grey_step<Mode::RGBA, false>(*src, grey, last);
      break;
    case Mode::CMYK: grey_step<Mode::CMYK, false>(*src, grey, last); break;
  }
  return grey;
}

// --- zbar image --------------------------------------------------------------

void ZbarImage::Free::operator()(zbar_image_s* p) const { zbar_image_destroy(p); }

ZbarImage::ZbarImage(int width, int height, std::vector<uint8_t> raw) : raw_(std::move(raw)) {
  if (width < 0 || height < 0 || raw_.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw tools::ValueError("a grey zbar image needs width x height bytes");
  attach(width, height, raw_.data(), raw_.size());
}

ZbarImage::ZbarImage(const Picture& grey) : ZbarImage(grey.width, grey.height, grey.data) {
  if (grey.mode != Mode::L) throw tools::ValueError("a zbar image is made from a grey (L) picture");
}

ZbarImage::ZbarImage(const Picture& grey, Borrow) {
  if (grey.mode != Mode::L) throw tools::ValueError("a zbar image is made from a grey (L) picture");
  if (grey.data.size() != static_cast<size_t>(grey.width) * static_cast<size_t>(grey.height))
    throw tools::ValueError("a grey zbar image needs width x height bytes");
  attach(grey.width, grey.height, grey.data.data(), grey.data.size());
}

void ZbarImage::attach(int width, int height, const uint8_t* data, size_t size) {
  image_.reset(zbar_image_create());
  if (!image_) throw tools::MemoryError("cannot create a zbar image");
  zbar_image_set_format(image_.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image_.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
  // No cleanup handler: the buffer is this object's or the caller's, and
  // outlives the image.
  zbar_image_set_data(image_.get(), data, size, nullptr);
}

ZbarImage::~ZbarImage() = default;

// --- recoding ---------------------------------------------------------------

namespace {

bool has_high_byte(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// The text in Shift-JIS, or nothing when a character has no Shift-JIS form.
std::optional<std::string> to_shift_jis(const std::string& utf8) {
  iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string in = utf8;
  char* ip = in.data();
  size_t il = in.size();
  char buf[256];
  bool ok = true;
  while (il > 0) {
    char* op = buf;
    size_t ol = sizeof buf;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.append(buf, static_cast<size_t>(op - buf));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  if (ok) {  // flush any shift state
    char* op = buf;
    size_t ol = sizeof buf;
    iconv(cd, nullptr, nullptr, &op, &ol);
    out.append(buf, static_cast<size_t>(op - buf));
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::string> to_latin1(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c > 0xFF) return std::nullopt;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// A repair is one only when it gives UTF-8 that is not plain ASCII.
bool good_repair(const std::optional<std::string>& bytes) {
  return bytes && has_high_byte(*bytes) && tools::is_valid_utf8(*bytes);
}

}  // namespace

Bytes recode_data(const Bytes& data) {
  if (!has_high_byte(data.data)) return data;
  if (!tools::is_valid_utf8(data.data))
    throw tools::UnicodeDecodeError("the scanned data is neither ASCII nor valid UTF-8");
  auto sjis = to_shift_jis(data.data);
  if (good_repair(sjis)) return Bytes(std::move(*sjis));
  auto latin1 = to_latin1(tools::utf8_to_u32(data.data));
  if (good_repair(latin1)) return Bytes(std::move(*latin1));
  return data;
}

// --- scanner ----------------------------------------------------------------

void CodeScanner::Free::operator()(zbar_image_scanner_s* p) const { zbar_image_scanner_destroy(p); }

namespace {

// A zbar image scanner with QR codes as its only symbology.
zbar_image_scanner_s* configured_scanner() {
  zbar_image_scanner_s* s = zbar_image_scanner_create();
  if (!s) throw tools::MemoryError("cannot create a zbar scanner");
  // Order matters: all symbologies off first, then QR back on.
  zbar_image_scanner_set_config(s, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(s, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  // The symbol's own bytes, not zbar's guess of their character set: without
  // an ECI it reads most UTF-8 text as Big5 or Shift-JIS ("Müller" comes back
  // as "M羹ller"), and a correct code would fail its check.
  zbar_image_scanner_set_config(s, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  zbar_image_scanner_parse_config(s, "x-density=1");
  zbar_image_scanner_parse_config(s, "y-density=1");
  return s;
}

}  // namespace

CodeScanner::CodeScanner() : scanner(configured_scanner()) {}

CodeScanner::~CodeScanner() = default;

Bytes CodeScanner::scan_pil(const Picture& im, bool doDecode) {
  // A grey picture is scanned in place (it is not changed); others through
  // their grey conversion, whose buffer the image takes over.
  std::optional<ZbarImage> image;
  if (im.mode == Mode::L && im.data.size() == static_cast<size_t>(im.width) * static_cast<size_t>(im.height)) {
    image.emplace(im, ZbarImage::borrow);
  } else {
    Picture grey = grey_for_scan(im);
    image.emplace(grey.width, grey.height, std::move(grey.data));
  }
  // Every pixel column and row is scanned; set again on every call.
  zbar_image_scanner_parse_config(unused_scanner(), "x-density=1");
  zbar_image_scanner_parse_config(unused_scanner(), "y-density=1");
  return scan_zbar_image(*image, doDecode);
}

Bytes CodeScanner::scan_pil(const imaging::PicturePtr& im, bool doDecode) {
  if (!im) throw tools::ValueError("scan: no picture given");
  return scan_pil(*im, doDecode);
}

Bytes CodeScanner::scan_file(const std::string& filename) {
  return scan_pil(imaging::open_picture(filename), true);
}

zbar_image_scanner_s* CodeScanner::unused_scanner() {
  if (!scanner) throw tools::ValueError("scan: the scanner has been moved away");
  // A zbar scanner carries state from one scan into the next: on a damaged
  // picture one that has scanned before can fail where a fresh one reads,
  // or read where it fails. Each scan gets a scanner that has scanned
  // nothing, so the verdict is the picture's alone. Dropping the used one
  // also gives back what zbar holds for every image a scanner has scanned
  // (about 200 bytes each), so a long session or batch run does not grow.
  if (used_) {
    scanner.reset(configured_scanner());
    used_ = false;
  }
  return scanner.get();
}

Bytes CodeScanner::scan_zbar_image(const ZbarImage& image, bool doDecode) {
  zbar_image_scanner_s* fresh = unused_scanner();
  used_ = true;
  zbar_scan_image(fresh, image.get());
  std::vector<const zbar_symbol_t*> symbols;
  for (const zbar_symbol_t* s = zbar_image_first_symbol(image.get()); s; s = zbar_symbol_next(s)) symbols.push_back(s);
  if (symbols.size() >= 2) throw ExceptionMultipleCodesFound();
  if (symbols.empty()) throw ScanCheckRecognitionFailError();
  // The data may hold NUL bytes: take its length, not its terminator.
  Bytes data(std::string(zbar_symbol_get_data(symbols[0]), zbar_symbol_get_data_length(symbols[0])));
  // zbar hands over the symbol's own bytes (binary mode above), which is what
  // the recode repair would recover from a guessed character set; repairing
  // them again would turn correct text such as "Ã¤" or "ﾃｱ" into "ä" or "ñ".
  // Decoding checks only that the bytes are text.
  if (doDecode && !tools::is_valid_utf8(data.data))
    throw tools::UnicodeDecodeError("the scanned data is neither ASCII nor valid UTF-8");
  return data;
}

namespace {

// The bytes of the one valid QR symbol zxing-cpp finds in the picture; none
// and several are the scan's own two failures.
std::string zxing_read(const Picture& grey) {
  ZXing::DecodeHints hints;
  // Otherwise its own defaults, as its reader reads a file: a design that
  // it reads only through its downscaled tries is still one it reads.
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Results found =
      ZXing::ReadBarcodes(ZXing::ImageView(grey.data.data(), grey.width, grey.height, ZXing::ImageFormat::Lum), hints);
  const ZXing::Result* one = nullptr;
  int valid = 0;
  for (const ZXing::Result& r : found)
    if (r.isValid()) one = &r, ++valid;
  if (valid >= 2) throw ExceptionMultipleCodesFound();
  if (!one) throw ScanCheckRecognitionFailError();
  return std::string(one->bytes().begin(), one->bytes().end());
}

}  // namespace

Bytes CodeScanner::read_written_size(const Picture& grey, bool doDecode) {
  if (!scanner) throw tools::ValueError("scan: the scanner has been moved away");
  if (grey.mode != Mode::L) throw tools::ValueError("the written-size read takes a grey (L) picture");
  ZbarImage image(grey, ZbarImage::borrow);  // checks the samples against the size
  if (grey.width < 1 || grey.height < 1) throw ScanCheckRecognitionFailError();
  // zxing-cpp first: it is the cheaper of the two, and a design that fails
  // it is refused without zbar's reading.
  const std::string other = zxing_read(grey);
  // zbar over every pixel row and column, as a reader of the file scans it:
  // a sparser scan misses symbols whose modules are narrower than its step
  // (2 and 3 pixels at every third line) and reads some that the full scan
  // does not, so it would be no promise either way.
  zbar_image_scanner_parse_config(unused_scanner(), "x-density=1");
  zbar_image_scanner_parse_config(unused_scanner(), "y-density=1");
  Bytes data = scan_zbar_image(image, doDecode);
  if (data.data != other) throw ScanCheckRecognitionFailError();
  return data;
}

}  // namespace readback
