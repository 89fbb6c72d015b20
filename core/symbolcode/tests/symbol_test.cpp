// The encoder object: construction checks, make and its mask choice, the fast
// and the step-by-step path, function patterns, matrices handed out.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "helpers.h"
#include "symbolcode/symbolcode.h"
#include "testkit/errors.h"
#include "symbolfast/penalty.h"

using namespace symbolcode;
using E = ErrorCorrectLevel;

namespace {
const auto message_of = testkit::message_of<tools::Exception>;

// The step-by-step build of the object's data under `pattern`, as 0/1 values.
// The mask-recording flag sends the build down that path without changing the colours.
ModuleMatrix step_build(SymbolCode& qr, int pattern, int forceTiming = -1) {
  qr.mask_record_mode = 1;
  // The mask matrix must exist before the build starts, since the recording writes into it.
  qr.mask.emplace(qr.module_count, qr.module_count, 0);
  qr.forceTiming = forceTiming;
  qr.build_matrix(false, pattern);
  qr.mask_record_mode = 0;
  qr.mask.reset();
  qr.forceTiming = -1;
  ModuleMatrix out(qr.module_count, qr.module_count);
  for (size_t i = 0; i < out.data().size(); ++i) out.data()[i] = static_cast<uint8_t>(qr.modules->data()[i]);
  return out;
}

// Bit 0 is the lowest bit of the word, the numbering used for format and version words in the
// tests below.
int bit(int word, int i) { return (word >> i) & 1; }
}  // namespace

TEST(SymbolCode, ConstructorRefusesBadVersionAndLevel) {
  struct Case { int version, level; const char* text; };
  const Case cases[] = {{0, E::M, "unknown qrVersion:0"},
                        {41, E::M, "unknown qrVersion:41"},
                        {-3, E::L, "unknown qrVersion:-3"},
                        {5, 4, "bad rs block @ typeNumber:5/errorCorrectLevel:4"},
                        {1, -1, "bad rs block @ typeNumber:1/errorCorrectLevel:-1"}};
  // A missing exception is recorded with ADD_FAILURE, which does not leave the function, so the
  // remaining cases still run.
  for (const auto& c : cases) {
    try {
      SymbolCode qr(c.version, c.level);
      ADD_FAILURE() << c.text;
    } catch (const tools::MyException& e) {
      EXPECT_EQ(e.message(), c.text);
    }
  }
}

TEST(SymbolCode, FreshInstance) {
  SymbolCode v1(1, E::L), v40(40, E::H);
  // The side is 4 * version + 17: 21 for version 1 and 177 for version 40.
  EXPECT_EQ(v1.module_count, 21);
  EXPECT_EQ(v1.get_edge_length_modules(), 21);
  EXPECT_EQ(v40.get_edge_length_modules(), 177);
  EXPECT_TRUE(v1.dataList.empty());
  EXPECT_FALSE(v1.optPattern || v1.optPatternPoints || v1.byteIndex || v1.data_cache || v1.Q || v1.modules);
  EXPECT_FALSE(v1.get_modules_array().has_value());
  EXPECT_TRUE(v1.generateErrorCorrection);
  // 26 codewords of 8 bits make 208 modules. Version 2 has 44 codewords, 352 bits, plus 7
  // remainder modules: 359.
  EXPECT_EQ(v1.position_count, 208);
  EXPECT_EQ(SymbolCode(2, E::M).position_count, 359);
  // Placement order starts bottom right and walks up the two right columns.
  const std::pair<int, int> first[] = {{20, 20}, {20, 19}, {19, 20}, {19, 19}, {18, 20}, {18, 19}, {17, 20}, {17, 19}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(v1.data_positions.rows[static_cast<size_t>(k)], first[k].first);
    EXPECT_EQ(v1.data_positions.cols[static_cast<size_t>(k)], first[k].second);
  }
}

