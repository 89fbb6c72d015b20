// Independent peers for the tests: zbar reads our symbols from a rendered
// picture, libqrencode builds the same symbol for comparison.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <qrencode.h>

#include "symbolcode/symbolcode.h"
#include "testkit/zbar.h"

// Exported by libqrencode, not declared in its header.
extern "C" QRcode* QRcode_encodeMask(QRinput* input, int mask);

namespace peers {

// Renders the matrix at 4 pixels per module with a 4-module quiet zone as an
// 8-bit grey picture and returns the data of every QR symbol zbar finds.
inline std::vector<std::string> zbar_decode(const imaging::Matrix<uint8_t>& q) {
  constexpr int scale = 4, quiet = 4;
  const int n = q.rows();
  const int side = (n + 2 * quiet) * scale;
  std::vector<uint8_t> grey(static_cast<size_t>(side) * side, 255);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (q(r, c))
        for (int y = 0; y < scale; ++y)
          for (int x = 0; x < scale; ++x)
            grey[static_cast<size_t>((r + quiet) * scale + y) * side + (c + quiet) * scale + x] = 0;
  return testkit::zbar_qr_symbols(grey, side, side);
}

inline QRecLevel qrencode_level(int level) {
  switch (level) {
    case symbolcode::ErrorCorrectLevel::L: return QR_ECLEVEL_L;
    case symbolcode::ErrorCorrectLevel::M: return QR_ECLEVEL_M;
    case symbolcode::ErrorCorrectLevel::Q: return QR_ECLEVEL_Q;
    default: return QR_ECLEVEL_H;
  }
}

// libqrencode's symbol of 8-bit data at a version, level and mask (0..7),
// as 1 dark / 0 light; empty when it fails.
inline imaging::Matrix<uint8_t> qrencode_8bit(const std::string& data, int version, int level, int mask) {
  std::unique_ptr<QRinput, void (*)(QRinput*)> input(QRinput_new2(version, qrencode_level(level)), QRinput_free);
  if (!input) return {};
  if (QRinput_append(input.get(), QR_MODE_8, static_cast<int>(data.size()),
                     reinterpret_cast<const unsigned char*>(data.data())) != 0)
    return {};
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeMask(input.get(), mask), QRcode_free);
  if (!code || code->version != version) return {};
  imaging::Matrix<uint8_t> m(code->width, code->width);
  for (size_t i = 0; i < m.data().size(); ++i) m.data()[i] = code->data[i] & 1;
  return m;
}

}  // namespace peers
