// zbar as an independent reader of the pictures the tests make.
#pragma once

#include <zbar.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

// The data of every QR symbol zbar finds in an 8-bit grey picture (row-major,
// width × height), every line scanned. The caller links zbar.
inline std::vector<std::string> zbar_qr_symbols(const std::vector<uint8_t>& grey, int width, int height) {
  std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t*)> scanner(
      zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_scanner_parse_config(scanner.get(), "x-density=1");
  zbar::zbar_image_scanner_parse_config(scanner.get(), "y-density=1");
  std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t*)> image(zbar::zbar_image_create(),
                                                                           zbar::zbar_image_destroy);
  zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
  zbar::zbar_image_set_data(image.get(), grey.data(), grey.size(), nullptr);
  std::vector<std::string> out;
  if (zbar::zbar_scan_image(scanner.get(), image.get()) > 0)
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image.get()); s; s = zbar::zbar_symbol_next(s))
      out.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
  return out;
}

}  // namespace testkit