// A base is the function patterns XORed with the mask. The two never overlap: the pattern array is
// 0 on data modules and the mask array is 0 elsewhere. That is what lets the fast path finish a
// symbol by XORing the data bits onto the base.
TEST(SymbolCode, MaskBases) {
  for (int version : {1, 2, 7}) {
    SymbolCode qr(version, E::M);
    const int n = qr.module_count;
    std::vector<uint8_t> is_data(static_cast<size_t>(n * n), 0);
    for (int k = 0; k < qr.position_count; ++k)
      is_data[static_cast<size_t>(qr.data_positions.rows[static_cast<size_t>(k)] * n + qr.data_positions.cols[static_cast<size_t>(k)])] = 1;
    for (int p = 0; p < 8; ++p) {
      const ModuleMatrix f = qr.build_function_pattern_array(p);
      const ModuleMatrix m = qr.build_mask_array(p);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
          const size_t i = static_cast<size_t>(r * n + c);
          if (is_data[i]) {
            ASSERT_EQ(f.data()[i], 0) << version << " " << p;
            ASSERT_EQ(m.data()[i], SymbolUtil::get_mask(p, r, c) ? 1 : 0);
          } else {
            ASSERT_EQ(m.data()[i], 0);
          }
          ASSERT_EQ(qr.mask_bases[static_cast<size_t>(p)].data()[i], f.data()[i] ^ m.data()[i]);
        }
      // Building the arrays must leave no trace on the object: a mask left behind or a leftover
      // segment would alter later builds.
      EXPECT_FALSE(qr.mask.has_value());
      EXPECT_TRUE(qr.dataList.empty());
    }
    // With no mask to apply, the base is the bare function patterns, taken from pattern 7.
    EXPECT_EQ(qr.mask_bases[MASK_NONE], qr.build_function_pattern_array(7));
    // The base for no mask carries the format word of (M, pattern 7).
    const int word = 0x4AA0;
    const auto& b = qr.mask_bases[MASK_NONE];
    for (int i = 0; i < 15; ++i) {
      // Both copies step over the timing line at index 6. Down column 8, bits 0 to 5 use rows 0 to
      // 5, bits 6 and 7 rows 7 and 8, and the rest the last seven rows. Along row 8, bits 0 to 7
      // run leftwards from the right edge, bit 8 sits at column 7 and bits 9 to 14 at columns 5 to
      // 0.
      const int row = i <= 5 ? i : i <= 7 ? i + 1 : n - 15 + i;
      const int col = i <= 7 ? n - 1 - i : i == 8 ? 7 : 14 - i;
      EXPECT_EQ(b(row, 8), bit(word, i)) << i;
      EXPECT_EQ(b(8, col), bit(word, i)) << i;
    }
  }
}

// Versions 1, 2, 7, 14, 21 and 40 cover symbols without alignment patterns, with one, and with
// version information, which starts at 7. Odd versions use level H, even ones L.
TEST(SymbolCode, FastAndStepByStepBuildsAgree) {
  std::mt19937 rng(5);
  for (int version : {1, 2, 7, 14, 21, 40}) {
    SymbolCode qr(version, version % 2 ? E::H : E::L);
    qr.add_data_8bit(helpers::random_text(rng, static_cast<size_t>(helpers::max_bytes(version, qr.errorCorrectLevel) / 2),
                                          helpers::PRINTABLE));
    for (int p = 0; p <= MASK_NONE; ++p) {
      qr.build_matrix(false, p);
      // Holding the pointer keeps the fast result for the comparison while step_build reuses the
      // same object.
      const ModuleMatrixPtr fast = qr.Q;
      if (p == MASK_NONE) {
        // The fast base for no mask has pattern 7's format word, the step-by-step build its own.
        ModuleMatrix slow = step_build(qr, 7);
        int diff = 0;
        for (int k = 0; k < qr.position_count; ++k) {
          const int r = qr.data_positions.rows[static_cast<size_t>(k)], c = qr.data_positions.cols[static_cast<size_t>(k)];
          // The step-by-step value is data XOR mask 7. A second XOR with the same mask gives the
          // plain data bit, which is what the unmasked fast build holds. Only data modules are
          // compared, as the format words differ.
          diff += (*fast)(r, c) != (slow(r, c) ^ SymbolUtil::get_mask(7, r, c));
        }
        EXPECT_EQ(diff, 0) << version;
      } else {
        EXPECT_EQ(*fast, step_build(qr, p)) << version << " pattern " << p;
      }
    }
  }
}

