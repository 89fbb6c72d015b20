// zxing-cpp as a second reader, independent of zbar, for the pictures the
// tests make. The caller links zxing-cpp (PkgConfig::ZXING).
#pragma once

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The raw data bytes of every QR symbol zxing-cpp finds in an 8-bit grey
// picture (row-major, width × height).
inline std::vector<std::string> zxing_qr_symbols(const std::vector<uint8_t>& grey, int width, int height) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  std::vector<std::string> out;
  for (const ZXing::Result& r : ZXing::ReadBarcodes(ZXing::ImageView(grey.data(), width, height, ZXing::ImageFormat::Lum), hints))
    if (r.isValid()) out.emplace_back(r.bytes().begin(), r.bytes().end());
  return out;
}

}  // namespace testkit
