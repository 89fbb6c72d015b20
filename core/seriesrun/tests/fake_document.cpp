/*
 * Gives the tests a document whose generation is scripted through its fields while the picture is
 * a genuine QR code. make_q settles a margin for the current data or throws, get_image_view draws
 * that data through libqrencode, and get_defects_number turns the margin into defect counts.
 * zbar_decode goes the other way and reads the text out of a picture. view_ ties the steps
 * together: a successful make_q empties it and the next drawing fills it.
 */
#include "fake_document.h"

#include <qrencode.h>
#include <zbar.h>

#include <memory>

#include "codedoc/formats.h"
#include "imaging/png_io.h"
#include "rasterfile/rasterfile.h"

namespace seriesrun_test {

std::string clean_text(const std::string& data) { return codedoc::clean_data_text(codedoc::unit_formats(), data); }

imaging::PicturePtr open_picture(const std::string& path) {
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".tif") == 0)
    return imaging::share(rasterfile::load(path));
  return imaging::share(imaging::read_png(path));
}

std::string zbar_decode(const imaging::Picture& pic) {
  std::vector<uint8_t> grey(static_cast<size_t>(pic.width) * pic.height);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const uint8_t* p = pic.px(x, y);
      int v;
      switch (pic.mode) {
        case imaging::Mode::L: case imaging::Mode::LA: v = p[0]; break;
        // Ink turned into brightness: no ink gives 255, full K alone gives 255 - min(255, 0 + 255)
        // = 0.
        case imaging::Mode::CMYK: v = 255 - std::min(255, (p[0] + p[1] + p[2]) / 3 + p[3]); break;
        default: v = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
      }
      grey[static_cast<size_t>(y) * pic.width + x] = static_cast<uint8_t>(v);
    }
  std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t*)> scanner(
      zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
  // Everything off first, then QR alone on; the other order would switch QR off again.
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  // The data bytes as encoded: zbar would otherwise guess a character set.
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t*)> image(zbar::zbar_image_create(),
                                                                           zbar::zbar_image_destroy);
  zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(pic.width), static_cast<unsigned>(pic.height));
  // Without a cleanup handler zbar doesn't free the buffer; grey is declared before image and so
  // outlives it.
  zbar::zbar_image_set_data(image.get(), grey.data(), grey.size(), nullptr);
  int n = zbar::zbar_scan_image(scanner.get(), image.get());
  if (n <= 0) throw ScanCheckRecognitionFailError("QR Code NOT recognized.");
  const zbar::zbar_symbol_t* sym = zbar::zbar_image_first_symbol(image.get());
  return std::string(zbar::zbar_symbol_get_data(sym), zbar::zbar_symbol_get_data_length(sym));
}

// The call is logged before anything can throw, so failed tries count too. margins is used up to
// its last entry, which then repeats: {0, 3} gives 0, 3, 3. A throw leaves the earlier view_ in
// place.
void QrDocument::make_q(int forcePattern) {
  calls.push_back({data, forcePattern});
  if (marginFor) {
    margin_ = marginFor(data, forcePattern);
  } else if (!margins.empty()) {
    margin_ = margins.front();
    if (margins.size() > 1) margins.pop_front();
  }
  if (margin_ == kThrow) throw tools::MyException("generation failed");
  if (clean_text(data).size() > capacity) throw ExceptionCodeLengthOverflow("Code length overflow: data too long");
  view_.reset();
}

imaging::PicturePtr QrDocument::get_image_view() {
  if (view_) return view_;
  const int scale = 4, quiet = 4;
  std::string text = drawnText ? drawnText(clean_text(data)) : clean_text(data);
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                        QR_ECLEVEL_M),
      QRcode_free);
  if (!code) throw tools::MyException("libqrencode failed");
  // Quiet zone on both sides: a code 21 modules wide gives (21 + 8) * 4 = 116 pixels.
  int side = (code->width + 2 * quiet) * scale;
  imaging::Picture pic(imaging::Mode::RGBA, side, side, 255);
  if (!blankPicture)
    for (int r = 0; r < code->width; ++r)
      for (int c = 0; c < code->width; ++c)
        if (code->data[r * code->width + c] & 1)
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
              uint8_t* p = pic.px((c + quiet) * scale + dx, (r + quiet) * scale + dy);
              p[0] = p[1] = p[2] = 0;
            }
  view_ = imaging::share(std::move(pic));
  return view_;
}

// Correctable minus defects gives margin_ back: with margin_ 0, both correctable defects are used
// up. There are no numbers until a picture is drawn.
std::optional<seriesrun::DefectNumbers> QrDocument::get_defects_number(bool) {
  if (!view_) return std::nullopt;
  seriesrun::DefectNumbers d;
  d.maxBlockDefects = 2;
  d.correctablePerBlock = 2 + margin_;
  return d;
}

}  // namespace seriesrun_test