// Each of the eight patterns is forced on a separate object with the same segments and scored from
// outside. The automatic choice must match the lowest of those scores.
TEST(SymbolCode, AutomaticMaskChoice) {
  std::mt19937 rng(9);
  for (int round = 0; round < 12; ++round) {
    const int version = 1 + round % 4;
    SymbolCode qr(version, helpers::LEVELS[round % 4]);
    qr.add_data_alpha(helpers::random_text(rng, 5 + round, "0123456789ABC"));
    const ModuleMatrixPtr q = qr.make();
    ASSERT_TRUE(q);
    int scores[8];
    for (int p = 0; p < 8; ++p) {
      SymbolCode forced(version, qr.errorCorrectLevel);
      for (const auto& s : qr.dataList) forced.dataList.push_back(s);
      scores[p] = symbolfast::getLostPoint(*forced.make({.forcePattern = p}));
      EXPECT_EQ(scores[p], *forced.optPatternPoints);
      // A forced pattern is scored but not reported as a choice: optPatternPoints is set,
      // optPattern stays empty.
      EXPECT_FALSE(forced.optPattern);
      // If the automatic result equals a candidate, that candidate has to be the reported pattern,
      // which ties the matrix to optPattern and not only to the score.
      if (q->data() == forced.Q->data()) {
        EXPECT_EQ(p, *qr.optPattern);
      }
    }
    // min_element returns the first smallest entry, so on equal scores the lower pattern number
    // wins. Changing the encoder's comparison to accept equal scores would break this.
    const int best = static_cast<int>(std::min_element(scores, scores + 8) - scores);  // the first of equal ones
    EXPECT_EQ(*qr.optPattern, best);
    EXPECT_EQ(*qr.optPatternPoints, scores[best]);
    EXPECT_EQ(symbolfast::getLostPoint(*q), scores[best]);
    for (uint8_t v : q->data()) ASSERT_LE(v, 1);
  }
}

TEST(SymbolCode, ChooseMaskPatternDirectly) {
  SymbolCode qr(3, E::Q);
  qr.add_data_numeric("0123456789");
  const int chosen = qr.choose_mask_pattern();
  EXPECT_EQ(*qr.optPattern, chosen);
  SymbolCode seven(3, E::Q);
  seven.add_data_numeric("0123456789");
  // The search builds the candidates in order and leaves pattern 7 in Q, whatever it chose.
  // Whoever calls choose_mask_pattern() directly must build again with the returned pattern to get
  // the chosen symbol.
  EXPECT_EQ(*qr.Q, *seven.make({.forcePattern = 7}));  // the last candidate stays in Q

  // A given pattern is returned as it is. It is still built and scored, but optPattern is cleared.
  EXPECT_EQ(qr.choose_mask_pattern(5), 5);
  EXPECT_FALSE(qr.optPattern);
  EXPECT_EQ(*qr.optPatternPoints, symbolfast::getLostPoint(*qr.Q));
  const ModuleMatrixPtr five = qr.Q;
  // Without a mask there is nothing to score, so both results are cleared and Q keeps the previous
  // matrix, compared here by pointer.
  EXPECT_EQ(qr.choose_mask_pattern(MASK_NONE), MASK_NONE);
  EXPECT_FALSE(qr.optPattern || qr.optPatternPoints);
  EXPECT_EQ(qr.Q, five);  // nothing built
}

TEST(SymbolCode, MakeVariants) {
  SymbolCode qr(4, E::M);
  qr.add_data_8bit("https://example.com/variants");
  const ModuleMatrixPtr dflt = qr.make();
  // A copy by value next to the shared pointer: comparing the two later shows whether the matrix
  // already handed out was written to.
  const ModuleMatrix kept = *dflt;
  // Forced timing and no correction take the cached codewords and the fast path.
  EXPECT_EQ(*qr.make({.forceTiming = 1}), kept);
  EXPECT_EQ(qr.forceTiming, 1);
  EXPECT_EQ(*qr.make({.generateErrorCorrection = 0}), kept);
  EXPECT_EQ(qr.generateErrorCorrection, 0);
  // A later build allocates a new matrix: the one handed out does not change.
  qr.make({.forcePattern = (*qr.optPattern + 1) % 8});
  EXPECT_NE(qr.Q, dflt);
  EXPECT_EQ(*dflt, kept);

  // The codewords are made once per content: a planted cache is used as it is.
  qr.data_cache = std::vector<uint8_t>(qr.data_cache->size(), 0);
  // All codewords are zero, so XORing them changes nothing and the result is the base for pattern
  // 0 itself.
  const ModuleMatrixPtr planted = qr.make({.forcePattern = 0});
  ModuleMatrix zero_data = qr.mask_bases[0];
  EXPECT_EQ(*planted, zero_data);
  qr.add_data_8bit("x");  // a new segment drops the cache
  EXPECT_FALSE(qr.data_cache);
  qr.make({.forcePattern = 0});
  EXPECT_NE(*qr.Q, zero_data);

  // No mask: the data bits as they are, under the base for MASK_NONE.
  qr.clear_data();
  qr.add_data_8bit("no mask");
  const ModuleMatrixPtr none = qr.make({.forcePattern = MASK_NONE});
  EXPECT_FALSE(qr.optPattern || qr.optPatternPoints);
  const auto& cw = *qr.data_cache;
  for (int k = 0; k < qr.position_count; ++k) {
    const int r = qr.data_positions.rows[static_cast<size_t>(k)], c = qr.data_positions.cols[static_cast<size_t>(k)];
    // Module k takes codeword k / 8, highest bit first: k = 10 reads bit 5 of codeword 1. Version
    // 4 has 807 data modules for 100 codewords, and the 7 left over stay 0.
    const int want = static_cast<size_t>(k / 8) < cw.size() ? (cw[static_cast<size_t>(k / 8)] >> (7 - k % 8)) & 1 : 0;
    ASSERT_EQ((*none)(r, c), want) << k;
  }
}

