/*
 * Builds real symbols with libqrencode and sorts their modules into finder cells, codeword numbers
 * and column bands. FakeDoc answers the renderer's questions from one such symbol together with
 * the current appconf settings, and zbar_decode closes the loop by reading a rendered picture back
 * to text. The matrices stay in symbol orientation, except the alignment patterns, which are
 * returned turned.
 */
#include "coderender_test/symbols.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

#include "imaging/convert.h"
#include "testkit/zbar.h"

namespace testsym {

std::vector<int> alignment_positions(int version) {
  // Entry version - 1 lists the centre coordinates, which serve as rows and columns alike.
  static const std::vector<int> table[] = {{},           {6, 18},     {6, 22},     {6, 26},
                                           {6, 30},      {6, 34},     {6, 22, 38}, {6, 24, 42},
                                           {6, 26, 46},  {6, 28, 50}};
  if (version < 1 || version > 10) throw std::invalid_argument("version out of the test table");
  return table[version - 1];
}

Symbol encode(const std::string& text, int version) {
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString8bit(text.c_str(), version, QR_ECLEVEL_M), QRcode_free);
  // libqrencode moves to a larger version when the text does not fit, so a long text throws here
  // instead of giving a symbol of unexpected size.
  if (!code || code->version != version) throw std::runtime_error("libqrencode could not make the symbol");
  Symbol s;
  s.version = version;
  s.n = code->width;
  const int n = s.n;
  s.Q = Matrix<int>(n, n);
  s.finder = Matrix<int>(n, n, -1);
  Matrix<uint8_t> isData(n, n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const uint8_t v = code->data[r * n + c];
      s.Q(r, c) = v & 1;
      // In libqrencode's module byte, bit 0 is dark, 0x40 marks finder and separator, and 0x80
      // marks modules that carry no codeword bits.
      if ((v & 0xc0) == 0xc0) s.finder(r, c) = v & 1;
      isData(r, c) = (v & 0x80) == 0;
    }
  // Codeword placement: two-column strips from the right, up and down in
  // turn, column 6 (timing) skipped.
  s.byteIndex = Matrix<int>(n, n, -1);
  s.bands = Matrix<int>(n, n, -1);
  int dataModules = 0;
  for (int v : isData.data()) dataModules += v;
  // Leftover modules form no codeword and keep -1: version 2 has 359 data modules, so 44 codewords
  // and 7 left over.
  const int codewords = dataModules / 8;
  int bit = 0;
  bool up = true;
  for (int col = n - 1; col > 0; col -= 2) {
    // n is odd, so col starts even and meets 6 exactly; the strips then go on at 5, 3 and 1.
    if (col == 6) col = 5;
    for (int k = 0; k < n; ++k) {
      const int r = up ? n - 1 - k : k;
      for (int c : {col, col - 1}) {
        if (!isData(r, c)) continue;
        const int b = bit++ / 8;
        if (b >= codewords) continue;
        s.byteIndex(r, c) = b;
        // Skipping the timing column keeps the bands regular: column 24 counts as 23 and gets 0,
        // column 23 counts as 22 and gets 1.
        const int counted = c < 6 ? c : c - 1;
        s.bands(r, c) = counted % 2 == 0 ? 1 : 0;
      }
    }
    up = !up;
  }
  return s;
}

FakeDoc::FakeDoc(Symbol s) : sym(std::move(s)) {}

std::pair<int, int> FakeDoc::get_size_pixels() {
  // The settings are read on each call, so a change shows at once. Version 2 with 12-pixel modules
  // and a border of 2 gives {300, 348}.
  const int ms = static_cast<int>(appconf::qr().attr("moduleSizePixels").as_int());
  const int bo = static_cast<int>(appconf::qr().attr("borderOffsetModules").as_int());
  return {sym.n * ms, (sym.n + 2 * bo) * ms};
}

std::pair<int, int> FakeDoc::get_edge_length_modules() {
  const int bo = static_cast<int>(appconf::qr().attr("borderOffsetModules").as_int());
  return {sym.n, sym.n + 2 * bo};
}

std::vector<int> FakeDoc::get_alignment_pattern_positions() { return alignment_positions(sym.version); }

Matrix<int> FakeDoc::get_alignment_patterns() {
  const int n = sym.n;
  Matrix<int> A(n, n, -1);
  const auto P = alignment_positions(sym.version);
  for (int r : P)
    for (int c : P)
      for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if (sym.finder(rr, cc) != -1) continue;  // finder and separators stay out
          A(rr, cc) = sym.Q(rr, cc);
        }
  // A was filled in symbol orientation, while the caller works in picture orientation.
  return coderender::rotate_ccw(A);
}

std::optional<Matrix<int>> FakeDoc::get_defects_q() {
  ++defectCalls;
  // defQ keeps the result for later quick renders and stays untouched when there is nothing to
  // report.
  if (defects) defQ = defects;
  return defects;
}

std::optional<std::string> zbar_decode(const imaging::Picture& pic) {
  const imaging::Picture grey = imaging::convert(pic, imaging::Mode::L);
  const auto found = testkit::zbar_qr_symbols(grey.data, grey.width, grey.height);
  if (found.empty()) return std::nullopt;
  return found.front();
}

}  // namespace testsym
