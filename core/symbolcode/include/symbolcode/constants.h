// Constants and fixed tables of the QR symbol encoder: modes, error correction
// levels, mask patterns, the alignment pattern centres, the Reed-Solomon block
// structure and the encoder's own error classes.
#pragma once

#include <array>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "symbolfast/gf256.h"
#include "tools/errors.h"

namespace symbolcode {

// The encoder builds its Reed-Solomon codewords with these.
using symbolfast::gexp;
using symbolfast::QRPolynomial;

// The data do not fit the capacity of the symbol's version and level. No message.
class ExceptionCodeLengthOverflow : public tools::Exception {
 public:
  ExceptionCodeLengthOverflow() = default;
  std::string class_name() const override { return "ExceptionCodeLengthOverflow"; }
};
// A segment's data fail the validity test of its mode. No message.
class ExceptionWrongDataType : public tools::Exception {
 public:
  ExceptionWrongDataType() = default;
  std::string class_name() const override { return "ExceptionWrongDataType"; }
};
// The self-test found a wrong bit stream. No message.
class AssertionError : public tools::Exception {
 public:
  AssertionError() = default;
  std::string class_name() const override { return "AssertionError"; }
};

// True for the two errors that mean "this content does not go into this symbol".
bool is_code_error(const std::exception& e);

inline constexpr int MASK_AUTO = -1;  // choose the pattern with the lowest penalty
inline constexpr int MASK_NONE = 8;   // no data mask at all

// The 4-bit mode indicators.
struct SymbolMode {
  SymbolMode() = delete;
  static constexpr int MODE_NUMBER = 1;
  static constexpr int MODE_ALPHA_NUM = 2;
  static constexpr int MODE_8BIT_BYTE = 4;
  static constexpr int MODE_KANJI = 8;
  static constexpr int MODE_TERMINATED = 0;  // 0000, the terminator, then raw bytes
};

struct LetterLevel {
  std::string_view letter;
  int level;
};

// The error correction levels. The value is the format information's 2-bit
// indicator, and every level-indexed table is indexed by it (M, L, H, Q).
struct ErrorCorrectLevel {
  ErrorCorrectLevel() = delete;
  static constexpr int L = 1;
  static constexpr int M = 0;
  static constexpr int Q = 3;
  static constexpr int H = 2;
  // Letter to level, in the order L, M, Q, H.
  static constexpr std::array<LetterLevel, 4> LEVEL_BY_LETTER{{{"L", 1}, {"M", 0}, {"Q", 3}, {"H", 2}}};
  static constexpr std::array<std::string_view, 4> LETTER_BY_LEVEL{"M", "L", "H", "Q"};
  // The order of the levels within a version of RS_BLOCK_TABLE: L, M, Q, H.
  static constexpr std::array<int, 4> LEVEL_TABLE_ORDER{1, 0, 3, 2};