TEST(SymbolCode, Failures) {
  SymbolCode qr(1, E::H);
  qr.add_data_8bit("ok");
  qr.make();
  const auto pattern = qr.optPattern;
  const auto points = qr.optPatternPoints;
  const ModuleMatrixPtr q = qr.Q;
  qr.add_data_8bit(std::string(20, 'x'));  // 9 data codewords at 1-H
  EXPECT_THROW(qr.make({.forceTiming = 0}), ExceptionCodeLengthOverflow);
  // The option is stored before the codewords are made, so it survives the failure. The pattern,
  // the score and Q still describe the last symbol that was built.
  EXPECT_EQ(qr.forceTiming, 0);
  EXPECT_EQ(qr.optPattern, pattern);
  EXPECT_EQ(qr.optPatternPoints, points);
  EXPECT_EQ(qr.Q, q);
  EXPECT_FALSE(qr.data_cache);

  // The oversized segment is still in the list after the exception, so the list has to be emptied
  // before the object can build again.
  qr.clear_data();
  qr.add_data_8bit("ok");
  EXPECT_EQ(message_of([&] { qr.make({.forcePattern = 9}); }), "bad maskPattern:9");
  // Negative patterns have no format word: refused instead of looping.
  EXPECT_EQ(message_of([&] { qr.build_matrix(false, MASK_AUTO); }), "bad maskPattern:-1");
  EXPECT_EQ(message_of([&] { qr.make({.forcePattern = -2}); }), "bad maskPattern:-2");
  EXPECT_THROW(SymbolUtil::get_bch_digit(-1), tools::MyException);
  EXPECT_THROW(qr.add_data_numeric("12x"), ExceptionWrongDataType);
  // The segment is checked before it is appended: the refused digits leave only "ok" in the list.
  EXPECT_EQ(qr.dataList.size(), 1u);

  // is_dark: only inside the matrix, only after a step-by-step build.
  EXPECT_EQ(message_of([&] { qr.is_dark(21, 0); }), "21,0 - 21");
  EXPECT_EQ(message_of([&] { qr.is_dark(0, -1); }), "0,-1 - 21");
  qr.clear_data();
  qr.add_data_8bit("ok");
  qr.make();
  // The fast path puts its result in Q and not in modules, which is_dark reads. It answers only
  // once step_build has filled modules.
  EXPECT_THROW(qr.is_dark(0, 0), tools::MyException);
  step_build(qr, 2);
  // (0, 0) is on the dark outer ring of the finder pattern, (1, 1) on the light ring inside it.
  EXPECT_EQ(qr.is_dark(0, 0), 1);
  EXPECT_EQ(qr.is_dark(1, 1), 0);
}

TEST(SymbolCode, ModulesArrayMarksUnsetModules) {
  SymbolCode qr(2, E::L);
  qr.add_data_alpha("0");
  // In this mode the build stops after the position markers and leaves everything else unset,
  // which gives the array its -1 entries.
  qr.markers_only_mode = 1;
  qr.build_matrix(false, 0);
  qr.markers_only_mode = 0;
  const auto a = qr.get_modules_array();
  ASSERT_TRUE(a);
  int set = 0, unset = 0;
  for (size_t i = 0; i < a->data().size(); ++i) {
    ASSERT_EQ(a->data()[i], qr.modules->data()[i]);  // -1 written into modules too
    (a->data()[i] < 0 ? unset : set)++;
  }
  // Three finder patterns with their separators cover 8 * 8 modules each and the single alignment
  // pattern of version 2 covers 5 * 5: 192 + 25 = 217 set, so 408 of 625 stay unset.
  EXPECT_EQ(set, 3 * 64 + 25);
  EXPECT_EQ(unset, 25 * 25 - set);
}

