// The encoder's constant tables: alphabets, level tables, the alignment and
// Reed-Solomon block tables and the correction capacity tables.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "helpers.h"
#include "symbolcode/symbolcode.h"

using namespace symbolcode;

TEST(Tables, AlphabetIndex) {
  // Indexed by byte value over all 256 codes, with -1 for whatever is outside the alphabet. The
  // three marker bytes are -1 too, so a writer has to handle them before looking up a character.
  const auto& idx = AlphaNumSegment::ALPHABET_INDEX;
  struct Case { int code; int index; };
  const Case cases[] = {{'0', 0}, {'A', 10}, {'Z', 35}, {' ', 36}, {':', 44}, {'a', -1},
                        {253, -1}, {254, -1}, {255, -1}, {'[', -1}, {'#', -1}};
  for (const auto& c : cases) EXPECT_EQ(idx[static_cast<size_t>(c.code)], c.index) << c.code;
  EXPECT_EQ(idx.size(), 256u);
  // Counting the entries catches a stray extra character, which the loop over the alphabet below
  // would not notice.
  EXPECT_EQ(std::count_if(idx.begin(), idx.end(), [](int v) { return v != -1; }), 45);
  for (size_t i = 0; i < AlphaNumSegment::ALPHABET.size(); ++i)
    EXPECT_EQ(idx[static_cast<unsigned char>(AlphaNumSegment::ALPHABET[i])], static_cast<int>(i));
  EXPECT_EQ(AlphaNumSegment::ALPHABET_MAX, "Z");
  EXPECT_EQ(AlphaNumSegment::ALPHABET_NO_SPACE.size(), 44u);
  EXPECT_EQ(AlphaNumSegment::ALPHABET_NO_SPACE.find(' '), std::string_view::npos);
}

TEST(Tables, MarkersModesAndMasks) {
  // An assertion that ends the test, because the next lines index all three characters.
  ASSERT_EQ(DataSegment::MARK_CHARS.size(), 3u);
  // The cast matters where plain char is signed: byte 253 would otherwise compare as -3.
  EXPECT_EQ(static_cast<unsigned char>(DataSegment::MARK_CHARS[0]), 253);
  EXPECT_EQ(static_cast<unsigned char>(DataSegment::MARK_CHARS[1]), 254);
  EXPECT_EQ(static_cast<unsigned char>(DataSegment::MARK_CHARS[2]), 255);
  EXPECT_EQ(DataSegment::MARK_LIGHT, DataSegment::MARK_CHARS.substr(0, 1));
  EXPECT_EQ(DataSegment::MARK_DARK, DataSegment::MARK_CHARS.substr(1, 1));
  EXPECT_EQ(DataSegment::MARK_FILL, DataSegment::MARK_CHARS.substr(2, 1));
  EXPECT_EQ(MASK_NONE, 8);
  EXPECT_EQ(MASK_AUTO, -1);
  EXPECT_EQ(MaskPattern::MASK_7, 7);
  // The base class has no mode of its own. -1 marks that, and the derived classes replace it.
  EXPECT_EQ(DataSegment("x").mode, -1);
  EXPECT_EQ(NumericSegment("1").mode, SymbolMode::MODE_NUMBER);
  EXPECT_EQ(AlphaNumSegment("A").mode, SymbolMode::MODE_ALPHA_NUM);
  EXPECT_EQ(ByteSegment("a").mode, SymbolMode::MODE_8BIT_BYTE);
  EXPECT_EQ(TerminatedSegment("a").mode, SymbolMode::MODE_TERMINATED);
  EXPECT_EQ(SymbolCode::PAD_FIRST, 236);
  EXPECT_EQ(SymbolCode::PAD_SECOND, 17);
}

TEST(Tables, LevelTables) {
  const char* letters[] = {"L", "M", "Q", "H"};
  // The level codes are not in order of strength: L is 1, M is 0, Q is 3 and H is 2. Tables
  // indexed by code and tables laid out as L, M, Q, H must therefore not be mixed.
  const int codes[] = {ErrorCorrectLevel::L, ErrorCorrectLevel::M, ErrorCorrectLevel::Q, ErrorCorrectLevel::H};
  for (int i = 0; i < 4; ++i) {
    const int level = ErrorCorrectLevel::level_by_letter(letters[i]);
    EXPECT_EQ(level, codes[i]);
    EXPECT_EQ(ErrorCorrectLevel::LETTER_BY_LEVEL[static_cast<size_t>(level)], letters[i]);
    EXPECT_EQ(ErrorCorrectLevel::LEVEL_BY_LETTER[static_cast<size_t>(i)].letter, letters[i]);  // entry order
  }
  // Turns a column in the order L, M, Q, H into the level code, as the capacity test below does.
  EXPECT_EQ(ErrorCorrectLevel::LEVEL_TABLE_ORDER, (std::array<int, 4>{1, 0, 3, 2}));
  EXPECT_THROW(ErrorCorrectLevel::level_by_letter("X"), tools::KeyError);
}