  // LEVEL_BY_LETTER looked up; an unknown letter raises tools::KeyError.
  static int level_by_letter(std::string_view letter);
};

struct MaskPattern {
  MaskPattern() = delete;
  static constexpr int MASK_0 = 0, MASK_1 = 1, MASK_2 = 2, MASK_3 = 3;
  static constexpr int MASK_4 = 4, MASK_5 = 5, MASK_6 = 6, MASK_7 = 7;
};

namespace tables {

// Alignment pattern centre coordinates per version (row index version - 1).
struct AlignmentRow {
  int count;
  int pos[7];
};
inline constexpr std::array<AlignmentRow, 40> ALIGNMENT_POSITION_TABLE{{
    {0, {}},
    {2, {6, 18}},
    {2, {6, 22}},
    {2, {6, 26}},
    {2, {6, 30}},
    {2, {6, 34}},
    {3, {6, 22, 38}},
    {3, {6, 24, 42}},
    {3, {6, 26, 46}},
    {3, {6, 28, 50}},
    {3, {6, 30, 54}},
    {3, {6, 32, 58}},
    {3, {6, 34, 62}},
    {4, {6, 26, 46, 66}},
    {4, {6, 26, 48, 70}},
    {4, {6, 26, 50, 74}},
    {4, {6, 30, 54, 78}},
    {4, {6, 30, 56, 82}},
    {4, {6, 30, 58, 86}},
    {4, {6, 34, 62, 90}},
    {5, {6, 28, 50, 72, 94}},
    {5, {6, 26, 50, 74, 98}},
    {5, {6, 30, 54, 78, 102}},
    {5, {6, 28, 54, 80, 106}},
    {5, {6, 32, 58, 84, 110}},
    {5, {6, 30, 58, 86, 114}},
    {5, {6, 34, 62, 90, 118}},
    {6, {6, 26, 50, 74, 98, 122}},
    {6, {6, 30, 54, 78, 102, 126}},
    {6, {6, 26, 52, 78, 104, 130}},
    {6, {6, 30, 56, 82, 108, 134}},
    {6, {6, 34, 60, 86, 112, 138}},
    {6, {6, 30, 58, 86, 114, 142}},
    {6, {6, 34, 62, 90, 118, 146}},
    {7, {6, 30, 54, 78, 102, 126, 150}},
    {7, {6, 24, 50, 76, 102, 128, 154}},
    {7, {6, 28, 54, 80, 106, 132, 158}},
    {7, {6, 32, 58, 84, 110, 136, 162}},
    {7, {6, 26, 54, 82, 110, 138, 166}},
    {7, {6, 30, 58, 86, 114, 142, 170}},
}};

// One or two groups (blocks, total codewords per block, data codewords per block).
struct RSRow {
  int count;  // 3 or 6
  int v[6];
};
// 4 rows per version in the order L, M, Q, H: row (version - 1) * 4 + k.
inline constexpr std::array<RSRow, 160> RS_BLOCK_TABLE{{
    // 1
    {3, {1, 26, 19}}, {3, {1, 26, 16}}, {3, {1, 26, 13}}, {3, {1, 26, 9}},
    // 2
    {3, {1, 44, 34}}, {3, {1, 44, 28}}, {3, {1, 44, 22}}, {3, {1, 44, 16}},
    // 3
    {3, {1, 70, 55}}, {3, {1, 70, 44}}, {3, {2, 35, 17}}, {3, {2, 35, 13}},
    // 4
    {3, {1, 100, 80}}, {3, {2, 50, 32}}, {3, {2, 50, 24}}, {3, {4, 25, 9}},
    // 5
    {3, {1, 134, 108}}, {3, {2, 67, 43}}, {6, {2, 33, 15, 2, 34, 16}}, {6, {2, 33, 11, 2, 34, 12}},
    // 6
    {3, {2, 86, 68}}, {3, {4, 43, 27}}, {3, {4, 43, 19}}, {3, {4, 43, 15}},
    // 7
    {3, {2, 98, 78}}, {3, {4, 49, 31}}, {6, {2, 32, 14, 4, 33, 15}}, {6, {4, 39, 13, 1, 40, 14}},
    // 8
    {3, {2, 121, 97}}, {6, {2, 60, 38, 2, 61, 39}}, {6, {4, 40, 18, 2, 41, 19}}, {6, {4, 40, 14, 2, 41, 15}},
    // 9
    {3, {2, 146, 116}}, {6, {3, 58, 36, 2, 59, 37}}, {6, {4, 36, 16, 4, 37, 17}}, {6, {4, 36, 12, 4, 37, 13}},
    // 10
    {6, {2, 86, 68, 2, 87, 69}}, {6, {4, 69, 43, 1, 70, 44}}, {6, {6, 43, 19, 2, 44, 20}}, {6, {6, 43, 15, 2, 44, 16}},
    // 11
    {3, {4, 101, 81}}, {6, {1, 80, 50, 4, 81, 51}}, {6, {4, 50, 22, 4, 51, 23}}, {6, {3, 36, 12, 8, 37, 13}},
    // 12
    {6, {2, 116, 92, 2, 117, 93}}, {6, {6, 58, 36, 2, 59, 37}}, {6, {4, 46, 20, 6, 47, 21}}, {6, {7, 42, 14, 4, 43, 15}},
    // 13
    {3, {4, 133, 107}}, {6, {8, 59, 37, 1, 60, 38}}, {6, {8, 44, 20, 4, 45, 21}}, {6, {12, 33, 11, 4, 34, 12}},
    // 14
    {6, {3, 145, 115, 1, 146, 116}}, {6, {4, 64, 40, 5, 65, 41}}, {6, {11, 36, 16, 5, 37, 17}}, {6, {11, 36, 12, 5, 37, 13}},
    // 15
    {6, {5, 109, 87, 1, 110, 88}}, {6, {5, 65, 41, 5, 66, 42}}, {6, {5, 54, 24, 7, 55, 25}}, {6, {11, 36, 12, 7, 37, 13}},
    // 16
    {6, {5, 122, 98, 1, 123, 99}}, {6, {7, 73, 45, 3, 74, 46}}, {6, {15, 43, 19, 2, 44, 20}}, {6, {3, 45, 15, 13, 46, 16}},
    // 17
    {6, {1, 135, 107, 5, 136, 108}}, {6, {10, 74, 46, 1, 75, 47}}, {6, {1, 50, 22, 15, 51, 23}}, {6, {2, 42, 14, 17, 43, 15}},
    // 18
    {6, {5, 150, 120, 1, 151, 121}}, {6, {9, 69, 43, 4, 70, 44}}, {6, {17, 50, 22, 1, 51, 23}}, {6, {2, 42, 14, 19, 43, 15}},
    // 19
    {6, {3, 141, 113, 4, 142, 114}}, {6, {3, 70, 44, 11, 71, 45}}, {6, {17, 47, 21, 4, 48, 22}}, {6, {9, 39, 13, 16, 40, 14}},
    // 20
    {6, {3, 135, 107, 5, 136, 108}}, {6, {3, 67, 41, 13, 68, 42}}, {6, {15, 54, 24, 5, 55, 25}}, {6, {15, 43, 15, 10, 44, 16}},
    // 21
    {6, {4, 144, 116, 4, 145, 117}}, {3, {17, 68, 42}}, {6, {17, 50, 22, 6, 51, 23}}, {6, {19, 46, 16, 6, 47, 17}},
    // 22
    {6, {2, 139, 111, 7, 140, 112}}, {3, {17, 74, 46}}, {6, {7, 54, 24, 16, 55, 25}}, {3, {34, 37, 13}},
    // 23
    {6, {4, 151, 121, 5, 152, 122}}, {6, {4, 75, 47, 14, 76, 48}}, {6, {11, 54, 24, 14, 55, 25}}, {6, {16, 45, 15, 14, 46, 16}},
    // 24
    {6, {6, 147, 117, 4, 148, 118}}, {6, {6, 73, 45, 14, 74, 46}}, {6, {11, 54, 24, 16, 55, 25}}, {6, {30, 46, 16, 2, 47, 17}},
    // 25
    {6, {8, 132, 106, 4, 133, 107}}, {6, {8, 75, 47, 13, 76, 48}}, {6, {7, 54, 24, 22, 55, 25}}, {6, {22, 45, 15, 13, 46, 16}},
    // 26
    {6, {10, 142, 114, 2, 143, 115}}, {6, {19, 74, 46, 4, 75, 47}}, {6, {28, 50, 22, 6, 51, 23}}, {6, {33, 46, 16, 4, 47, 17}},
    // 27
    {6, {8, 152, 122, 4, 153, 123}}, {6, {22, 73, 45, 3, 74, 46}}, {6, {8, 53, 23, 26, 54, 24}}, {6, {12, 45, 15, 28, 46, 16}},
    // 28
    {6, {3, 147, 117, 10, 148, 118}}, {6, {3, 73, 45, 23, 74, 46}}, {6, {4, 54, 24, 31, 55, 25}}, {6, {11, 45, 15, 31, 46, 16}},
    // 29
    {6, {7, 146, 116, 7, 147, 117}}, {6, {21, 73, 45, 7, 74, 46}}, {6, {1, 53, 23, 37, 54, 24}}, {6, {19, 45, 15, 26, 46, 16}},
    // 30
    {6, {5, 145, 115, 10, 146, 116}}, {6, {19, 75, 47, 10, 76, 48}}, {6, {15, 54, 24, 25, 55, 25}}, {6, {23, 45, 15, 25, 46, 16}},
    // 31
    {6, {13, 145, 115, 3, 146, 116}}, {6, {2, 74, 46, 29, 75, 47}}, {6, {42, 54, 24, 1, 55, 25}}, {6, {23, 45, 15, 28, 46, 16}},
    // 32
    {3, {17, 145, 115}}, {6, {10, 74, 46, 23, 75, 47}}, {6, {10, 54, 24, 35, 55, 25}}, {6, {19, 45, 15, 35, 46, 16}},
    // 33
    {6, {17, 145, 115, 1, 146, 116}}, {6, {14, 74, 46, 21, 75, 47}}, {6, {29, 54, 24, 19, 55, 25}}, {6, {11, 45, 15, 46, 46, 16}},
    // 34
    {6, {13, 145, 115, 6, 146, 116}}, {6, {14, 74, 46, 23, 75, 47}}, {6, {44, 54, 24, 7, 55, 25}}, {6, {59, 46, 16, 1, 47, 17}},
    // 35
    {6, {12, 151, 121, 7, 152, 122}}, {6, {12, 75, 47, 26, 76, 48}}, {6, {39, 54, 24, 14, 55, 25}}, {6, {22, 45, 15, 41, 46, 16}},
    // 36
    {6, {6, 151, 121, 14, 152, 122}}, {6, {6, 75, 47, 34, 76, 48}}, {6, {46, 54, 24, 10, 55, 25}}, {6, {2, 45, 15, 64, 46, 16}},
    // 37
    {6, {17, 152, 122, 4, 153, 123}}, {6, {29, 74, 46, 14, 75, 47}}, {6, {49, 54, 24, 10, 55, 25}}, {6, {24, 45, 15, 46, 46, 16}},
    // 38
    {6, {4, 152, 122, 18, 153, 123}}, {6, {13, 74, 46, 32, 75, 47}}, {6, {48, 54, 24, 14, 55, 25}}, {6, {42, 45, 15, 32, 46, 16}},
    // 39
    {6, {20, 147, 117, 4, 148, 118}}, {6, {40, 75, 47, 7, 76, 48}}, {6, {43, 54, 24, 22, 55, 25}}, {6, {10, 45, 15, 67, 46, 16}},
    // 40
    {6, {19, 148, 118, 6, 149, 119}}, {6, {18, 75, 47, 31, 76, 48}}, {6, {34, 54, 24, 34, 55, 25}}, {6, {20, 45, 15, 61, 46, 16}},
}};

}  // namespace tables

// Misdecode protection codewords per block (0 to 3) of a version and level code.
constexpr int misdecode_protection_codewords(int version, int level) {
  if (version == 1) {
    if (level == ErrorCorrectLevel::L) return 3;
    if (level == ErrorCorrectLevel::M) return 2;
    return 1;
  }
  if (version == 2 && level == ErrorCorrectLevel::L) return 2;
  if (version == 3 && level == ErrorCorrectLevel::L) return 1;
  return 0;
}

// 40 rows (version - 1) of 4 entries indexed by the level code (M, L, H, Q).
using CapacityTable = std::array<std::array<int, 4>, 40>;

struct CapacityTables {
  CapacityTable per_block;  // codeword errors one block can correct
  CapacityTable total;      // the same summed over all blocks of the symbol
};

// Computes both correction capacity tables from RS_BLOCK_TABLE.
constexpr CapacityTables build_capacity_tables() {
  CapacityTables t{};
  const int versions = static_cast<int>(tables::RS_BLOCK_TABLE.size()) / 4;
  for (int version = 1; version <= versions; ++version) {
    for (int k = 0; k < 4; ++k) {
      const int level = ErrorCorrectLevel::LEVEL_TABLE_ORDER[k];
      const auto& row = tables::RS_BLOCK_TABLE[static_cast<size_t>((version - 1) * 4 + k)];
      const int p = misdecode_protection_codewords(version, level);
      int total = 0, per_block = 0;
      for (int g = 0; g + 2 < row.count; g += 3) {
        per_block = (row.v[g + 1] - row.v[g + 2] - p) / 2;
        total += per_block * row.v[g];
      }
      t.per_block[static_cast<size_t>(version - 1)][static_cast<size_t>(level)] = per_block;
      t.total[static_cast<size_t>(version - 1)][static_cast<size_t>(level)] = total;
    }
  }
  return t;
}

inline constexpr CapacityTable CORRECTABLE_PER_BLOCK = build_capacity_tables().per_block;
inline constexpr CapacityTable CORRECTABLE_TOTAL = build_capacity_tables().total;

}  // namespace symbolcode
