/*
 * Does the arithmetic and table lookups behind a QR symbol: check bits, mask formulas, count field
 * widths, generator polynomials, mask penalties and block layouts. Results depend on the arguments
 * and constant tables, except that get_error_correct_polynomial keeps its last result in the
 * SymbolCode passed in, and getLostPoint needs that object's modules to exist already. Arguments
 * out of range end in an exception; only get_rs_block_table answers with nullopt, which
 * get_rs_blocks turns into one.
 */
#include "symbolcode/util.h"

#include <string>

#include "symbolcode/symbolcode.h"

namespace symbolcode {

using tools::MyException;

// Bit length of value: 5 is 101 in binary and gives 3, while 0 gives 0. The two check bit methods
// compare such lengths to align the generator.
int SymbolUtil::get_bch_digit(int value) {
  // A negative value never shifts down to 0: refuse it instead of looping.
  if (value < 0) throw MyException("get_bch_digit: negative value:" + std::to_string(value));
  int digit = 0;
  while (value != 0) {
    ++digit;
    value >>= 1;
  }
  return digit;
}

// Polynomial division over single bits: each XOR clears the leading bit of d until d is shorter
// than the generator, which leaves the remainder as check bits below data. For data 0 the loop
// never runs and the result is the bare mask.
int SymbolUtil::get_bch_type_info(int data) {
  int d = data << 10;
  const int g = get_bch_digit(FORMAT_BCH_GENERATOR);
  while (get_bch_digit(d) - g >= 0) d ^= FORMAT_BCH_GENERATOR << (get_bch_digit(d) - g);
  return ((data << 10) | d) ^ FORMAT_BCH_MASK;
}

int SymbolUtil::get_bch_type_number(int version) {
  int d = version << 12;
  const int g = get_bch_digit(VERSION_BCH_GENERATOR);
  while (get_bch_digit(d) - g >= 0) d ^= VERSION_BCH_GENERATOR << (get_bch_digit(d) - g);
  return (version << 12) | d;
}

std::span<const int> SymbolUtil::get_pattern_position(int version) {
  if (version < 1 || version > static_cast<int>(ALIGNMENT_POSITION_TABLE.size()))
    throw tools::IndexError("list index out of range");
  // Row 0 belongs to version 1. The span refers to the row's positions without copying them.
  const auto& row = ALIGNMENT_POSITION_TABLE[static_cast<size_t>(version - 1)];
  return {row.pos, static_cast<size_t>(row.count)};
}

// True means the module at (i, j) is inverted. At (1, 1) the product is 1, so MASK_5 sums 1 + 1 =
// 2 and gives false, while MASK_6 takes that sum modulo 2 and gives true.
bool SymbolUtil::get_mask(int maskPattern, int i, int j) {
  switch (maskPattern) {
    case MaskPattern::MASK_0: return (i + j) % 2 == 0;
    case MaskPattern::MASK_1: return i % 2 == 0;
    case MaskPattern::MASK_2: return j % 3 == 0;
    case MaskPattern::MASK_3: return (i + j) % 3 == 0;
    case MaskPattern::MASK_4: return (i / 2 + j / 3) % 2 == 0;
    case MaskPattern::MASK_5: return (i * j) % 2 + (i * j) % 3 == 0;
    case MaskPattern::MASK_6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case MaskPattern::MASK_7: return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
    case MASK_NONE: return false;
    default: throw MyException("bad maskPattern:" + std::to_string(maskPattern));
  }
}

const QRPolynomial& SymbolUtil::get_error_correct_polynomial(SymbolCode& owner, int errorCorrectLength) {
  // The cache holds one length per owner. A call with another length overwrites the polynomial
  // that earlier returned references point to, so finish with one before asking for the next.
  if (owner._generator_length && *owner._generator_length == errorCorrectLength && owner._generator_polynomial)
    return *owner._generator_polynomial;
  // Starting from the constant 1, each round multiplies in one factor with root gexp(i), so the
  // degree ends up equal to errorCorrectLength.
  QRPolynomial a({1}, 0);
  for (int i = 0; i < errorCorrectLength; ++i) a = a * QRPolynomial({1, gexp(i)}, 0);
  owner._generator_polynomial = std::move(a);
  owner._generator_length = errorCorrectLength;
  return *owner._generator_polynomial;
}

int SymbolUtil::getLengthInBits(int mode, int qrVersion) {
  int band;
  if (1 <= qrVersion && qrVersion < 10) band = 0;
  else if (qrVersion < 27 && qrVersion >= 10) band = 1;
  else if (qrVersion <= 40 && qrVersion >= 27) band = 2;
  else throw MyException("unknown qrVersion:" + std::to_string(qrVersion));
  static constexpr int widths[3][5] = {
      // number, alpha, 8-bit, kanji, terminated
      {10, 9, 8, 8, 9},
      {12, 11, 16, 10, 11},
      {14, 13, 16, 12, 13},
  };
  switch (mode) {
    case SymbolMode::MODE_NUMBER: return widths[band][0];
    case SymbolMode::MODE_ALPHA_NUM: return widths[band][1];
    case SymbolMode::MODE_8BIT_BYTE: return widths[band][2];
    case SymbolMode::MODE_KANJI: return widths[band][3];
    case SymbolMode::MODE_TERMINATED: return widths[band][4];
    default: throw MyException("mode:" + std::to_string(mode));
  }
}

int SymbolUtil::getLostPoint(const SymbolCode& owner) {
  if (!owner.modules) throw MyException("getLostPoint: modules is None");
  const int n = owner.get_edge_length_modules();
  const auto& m = *owner.modules;
  auto value = [&](int r, int c) {
    const int32_t v = m(r, c);
    // Modules not placed yet count as light in all four rules.
    return v == SymbolCode::UNSET ? 0 : v;
  };
  auto is_dark = [&](int r, int c) { return value(r, c) != 0; };
  int lost = 0;
  // Rule 1: crowded neighbourhood (edge modules never score).
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      int same = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          if (!dr && !dc) continue;
          if (r + dr < 0 || r + dr >= n || c + dc < 0 || c + dc >= n) continue;
          if (value(r + dr, c + dc) == value(r, c)) ++same;
        }
      // Six equal neighbours cost 4 points and all eight cost 6.
      if (same > 5) lost += 3 + same - 5;
    }
  // Rule 2: 2 x 2 blocks.
  for (int r = 0; r + 1 < n; ++r)
    for (int c = 0; c + 1 < n; ++c) {
      const int count = is_dark(r, c) + is_dark(r + 1, c) + is_dark(r, c + 1) + is_dark(r + 1, c + 1);
      if (count == 0 || count == 4) lost += 3;
    }
  // Rule 3: finder-like runs, rows then columns.
  static constexpr bool pat[7] = {true, false, true, true, true, false, true};
  for (int r = 0; r < n; ++r)
    for (int c = 0; c + 6 < n; ++c) {
      bool hit = true;
      for (int k = 0; k < 7; ++k) hit = hit && is_dark(r, c + k) == pat[k];
      if (hit) lost += 40;
    }
  for (int c = 0; c < n; ++c)
    for (int r = 0; r + 6 < n; ++r) {
      bool hit = true;
      for (int k = 0; k < 7; ++k) hit = hit && is_dark(r + k, c) == pat[k];
      if (hit) lost += 40;
    }
  // Rule 4: dark share.
  long dark = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) dark += is_dark(r, c);
  // Both divisions truncate: 250 dark modules at n = 21 give 1190, then 56 percent, one full step
  // of 5 away from 50, hence 10 points.
  long p = (100 * dark) / n;
  p = p / n;
  const long k = (p > 50 ? p - 50 : 50 - p) / 5;
  return lost + static_cast<int>(10 * k);
}

