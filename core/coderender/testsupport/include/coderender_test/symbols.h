// Test helpers: real symbols from libqrencode, a design document fake built
// on them, and a bare zbar scan.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "appconf/appconf.h"
#include "coderender/coderender.h"

namespace testsym {

using imaging::Matrix;

struct Symbol {
  int version = 0;
  int n = 0;
  Matrix<int> Q;         // 1 dark, symbol orientation
  Matrix<int> finder;    // 1/0 on finder patterns and separators, -1 elsewhere
  Matrix<int> byteIndex; // -1 where no codeword lies
  Matrix<int> bands;
};

// The text encoded at `version` (byte mode, level M), or a blank symbol of
// that version without data modules filled when text is empty.
Symbol encode(const std::string& text, int version);

std::vector<int> alignment_positions(int version);

// The document as the renderer sees it, on one symbol.
class FakeDoc : public appconf::DocumentBase, public coderender::RenderDocument {
 public:
  explicit FakeDoc(Symbol s);
  Symbol sym;
  int defectCalls = 0;
  std::optional<Matrix<int>> defects;  // what get_defects_q finds

  std::pair<int, int> get_size_pixels() override;
  std::pair<int, int> get_edge_length_modules() override;
  std::vector<int> get_alignment_pattern_positions() override;
  Matrix<int> get_alignment_patterns() override;
  Matrix<int> get_byte_index() override { return sym.byteIndex; }
  Matrix<int> get_byte_bands() override { return sym.bands; }
  const Matrix<int>& get_finder_patterns() override { return sym.finder; }
  std::optional<Matrix<int>> get_defects_q() override;
};

// A mask object that counts its preparations and records their order.
struct CountingMask {
  std::string ids;
  std::vector<std::string>* log = nullptr;
  std::string name;
  void prep() {
    if (log) log->push_back(name);
  }
};

// Decodes the only QR symbol in the picture (RGB or RGBA, alpha ignored);
// none when zbar finds none.
std::optional<std::string> zbar_decode(const imaging::Picture& pic);

}  // namespace testsym
