// Module index maps: block, codeword and bit of every module; finder and
// alignment pattern maps.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "helpers.h"
#include "symbolcode/symbolcode.h"

using namespace symbolcode;
using E = ErrorCorrectLevel;

namespace {
// The index maps hold -1 where a module has no entry, so this counts the modules that do have one.
template <class T>
int count_at_least_zero(const imaging::Matrix<T>& m) {
  return static_cast<int>(std::count_if(m.data().begin(), m.data().end(), [](T v) { return v >= 0; }));
}
// Data and correction codewords together; version 5 at level Q gives 2 * 33 + 2 * 34 = 134.
int total_codewords(int version, int level) {
  int n = 0;
  for (const auto& b : RSBlock::get_rs_blocks(version, level)) n += b.total_count;
  return n;
}
}  // namespace

TEST(IndexMaps, ByteAndBitIndex) {
  for (int version : {1, 2, 7, 22}) {
    SymbolCode qr(version, E::Q);
    const int total = total_codewords(version, E::Q);
    const IndexMap bytes = qr.get_byte_index();
    EXPECT_EQ(qr.byteIndex, bytes);
    // Tallies modules per codeword. Eight for each one proves that none is missing or placed
    // twice, which the total alone would not show.
    std::vector<int> seen(static_cast<size_t>(total), 0);
    for (int32_t v : bytes.data()) {
      // Must stay ahead of the tally, which uses v as an index.
      ASSERT_LT(v, total);
      if (v >= 0) ++seen[static_cast<size_t>(v)];
    }
    for (int k = 0; k < total; ++k) ASSERT_EQ(seen[static_cast<size_t>(k)], 8) << version << " codeword " << k;
    EXPECT_EQ(count_at_least_zero(bytes), 8 * total);
    const IndexMap bits = qr.get_bit_index();
    // Along the placement order: codeword k / 8, bit 7 - k % 8; remainder bits -1.
    for (int k = 0; k < qr.position_count; ++k) {
      const int r = qr.data_positions.rows[static_cast<size_t>(k)], c = qr.data_positions.cols[static_cast<size_t>(k)];
      // Positions from 8 * total on are remainder bits, which belong to no codeword. Below that, k
      // = 13 must be codeword 1, bit 7 - 5 = 2, as the highest bit is placed first.
      if (k < 8 * total) {
        ASSERT_EQ(bytes(r, c), k / 8);
        ASSERT_EQ(bits(r, c), 7 - k % 8);
      } else {
        ASSERT_EQ(bytes(r, c), -1);
        ASSERT_EQ(bits(r, c), -1);
      }
    }
    EXPECT_EQ(count_at_least_zero(bits), 8 * total);
  }
  SymbolCode v2(2, E::L);
  EXPECT_EQ(v2.position_count - 8 * 44, 7);  // remainder bits of version 2
  const IndexMap b2 = v2.get_byte_index();
  EXPECT_EQ(b2(v2.data_positions.rows.back(), v2.data_positions.cols.back()), -1);
}

TEST(IndexMaps, BlockIndex) {
  // Covers a single block as well as blocks of unequal length: at version 5, level Q, two blocks
  // own 264 modules each and two own 272.
  for (auto [version, level] : {std::pair{1, E::L}, std::pair{5, E::Q}, std::pair{13, E::H}, std::pair{40, E::H}}) {
    SymbolCode qr(version, level);
    const IndexMap blocks = qr.get_block_index();
    const auto rs = RSBlock::get_rs_blocks(version, level);
    std::map<int, int> count;
    for (int32_t v : blocks.data())
      if (v >= 0) ++count[v];
    ASSERT_EQ(count.size(), rs.size()) << version;
    // A block number absent from the map would be inserted here with count 0 and fail the
    // comparison.
    for (size_t b = 0; b < rs.size(); ++b) EXPECT_EQ(count[static_cast<int>(b)], 8 * rs[b].total_count) << b;
    // byteIndex keeps the byte map, consistent with the block map.
    ASSERT_TRUE(qr.byteIndex);
    for (size_t i = 0; i < blocks.data().size(); ++i) {
      const int32_t byte = qr.byteIndex->data()[i];
      // Remainder bits must be absent from both maps, or the lookup in codeword_blocks below would
      // run with -1.
      ASSERT_EQ(byte >= 0, blocks.data()[i] >= 0);
      if (byte >= 0) {
        ASSERT_EQ(blocks.data()[i], qr.codeword_blocks[static_cast<size_t>(byte)]);
      }
    }
  }
}