TEST(Tables, AlignmentPositions) {
  const auto& t = SymbolUtil::ALIGNMENT_POSITION_TABLE;
  ASSERT_EQ(t.size(), 40u);
  EXPECT_EQ(t[0].count, 0);
  for (int v = 2; v <= 40; ++v) {
    const auto pos = SymbolUtil::get_pattern_position(v);
    // The count grows by one at each multiple of 7, so it equals v / 7 + 2: version 13 has 3
    // positions and version 14 has 4.
    const size_t want = v < 7 ? 2 : v < 14 ? 3 : v < 21 ? 4 : v < 28 ? 5 : v < 35 ? 6 : 7;
    ASSERT_EQ(pos.size(), want) << v;
    EXPECT_EQ(pos.front(), 6) << v;
    // The last centre lies 7 modules before the side length, 4 * v + 17 - 7. For version 40 that
    // is 170.
    EXPECT_EQ(pos.back(), 4 * v + 10) << v;
    EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end())) << v;
  }
  // The lookup's result is copied into a vector so that it can be compared with a literal list.
  auto vec = [](int v) {
    auto p = SymbolUtil::get_pattern_position(v);
    return std::vector<int>(p.begin(), p.end());
  };
  EXPECT_EQ(vec(2), (std::vector<int>{6, 18}));
  EXPECT_EQ(vec(7), (std::vector<int>{6, 22, 38}));
  // The spacing after the first position is even, and only the first gap may differ: here 28 and
  // then 26 throughout.
  EXPECT_EQ(vec(32), (std::vector<int>{6, 34, 60, 86, 112, 138}));
  EXPECT_EQ(vec(40), (std::vector<int>{6, 30, 58, 86, 114, 142, 170}));
  EXPECT_THROW(SymbolUtil::get_pattern_position(41), tools::IndexError);
}

// Four rows per version in the order L, M, Q, H. A row holds one or two groups of three numbers:
// block count, total codewords per block, data codewords per block.
TEST(Tables, RsBlockTableRows) {
  const auto& t = RSBlock::RS_BLOCK_TABLE;
  ASSERT_EQ(t.size(), 160u);
  int single = 0;
  for (int v = 1; v <= 40; ++v) {
    int version_total = -1;
    for (int k = 0; k < 4; ++k) {
      // Version 5 at Q is row (5 - 1) * 4 + 2 = 18: two blocks of 33 and two of 34, 134 codewords
      // in all.
      const auto& row = t[static_cast<size_t>((v - 1) * 4 + k)];
      ASSERT_TRUE(row.count == 3 || row.count == 6);
      single += row.count == 3;
      int total = 0;
      for (int g = 0; g < row.count; g += 3) total += row.v[g] * row.v[g + 1];
      // The first row of a version sets the expected total. The level only shifts codewords
      // between data and correction, so the other three rows must reach the same sum.
      if (version_total < 0) version_total = total;
      EXPECT_EQ(total, version_total) << "version " << v << " row " << k;
      if (row.count == 6) {
        // Blocks of the second group are one longer in both total and data, so all blocks of a
        // symbol carry the same number of correction codewords. One generator polynomial per
        // symbol depends on this.
        EXPECT_EQ(row.v[4], row.v[1] + 1) << v;
        EXPECT_EQ(row.v[5], row.v[2] + 1) << v;
        EXPECT_EQ(row.v[4] - row.v[5], row.v[1] - row.v[2]) << v;
      }
    }
    // The total codeword count is the data-module area of the version in bytes.
    EXPECT_EQ(version_total, helpers::raw_data_modules(v) / 8) << v;
  }
  EXPECT_EQ(single, 32);
  struct Case { int row; std::vector<int> v; };
  const Case cases[] = {{0, {1, 26, 19}}, {3, {1, 26, 9}}, {18, {2, 33, 15, 2, 34, 16}},
                        {85, {17, 74, 46}}, {87, {34, 37, 13}}, {159, {20, 45, 15, 61, 46, 16}}};
  for (const auto& c : cases) {
    const auto& row = t[static_cast<size_t>(c.row)];
    EXPECT_EQ(std::vector<int>(row.v, row.v + row.count), c.v) << c.row;
  }
}

