// Small shared helpers of the encoder tests.
#pragma once

#include <random>
#include <string>

#include "symbolcode/symbolcode.h"

namespace helpers {

using symbolcode::ErrorCorrectLevel;

inline constexpr int LEVELS[4] = {ErrorCorrectLevel::L, ErrorCorrectLevel::M, ErrorCorrectLevel::Q,
                                  ErrorCorrectLevel::H};

// Data capacity in bits, summed from the block table row (independent of the encoder).
inline int capacity_bits(int version, int level) {
  auto row = *symbolcode::RSBlock::get_rs_block_table(version, level);
  int total = 0;
  for (size_t g = 0; g + 2 < row.size(); g += 3) total += row[g] * row[g + 2];
  return total * 8;
}

// The standard's count of data modules (function patterns and version
// information taken off), derived from the geometry alone.
inline int raw_data_modules(int version) {
  int result = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int align = version / 7 + 2;
    result -= (25 * align - 10) * align - 55;
    if (version >= 7) result -= 36;
  }
  return result;
}

inline int count_bits(int mode, int version) { return symbolcode::SymbolUtil::getLengthInBits(mode, version); }

// The largest number of characters of one segment that fits.
inline int max_bytes(int version, int level) {
  return (capacity_bits(version, level) - 4 - count_bits(symbolcode::SymbolMode::MODE_8BIT_BYTE, version)) / 8;
}
inline int max_alpha(int version, int level) {
  const int free = capacity_bits(version, level) - 4 - count_bits(symbolcode::SymbolMode::MODE_ALPHA_NUM, version);
  int k = (free / 11) * 2;
  if (free - (k / 2) * 11 >= 6) ++k;
  return k;
}
inline int max_numeric(int version, int level) {
  const int free = capacity_bits(version, level) - 4 - count_bits(symbolcode::SymbolMode::MODE_NUMBER, version);
  int k = (free / 10) * 3;
  const int rest = free - (k / 3) * 10;
  if (rest >= 7) k += 2;
  else if (rest >= 4) k += 1;
  return k;
}

inline std::string random_text(std::mt19937& rng, size_t len, std::string_view alphabet) {
  std::uniform_int_distribution<size_t> d(0, alphabet.size() - 1);
  std::string s(len, ' ');
  for (auto& c : s) c = alphabet[d(rng)];
  return s;
}

inline std::string random_bytes(std::mt19937& rng, size_t len) {
  std::uniform_int_distribution<int> d(0, 255);
  std::string s(len, ' ');
  for (auto& c : s) c = static_cast<char>(d(rng));
  return s;
}

inline constexpr std::string_view PRINTABLE =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !#%&()*+,-./:;=?@_~";
inline constexpr std::string_view DIGITS = "0123456789";

}  // namespace helpers