TEST(FunctionPatterns, Layout) {
  SymbolCode v1(1, E::L);
  v1.add_data_8bit("a");
  const ModuleMatrix m1 = step_build(v1, 0);
  // Between the separators of a 21-module symbol the timing lines span only indexes 8 to 12, dark
  // on even ones.
  for (int i = 8; i <= 12; ++i) {
    EXPECT_EQ(m1(6, i), i % 2 == 0);
    EXPECT_EQ(m1(i, 6), i % 2 == 0);
  }
  // Format word of (L, 0) = 0x77C4: bit 0 at (0, 8) and (8, n-1), bit 14 at (8, 0) and (n-1, 8).
  EXPECT_EQ(m1(0, 8), bit(0x77C4, 0));
  EXPECT_EQ(m1(8, 20), bit(0x77C4, 0));
  EXPECT_EQ(m1(8, 0), bit(0x77C4, 14));
  EXPECT_EQ(m1(20, 8), bit(0x77C4, 14));
  EXPECT_EQ(m1(13, 8), 1);  // the dark module

  SymbolCode v2(2, E::L);
  const PatternMap align2 = v2.get_position_markers();
  // Centre, light ring and dark outer ring of the alignment pattern, read along its diagonal.
  EXPECT_EQ(align2(18, 18), 1);
  EXPECT_EQ(align2(17, 17), 0);
  EXPECT_EQ(align2(16, 16), 1);

  SymbolCode v7(7, E::M);
  v7.add_data_8bit("seven");
  const ModuleMatrix m7 = step_build(v7, 3);
  const int word = 0x07C94;
  for (int i = 0; i < 18; ++i) {
    // The 18 version bits fill a block of 6 by 3 beside the finder pattern, and a transposed copy.
    // Bit 4 lands at (1, 35) and (35, 1).
    EXPECT_EQ(m7(i / 3, 45 - 11 + i % 3), bit(word, i)) << i;
    EXPECT_EQ(m7(45 - 11 + i % 3, i / 3), bit(word, i)) << i;
  }
  // Positions 6, 22 and 38 give nine pairs. The three that fall on finder patterns are left out,
  // so six remain.
  const std::pair<int, int> centres[] = {{6, 22}, {22, 6}, {22, 22}, {22, 38}, {38, 22}, {38, 38}};
  for (auto [r, c] : centres) {
    EXPECT_EQ(m7(r, c), 1);
    EXPECT_EQ(m7(r - 1, c), 0);
    EXPECT_EQ(m7(r - 2, c - 2), 1);
  }
  // Forced timing: every timing module outside an alignment pattern takes the value.
  for (int value : {0, 1}) {
    const ModuleMatrix t = step_build(v7, 3, value);
    for (int i = 8; i <= 36; ++i) {
      // The alignment pattern centred on 22 reaches from 20 to 24 and lies across the timing line,
      // so its own modules must win over the forced value.
      const bool in_alignment = i >= 20 && i <= 24;
      if (in_alignment) {
        EXPECT_EQ(t(6, i), m7(6, i));
        EXPECT_EQ(t(i, 6), m7(i, 6));
      } else {
        EXPECT_EQ(t(6, i), value) << i;
        EXPECT_EQ(t(i, 6), value) << i;
      }
    }
  }
}

TEST(FunctionPatterns, TestFlagLeavesInformationLight) {
  SymbolCode qr(7, E::H);
  // Starting from a wholly unset matrix makes each module that the two calls write countable.
  qr.modules.emplace(45, 45, SymbolCode::UNSET);
  qr.place_format_info(true, 3);
  qr.place_version_info(true);
  int placed = 0;
  for (int32_t v : qr.modules->data()) {
    if (v == SymbolCode::UNSET) continue;
    ++placed;
    EXPECT_EQ(v, 0);
  }
  // Two copies of the 15 format bits, the dark module, and two copies of the 18 version bits.
  // Under the test flag the dark module is light as well.
  EXPECT_EQ(placed, 30 + 1 + 36);
}

TEST(SelfTest, Passes) { EXPECT_NO_THROW(test()); }
