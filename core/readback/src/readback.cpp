#include "readback/readback.h"

#include <iconv.h>
#include <zbar.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "imaging/convert.h"
#include "imaging/open.h"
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

// Rendered codes are runs of equal pixels and of equal rows: a row equal to
// the one above copies its grey row, a pixel equal to the one before takes
// its grey, both without arithmetic.
template <int N, class F>
void convert_runs(const Picture& im, Picture& grey, F greyOf) {
  const size_t w = static_cast<size_t>(im.width), rowBytes = w * N;
  for (int y = 0; y < im.height; ++y) {
    const uint8_t* s = im.px(0, y);
    uint8_t* o = grey.px(0, y);
    if (y > 0 && std::memcmp(s, s - rowBytes, rowBytes) == 0) {
      std::memcpy(o, o - w, w);
      continue;
    }
    uint32_t prev = 0;
    uint8_t prevGrey = 0;
    for (size_t x = 0; x < w; ++x, s += N) {
      uint32_t key = 0;
      std::memcpy(&key, s, N);
      if (x == 0 || key != prev) {
        prev = key;
        prevGrey = greyOf(s);
      }
      o[x] = prevGrey;
    }
  }
}

}  // namespace

// The steps are RGBA conversion, a masked paste onto a white canvas and grey
// conversion; done pixel by pixel in one pass, with the same arithmetic, so
// that the check adds little to the scan itself.
Picture grey_for_scan(const Picture& im) {
  if (im.data.size() != static_cast<size_t>(im.width) * static_cast<size_t>(im.height) * im.bands())
    throw tools::ValueError("scan: the picture's samples do not match its size");
  if (im.mode == Mode::L) return im;  // opaque grey stays itself: luma(v, v, v) == v
  if (im.mode == Mode::CMYK) return grey_for_scan(imaging::convert(im, Mode::RGBA));
  Picture grey(Mode::L, im.width, im.height);
  switch (im.mode) {
    case Mode::LA:
      // (v, v, v) over white is grey again, and luma(v, v, v) == v.
      convert_runs<2>(im, grey, [](const uint8_t* p) { return static_cast<uint8_t>(over_white(p[0], p[1])); });
      break;
    case Mode::RGB:
      convert_runs<3>(im, grey, [](const uint8_t* p) { return imaging::luma(p[0], p[1], p[2]); });
      break;
    case Mode::RGBA:
      convert_runs<4>(im, grey, grey_over_white);
      break;
    default:
      break;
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

CodeScanner::CodeScanner() : scanner(zbar_image_scanner_create()) {
  if (!scanner) throw tools::MemoryError("cannot create a zbar scanner");
  // Order matters: all symbologies off first, then QR back on.
  zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  // The symbol's own bytes, not zbar's guess of their character set: without
  // an ECI it reads most UTF-8 text as Big5 or Shift-JIS ("Müller" comes back
  // as "M羹ller"), and a correct code would fail its check.
  zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
}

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
  zbar_image_scanner_parse_config(scanner.get(), "x-density=1");
  zbar_image_scanner_parse_config(scanner.get(), "y-density=1");
  return scan_zbar_image(*image, doDecode);
}

Bytes CodeScanner::scan_pil(const imaging::PicturePtr& im, bool doDecode) {
  if (!im) throw tools::ValueError("scan: no picture given");
  return scan_pil(*im, doDecode);
}

Bytes CodeScanner::scan_file(const std::string& filename) {
  return scan_pil(imaging::open_picture(filename), true);
}

Bytes CodeScanner::scan_zbar_image(const ZbarImage& image, bool doDecode) {
  if (!scanner) throw tools::ValueError("scan: the scanner has been moved away");
  zbar_scan_image(scanner.get(), image.get());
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

}  // namespace readback