std::optional<std::span<const int>> RSBlock::get_rs_block_table(int symbol_version, int errorCorrectLevel) {
  int k;
  if (errorCorrectLevel == ErrorCorrectLevel::L) k = 0;
  else if (errorCorrectLevel == ErrorCorrectLevel::M) k = 1;
  else if (errorCorrectLevel == ErrorCorrectLevel::Q) k = 2;
  else if (errorCorrectLevel == ErrorCorrectLevel::H) k = 3;
  else return std::nullopt;
  if (symbol_version < 1 || symbol_version > static_cast<int>(RS_BLOCK_TABLE.size()) / 4) return std::nullopt;
  // Four rows per version in the order L, M, Q, H: version 5 at level Q reads row 4 * 4 + 2 = 18.
  const auto& row = RS_BLOCK_TABLE[static_cast<size_t>((symbol_version - 1) * 4 + k)];
  return std::span<const int>(row.v, static_cast<size_t>(row.count));
}

std::vector<RSBlock> RSBlock::get_rs_blocks(int symbol_version, int errorCorrectLevel) {
  auto row = get_rs_block_table(symbol_version, errorCorrectLevel);
  if (!row)
    throw MyException("bad rs block @ typeNumber:" + std::to_string(symbol_version) +
                      "/errorCorrectLevel:" + std::to_string(errorCorrectLevel));
  std::vector<RSBlock> list;
  const size_t groups = row->size() / 3;
  for (size_t i = 0; i < groups; ++i) {
    // Each triple describes a run of equal blocks. The list keeps table order, which block numbers
    // rely on.
    const int count = (*row)[i * 3], total = (*row)[i * 3 + 1], data = (*row)[i * 3 + 2];
    for (int j = 0; j < count; ++j) list.emplace_back(total, data);
  }
  return list;
}

}  // namespace symbolcode