TEST(IndexMaps, PatternMaps) {
  for (int version : {1, 2, 7, 40}) {
    SymbolCode qr(version, E::M);
    const PatternMap finders = qr.get_finder_patterns();
    // Each of the three finders covers 8 x 8 modules, its 7 x 7 pattern plus the separator on the
    // inner sides.
    EXPECT_EQ(count_at_least_zero(finders), 3 * 64) << version;
    const PatternMap align = qr.get_alignment_patterns();
    const int centres = static_cast<int>(SymbolUtil::get_pattern_position(version).size());
    // This map takes every pair of centre coordinates, including the pairs that fall on finders.
    EXPECT_EQ(count_at_least_zero(align), 25 * centres * centres) << version;
    const PatternMap markers = qr.get_position_markers();
    // Three of the pairs lie on finder corners and get no pattern of their own: version 2 has 2 *
    // 2 - 3 = 1 and version 7 has 3 * 3 - 3 = 6. Version 1 has no centres and must not go
    // negative.
    const int real_alignment = centres == 0 ? 0 : centres * centres - 3;
    EXPECT_EQ(count_at_least_zero(markers), 192 + 25 * real_alignment) << version;
    // Markers = finders, plus alignment patterns not on a finder.
    for (size_t i = 0; i < markers.data().size(); ++i) {
      if (finders.data()[i] >= 0) {
        ASSERT_EQ(markers.data()[i], finders.data()[i]);
      } else if (markers.data()[i] >= 0) {
        ASSERT_EQ(markers.data()[i], align.data()[i]);
      }
    }
  }
  SymbolCode v1(1, E::L);
  EXPECT_EQ(count_at_least_zero(v1.get_alignment_patterns()), 0);
  const PatternMap f = v1.get_finder_patterns();
  // 1 is dark, 0 is light and -1 lies outside the pattern.
  EXPECT_EQ(f(0, 0), 1);
  EXPECT_EQ(f(1, 1), 0);
  EXPECT_EQ(f(3, 3), 1);
  EXPECT_EQ(f(7, 7), 0);   // separator
  EXPECT_EQ(f(8, 8), -1);
}

// A probe overwrites the symbol's content: afterwards it holds the single segment "0" and no built
// matrix, so callers must add their data again. The mode switches and flags must be back at their
// normal values.
TEST(IndexMaps, ProbesLeaveTheContentZero) {
  SymbolCode reference(3, E::M);
  reference.add_data_alpha("0");
  const ModuleMatrix want = *reference.make();
  using Probe = std::function<void(SymbolCode&)>;
  const std::pair<const char*, Probe> probes[] = {
      {"block", [](SymbolCode& q) { q.get_block_index(); }},
      {"byte", [](SymbolCode& q) { q.get_byte_index(); }},
      {"bit", [](SymbolCode& q) { q.get_bit_index(); }},
      {"markers", [](SymbolCode& q) { q.get_position_markers(); }},
      {"finders", [](SymbolCode& q) { q.get_finder_patterns(); }},
      {"alignment", [](SymbolCode& q) { q.get_alignment_patterns(); }},
  };
  for (const auto& [name, probe] : probes) {
    SymbolCode qr(3, E::M);
    qr.add_data_8bit("something else");
    qr.make();
    // Copied before the probe runs, because some probes reset the member.
    const auto pattern = qr.optPattern;
    probe(qr);
    ASSERT_EQ(qr.dataList.size(), 1u) << name;
    EXPECT_EQ(qr.dataList[0]->data, "0") << name;
    EXPECT_FALSE(qr.data_cache || qr.Q) << name;
    EXPECT_TRUE(qr.use_data_cache && qr.generateErrorCorrection) << name;
    EXPECT_EQ(qr.byte_index_mode + qr.bit_index_mode + qr.block_index_mode + qr.markers_only_mode, 0) << name;
    // These three leave the earlier mask choice standing, while the others drop it along with its
    // points. Either way the next make() must equal the reference symbol.
    const bool keeps_choice = std::string(name) == "bit" || std::string(name) == "finders" || std::string(name) == "alignment";
    if (keeps_choice) {
      EXPECT_EQ(qr.optPattern, pattern) << name;
    } else {
      EXPECT_FALSE(qr.optPattern || qr.optPatternPoints) << name;
    }
    EXPECT_EQ(*qr.make(), want) << name;
  }
}
