#include "readback/readback.h"

#include <iconv.h>
#include <zbar.h>

#include <cerrno>
#include <cstdio>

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
// masked paste rounds.
inline unsigned over_white(unsigned c, unsigned a) { return (c * a + 255u * (255u - a) + 127u) / 255u; }

}  // namespace

// The steps are RGBA conversion, a masked paste onto a white canvas and grey
// conversion; done pixel by pixel in one pass, with the same arithmetic, so
// that the check adds little to the scan itself.
Picture grey_for_scan(const Picture& im) {
  if (im.data.size() != static_cast<size_t>(im.width) * static_cast<size_t>(im.height) * im.bands())
    throw tools::ValueError("scan: the picture's samples do not match its size");
  Picture grey(Mode::L, im.width, im.height);
  const size_t n = grey.data.size();
  const uint8_t* s = im.data.data();
  uint8_t* o = grey.data.data();
  switch (im.mode) {
    case Mode::L:  // opaque grey stays itself: luma(v, v, v) == v
      grey.data = im.data;
      break;
    case Mode::LA:
      // (v, v, v) over white is grey again, and luma(v, v, v) == v.
      for (size_t i = 0; i < n; ++i, s += 2) o[i] = static_cast<uint8_t>(over_white(s[0], s[1]));
      break;
    case Mode::RGB:
      for (size_t i = 0; i < n; ++i, s += 3) o[i] = imaging::luma(s[0], s[1], s[2]);
      break;
    case Mode::RGBA:
      for (size_t i = 0; i < n; ++i, s += 4) {
        const unsigned a = s[3];
        o[i] = imaging::luma(static_cast<uint8_t>(over_white(s[0], a)), static_cast<uint8_t>(over_white(s[1], a)),
                             static_cast<uint8_t>(over_white(s[2], a)));
      }
      break;
    case Mode::CMYK:
      return grey_for_scan(imaging::convert(im, Mode::RGBA));
  }
  return grey;
}

// --- zbar image --------------------------------------------------------------

void ZbarImage::Free::operator()(zbar_image_s* p) const { zbar_image_destroy(p); }

ZbarImage::ZbarImage(int width, int height, std::vector<uint8_t> raw) : raw_(std::move(raw)) {
  if (width < 0 || height < 0 || raw_.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw tools::ValueError("a grey zbar image needs width x height bytes");
  image_.reset(zbar_image_create());
  if (!image_) throw tools::MemoryError("cannot create a zbar image");
  zbar_image_set_format(image_.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image_.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
  // No cleanup handler: the buffer belongs to this object and outlives the image.
  zbar_image_set_data(image_.get(), raw_.data(), raw_.size(), nullptr);
}

ZbarImage::ZbarImage(const Picture& grey) : ZbarImage(grey.width, grey.height, grey.data) {
  if (grey.mode != Mode::L) throw tools::ValueError("a zbar image is made from a grey (L) picture");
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
}

CodeScanner::~CodeScanner() = default;

Bytes CodeScanner::scan_pil(const Picture& im, bool doDecode) {
  ZbarImage image(grey_for_scan(im));
  // Every pixel column and row is scanned; set again on every call.
  zbar_image_scanner_parse_config(scanner.get(), "x-density=1");
  zbar_image_scanner_parse_config(scanner.get(), "y-density=1");
  return scan_zbar_image(image, doDecode);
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
  if (doDecode) data = recode_data(data);
  return data;
}

}  // namespace readback
