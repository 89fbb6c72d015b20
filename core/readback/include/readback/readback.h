// The scan check: a rendered picture is decoded with zbar, QR codes being the
// only symbology, and the data of its one symbol comes back. No symbol and
// several symbols are failures of their own types. A CodeScanner keeps a
// configured zbar scanner, replaced by a fresh one before every scan after
// the first, and stays usable after any failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/resize.h"
#include "imaging/types.h"
#include "tools/errors.h"
#include "tools/value.h"

// zbar's C API, which its header puts into namespace zbar under C++.
namespace zbar {
struct zbar_image_scanner_s;
struct zbar_image_s;
}  // namespace zbar

namespace readback {

using tools::Bytes;

// The picture holds no QR code.
class ScanCheckRecognitionFailError : public tools::MyException {
 public:
  ScanCheckRecognitionFailError() : tools::MyException("QR Code NOT recognized.") {}
  std::string class_name() const override { return "ScanCheckRecognitionFailError"; }
};

// The picture holds two or more QR codes.
class ExceptionMultipleCodesFound : public tools::MyException {
 public:
  ExceptionMultipleCodesFound() : tools::MyException("Ambiguous results.") {}
  std::string class_name() const override { return "ExceptionMultipleCodesFound"; }
};

// The picture file in its own mode, unconverted; the reader's errors as they are.
imaging::PicturePtr open_image_file(const std::string& filename);

// The grey picture the scanner sees: the picture as RGBA laid over white,
// then grey by (299R + 587G + 114B) div 1000.
imaging::Picture grey_for_scan(const imaging::Picture& im);

// The picture as a viewer or printer shows it, as RGB: an RGBA picture laid
// over white with its alpha (rounded as grey_for_scan rounds); any other mode
// converted to RGB.
imaging::Picture flatten_over_white(const imaging::Picture& im);

// One extent resize of the scan preparation (imaging::resize_extent).
struct ScanStep {
  int width = 0;
  int height = 0;
  imaging::Filter filter = imaging::Filter::BILINEAR;
};

// The grey picture of `im` resized by `steps` in turn: byte for byte what
// resize_extent step by step and then grey_for_scan give, without a copy of
// the picture at its full size (the last resize and the grey conversion are
// one pass). With dropAlpha an RGBA picture counts as its RGB bands, as the
// conversion to RGB leaves them, instead of being laid over white.
imaging::Picture grey_for_scan(const imaging::Picture& im, const std::vector<ScanStep>& steps,
                               bool dropAlpha = false);

// A zbar image in the grey format Y800 that owns its pixel buffer, so the
// buffer lives as long as the scan needs it.
class ZbarImage {
 public:
  ZbarImage(int width, int height, std::vector<uint8_t> raw);
  explicit ZbarImage(const imaging::Picture& grey);  // an L picture, copied
  // An L picture used in place: it must outlive the image and stay unchanged.
  struct Borrow {};
  static constexpr Borrow borrow{};
  ZbarImage(const imaging::Picture& grey, Borrow);
  ZbarImage(ZbarImage&&) noexcept = default;
  ZbarImage& operator=(ZbarImage&&) noexcept = default;
  ~ZbarImage();
  zbar::zbar_image_s* get() const { return image_.get(); }

 private:
  struct Free {
    void operator()(zbar::zbar_image_s* p) const;
  };
  void attach(int width, int height, const uint8_t* data, size_t size);
  std::vector<uint8_t> raw_;
  std::unique_ptr<zbar::zbar_image_s, Free> image_;
};

// Turns the decoder's reading back into the symbol's own bytes where it took
// UTF-8 bytes for Shift-JIS or ISO-8859-1 text. ASCII comes back unchanged;
// data that is not UTF-8 fails with UnicodeDecodeError. A repair counts only
// when its bytes are valid UTF-8 and not all ASCII: the Shift-JIS table maps
// "¥" and "‾" to ASCII bytes, and such a "repair" would change correct text.
Bytes recode_data(const Bytes& data);

class CodeScanner {
 public:
  CodeScanner();  // every symbology off, then QR on
  CodeScanner(const CodeScanner&) = delete;
  CodeScanner& operator=(const CodeScanner&) = delete;
  CodeScanner(CodeScanner&&) noexcept = default;
  CodeScanner& operator=(CodeScanner&&) noexcept = default;
  ~CodeScanner();

  // Scans a picture of any mode (transparent parts read as white); the
  // picture is not changed.
  Bytes scan_pil(const imaging::Picture& im, bool doDecode = true);
  Bytes scan_pil(const imaging::PicturePtr& im, bool doDecode = true);
  Bytes scan_file(const std::string& filename);
  // Scans a prepared image: exactly one QR symbol gives its own bytes
  // (checked to be UTF-8 when doDecode), otherwise one of the two scan errors.
  Bytes scan_zbar_image(const ZbarImage& image, bool doDecode = true);
  // Reads a grey (L) picture as it is written, at its own size, with two
  // independent decoders that must agree: zxing-cpp (QR only, otherwise its
  // defaults) and zbar scanning every pixel row and
  // column, as a reader of the written file scans it. So the read passes no
  // design that zbar's full scan does not read, and refuses none that both
  // decoders read. Gives zbar's bytes as scan_zbar_image does. No symbol for
  // either decoder, or readings that differ: ScanCheckRecognitionFailError;
  // several symbols for either: ExceptionMultipleCodesFound.
  Bytes read_written_size(const imaging::Picture& grey, bool doDecode = true);

  struct Free {
    void operator()(zbar::zbar_image_scanner_s* p) const;
  };
  std::unique_ptr<zbar::zbar_image_scanner_s, Free> scanner;

 private:
  // The scanner, configured and never used for a scan: one that has scanned
  // is replaced by a fresh one configured alike.
  zbar::zbar_image_scanner_s* unused_scanner();
  bool used_ = false;
};

}  // namespace readback