TEST(Tables, CapacityOfEveryVersionAndLevel) {
  // Data codewords of ISO/IEC 18004 Table 7, per version in the order L, M, Q, H:
  // a transcription slip in the block table shows up here.
  static const int data_codewords[40][4] = {
      {19, 16, 13, 9}, {34, 28, 22, 16}, {55, 44, 34, 26}, {80, 64, 48, 36}, {108, 86, 62, 46},
      {136, 108, 76, 60}, {156, 124, 88, 66}, {194, 154, 110, 86}, {232, 182, 132, 100},
      {274, 216, 154, 122}, {324, 254, 180, 140}, {370, 290, 206, 158}, {428, 334, 244, 180},
      {461, 365, 261, 197}, {523, 415, 295, 223}, {589, 453, 325, 253}, {647, 507, 367, 283},
      {721, 563, 397, 313}, {795, 627, 445, 341}, {861, 669, 485, 385}, {932, 714, 512, 406},
      {1006, 782, 568, 442}, {1094, 860, 614, 464}, {1174, 914, 664, 514}, {1276, 1000, 718, 538},
      {1370, 1062, 754, 596}, {1468, 1128, 808, 628}, {1531, 1193, 871, 661}, {1631, 1267, 911, 701},
      {1735, 1373, 985, 745}, {1843, 1455, 1033, 793}, {1955, 1541, 1115, 845}, {2071, 1631, 1171, 901},
      {2191, 1725, 1231, 961}, {2306, 1812, 1286, 986}, {2434, 1914, 1354, 1054},
      {2566, 1992, 1426, 1096}, {2702, 2102, 1502, 1142}, {2812, 2216, 1582, 1222},
      {2956, 2334, 1666, 1276}};
  for (int v = 1; v <= 40; ++v)
    for (int k = 0; k < 4; ++k) {
      // The expected columns are in the order L, M, Q, H, so k has to be converted into a level
      // code first. Passing k directly would swap L with M and Q with H.
      const int level = ErrorCorrectLevel::LEVEL_TABLE_ORDER[static_cast<size_t>(k)];
      // The helper answers in bits: 1-H with 9 codewords must give 72.
      EXPECT_EQ(helpers::capacity_bits(v, level), 8 * data_codewords[v - 1][k]) << v << " " << k;
    }
}

TEST(Tables, DataModulesEqualBlockTotals) {
  // The encoder's own count of data modules (from its placement walk) equals the
  // block totals in bits plus the standard's remainder bits.
  for (int v = 1; v <= 40; ++v) {
    // The level does not affect the count: data positions depend on the version, and all four
    // levels of a version have the same block total.
    SymbolCode qr(v, ErrorCorrectLevel::M);
    int total = 0;
    for (const auto& b : RSBlock::get_rs_blocks(v, ErrorCorrectLevel::M)) total += b.total_count;
    // Modules left when the data area is not a multiple of 8. Version 2 has 359 modules for 44
    // codewords, so 7 remain.
    const int remainder = v == 1 ? 0 : v <= 6 ? 7 : v <= 13 ? 0 : v <= 20 ? 3 : v <= 27 ? 4 : v <= 34 ? 3 : 0;
    EXPECT_EQ(qr.position_count, total * 8 + remainder) << v;
  }
}

TEST(Tables, Misdecode) {
  using E = ErrorCorrectLevel;
  struct Case { int v, level, p; };
  const Case cases[] = {{1, E::L, 3}, {1, E::M, 2}, {1, E::Q, 1}, {1, E::H, 1}, {2, E::L, 2}, {2, E::M, 0},
                        {3, E::L, 1}, {3, E::Q, 0}, {4, E::L, 0}, {40, E::H, 0}};
  // These codewords are held back from correction to lower the risk of decoding to a wrong result.
  // Larger symbols hold back none, as in 2-M or 40-H.
  for (const auto& c : cases) EXPECT_EQ(misdecode_protection_codewords(c.v, c.level), c.p) << c.v << "/" << c.level;
}

TEST(Tables, CorrectionCapacity) {
  using E = ErrorCorrectLevel;
  // The column is the level code, so the row reads M, L, H, Q.
  EXPECT_EQ(CORRECTABLE_PER_BLOCK[0], (std::array<int, 4>{4, 2, 8, 6}));
  EXPECT_EQ(CORRECTABLE_TOTAL[0], (std::array<int, 4>{4, 2, 8, 6}));
  struct Case { int v, level, per_block, total; };
  // Per block it is (correction codewords - held back) / 2: 1-L has 26 - 19 = 7, less 3, which
  // gives 2. The total multiplies by the block count: 3-Q has two blocks of 9, and 40-H has 81
  // blocks of 15.
  const Case cases[] = {{1, E::L, 2, 2},  {1, E::M, 4, 4},   {1, E::Q, 6, 6},   {1, E::H, 8, 8},
                        {2, E::L, 4, 4},  {2, E::M, 8, 8},   {2, E::Q, 11, 11}, {2, E::H, 14, 14},
                        {3, E::L, 7, 7},  {3, E::M, 13, 13}, {3, E::Q, 9, 18},  {3, E::H, 11, 22},
                        {5, E::Q, 9, 36}, {40, E::H, 15, 81 * 15}};
  for (const auto& c : cases) {
    EXPECT_EQ(CORRECTABLE_PER_BLOCK[static_cast<size_t>(c.v - 1)][static_cast<size_t>(c.level)], c.per_block)
        << c.v << "/" << c.level;
    EXPECT_EQ(CORRECTABLE_TOTAL[static_cast<size_t>(c.v - 1)][static_cast<size_t>(c.level)], c.total)
        << c.v << "/" << c.level;
  }
  // Every version and level must be able to correct at least one codeword per block, even after
  // the held-back ones are taken off.
  for (const auto& row : CORRECTABLE_PER_BLOCK)
    for (int e : row) EXPECT_GT(e, 0);
  // Building again gives the same tables.
  EXPECT_EQ(build_capacity_tables().per_block, CORRECTABLE_PER_BLOCK);
  EXPECT_EQ(build_capacity_tables().total, CORRECTABLE_TOTAL);
}
