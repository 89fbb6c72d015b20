// Stateless helpers of the encoder: BCH words, alignment centres, mask
// conditions, generator polynomials, count-field widths; Reed-Solomon blocks.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "symbolcode/constants.h"

namespace symbolcode {

class SymbolCode;

struct SymbolUtil {
  SymbolUtil() = delete;
  static constexpr const auto& ALIGNMENT_POSITION_TABLE = tables::ALIGNMENT_POSITION_TABLE;
  static constexpr int FORMAT_BCH_GENERATOR = 0x537;   // x^10+x^8+x^5+x^4+x^2+x+1
  static constexpr int VERSION_BCH_GENERATOR = 0x1F25;  // x^12+x^11+x^10+x^9+x^8+x^5+x^2+1
  static constexpr int FORMAT_BCH_MASK = 0x5412;

  // The 15-bit format word of 5 bits of format data.
  static int get_bch_type_info(int data);
  // The 18-bit version word of a version.
  static int get_bch_type_number(int version);
  // Number of binary digits of a non-negative value.
  static int get_bch_digit(int value);
  // Alignment centre coordinates of a version 1..40; outside: tools::IndexError.
  static std::span<const int> get_pattern_position(int version);
  // Whether the module (i row, j column) is inverted under maskPattern 0..7
  // (never under MASK_NONE); other patterns raise "bad maskPattern:<p>".
  static bool get_mask(int maskPattern, int i, int j);
  // The generator polynomial of degree errorCorrectLength, cached on owner for
  // the last length asked for.
  static const QRPolynomial& get_error_correct_polynomial(SymbolCode& owner, int errorCorrectLength);
  // The width of the character-count field of a mode in a version.
  static int getLengthInBits(int mode, int qrVersion);
  // The mask penalty of the owner's step-by-step matrix `modules`, read module
  // by module (an unset module reads light).
  static int getLostPoint(const SymbolCode& owner);
};

// One Reed-Solomon block: codewords in all and data codewords.
struct RSBlock {
  RSBlock(int total_count, int data_count) : total_count(total_count), data_count(data_count) {}
  int total_count;
  int data_count;
  bool operator==(const RSBlock&) const = default;

  static constexpr const auto& RS_BLOCK_TABLE = tables::RS_BLOCK_TABLE;
  // The table row of a version and level; none for an unknown level (or a
  // version outside 1..40).
  static std::optional<std::span<const int>> get_rs_block_table(int symbol_version, int errorCorrectLevel);
  // The blocks in block-number order; no row raises
  // "bad rs block @ typeNumber:<v>/errorCorrectLevel:<l>".
  static std::vector<RSBlock> get_rs_blocks(int symbol_version, int errorCorrectLevel);
};

}  // namespace symbolcode
