// Symbol helpers: BCH words, mask conditions, count-field widths, generator
// polynomials, Reed-Solomon blocks and the module-by-module penalty.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "symbolcode/symbolcode.h"
#include "testkit/errors.h"
#include "symbolfast/penalty.h"

using namespace symbolcode;

namespace {
const auto message_of = testkit::message_of<tools::MyException>;
}  // namespace

TEST(SymbolUtil, BchWords) {
  // The data is the level code shifted left by 3 plus the pattern: 0 is M with pattern 0, and 8 is
  // L with pattern 0. Data 0 has a zero remainder, so its word is the bare XOR mask 0x5412.
  EXPECT_EQ(SymbolUtil::get_bch_type_info(0), 21522);
  EXPECT_EQ(SymbolUtil::get_bch_type_info(8), 30660);
  // The 32 format words of ISO/IEC 18004 Annex C, data 0..31.
  static const int format_words[32] = {
      0x5412, 0x5125, 0x5E7C, 0x5B4B, 0x45F9, 0x40CE, 0x4F97, 0x4AA0, 0x77C4, 0x72F3, 0x7DAA,
      0x789D, 0x662F, 0x6318, 0x6C41, 0x6976, 0x1689, 0x13BE, 0x1CE7, 0x19D0, 0x0762, 0x0255,
      0x0D0C, 0x083B, 0x355F, 0x3068, 0x3F31, 0x3A06, 0x24B4, 0x2183, 0x2EDA, 0x2BED};
  for (int d = 0; d < 32; ++d) EXPECT_EQ(SymbolUtil::get_bch_type_info(d), format_words[d]) << d;
  struct Case { int version, word; };
  // The version stands above 12 check bits: 20 is 0x14, which opens 0x149A6. Unlike the format
  // word, no mask is applied.
  const Case versions[] = {{7, 0x07C94}, {8, 0x085BC}, {20, 0x149A6}, {33, 0x216F0}, {40, 0x28C69}};
  for (const auto& c : versions) EXPECT_EQ(SymbolUtil::get_bch_type_number(c.version), c.word) << c.version;
  // The result is the bit length of the value, with 0 for zero. The generators of 11 and 13 bits
  // thus leave remainders of 10 and 12 bits.
  EXPECT_EQ(SymbolUtil::get_bch_digit(0), 0);
  EXPECT_EQ(SymbolUtil::get_bch_digit(1), 1);
  EXPECT_EQ(SymbolUtil::get_bch_digit(SymbolUtil::FORMAT_BCH_GENERATOR), 11);
  EXPECT_EQ(SymbolUtil::get_bch_digit(SymbolUtil::VERSION_BCH_GENERATOR), 13);
}

TEST(SymbolUtil, MaskConditions) {
  // Worked by hand: 2 / 2 + 3 / 3 = 2 is even, so the module is masked; at (2, 0) the sum is 1 and
  // it is not.
  EXPECT_TRUE(SymbolUtil::get_mask(MaskPattern::MASK_4, 2, 3));
  EXPECT_FALSE(SymbolUtil::get_mask(MaskPattern::MASK_4, 2, 0));
  EXPECT_TRUE(SymbolUtil::get_mask(MaskPattern::MASK_6, 1, 2));
  // (1 * 2) % 3 + (1 + 2) % 2 = 3 is odd.
  EXPECT_FALSE(SymbolUtil::get_mask(MaskPattern::MASK_7, 1, 2));
  // Each pattern against its formula over a 12 x 12 corner; MASK_NONE never.
  auto formula = [](int p, int i, int j) {
    switch (p) {
      case 0: return (i + j) % 2 == 0;
      case 1: return i % 2 == 0;
      case 2: return j % 3 == 0;
      case 3: return (i + j) % 3 == 0;
      case 4: return (i / 2 + j / 3) % 2 == 0;
      case 5: return (i * j) % 2 + (i * j) % 3 == 0;
      case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
      case 7: return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
    }
    return false;
  };
  // Twelve rows and columns hold whole periods of all eight formulas, whose cycles are 2, 3, 4 or
  // 6 long, so larger coordinates bring no new case. For p = 8 the switch falls through to false.
  for (int p = 0; p <= 8; ++p)
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j) ASSERT_EQ(SymbolUtil::get_mask(p, i, j), formula(p, i, j)) << p << i << j;
  EXPECT_EQ(message_of([] { SymbolUtil::get_mask(9, 0, 0); }), "bad maskPattern:9");
  EXPECT_EQ(message_of([] { SymbolUtil::get_mask(MASK_AUTO, 0, 0); }), "bad maskPattern:-1");
}

TEST(SymbolUtil, CountFieldWidths) {
  using M = SymbolMode;
  struct Case { int mode, version, bits; };
  // The width changes between versions 9 and 10 and between 26 and 27, so the cases sit on both
  // sides of those steps. MODE_TERMINATED uses the same widths as the alphanumeric mode.
  const Case cases[] = {{M::MODE_8BIT_BYTE, 9, 8},   {M::MODE_8BIT_BYTE, 10, 16}, {M::MODE_8BIT_BYTE, 40, 16},
                        {M::MODE_NUMBER, 1, 10},     {M::MODE_NUMBER, 26, 12},    {M::MODE_NUMBER, 27, 14},
                        {M::MODE_ALPHA_NUM, 9, 9},   {M::MODE_ALPHA_NUM, 10, 11}, {M::MODE_ALPHA_NUM, 27, 13},
                        {M::MODE_KANJI, 1, 8},       {M::MODE_KANJI, 26, 10},     {M::MODE_KANJI, 40, 12},
                        {M::MODE_TERMINATED, 1, 9},  {M::MODE_TERMINATED, 10, 11}, {M::MODE_TERMINATED, 27, 13}};
  for (const auto& c : cases) EXPECT_EQ(SymbolUtil::getLengthInBits(c.mode, c.version), c.bits) << c.mode << "/" << c.version;
  EXPECT_EQ(message_of([] { SymbolUtil::getLengthInBits(M::MODE_NUMBER, 41); }), "unknown qrVersion:41");
  EXPECT_EQ(message_of([] { SymbolUtil::getLengthInBits(M::MODE_NUMBER, 0); }), "unknown qrVersion:0");
  EXPECT_EQ(message_of([] { SymbolUtil::getLengthInBits(3, 0); }), "unknown qrVersion:0");  // version first
  // With a valid version the unknown mode is what gets reported. With both wrong, the line above
  // expects the version error.
  EXPECT_EQ(message_of([] { SymbolUtil::getLengthInBits(3, 5); }), "mode:3");
}

TEST(SymbolUtil, GeneratorPolynomialCache) {
  SymbolCode qr(1, ErrorCorrectLevel::M);
  // Cleared first, so that the 7 found below must come from the call.
  qr._generator_length.reset();
  const QRPolynomial& g7 = SymbolUtil::get_error_correct_polynomial(qr, 7);
  // Coefficients run from the highest power down with a leading 1, so n correction codewords need
  // n + 1 entries.
  EXPECT_EQ(std::vector<int>(g7.begin(), g7.end()), (std::vector<int>{1, 127, 122, 154, 164, 11, 68, 117}));
  EXPECT_EQ(qr._generator_length, 7);
  const QRPolynomial* first = &g7;
  // Comparing addresses shows that a repeated request returns the same object and does not compute
  // an equal one again.
  EXPECT_EQ(&SymbolUtil::get_error_correct_polynomial(qr, 7), first);  // the cached object itself
  const QRPolynomial& g10 = SymbolUtil::get_error_correct_polynomial(qr, 10);
  EXPECT_EQ(g10.size(), 11u);
  EXPECT_EQ(g10[1], 216);
  EXPECT_EQ(qr._generator_length, 10);
  // The empty product: with no correction codewords the polynomial is the constant 1.
  const QRPolynomial& g0 = SymbolUtil::get_error_correct_polynomial(qr, 0);
  EXPECT_EQ(std::vector<int>(g0.begin(), g0.end()), (std::vector<int>{1}));
}

TEST(RSBlock, Blocks) {
  using E = ErrorCorrectLevel;
  auto blocks = [](int v, int l) { return RSBlock::get_rs_blocks(v, l); };
  EXPECT_EQ(blocks(1, E::L), (std::vector<RSBlock>{{26, 19}}));
  EXPECT_EQ(blocks(1, E::M), (std::vector<RSBlock>{{26, 16}}));
  EXPECT_EQ(blocks(1, E::Q), (std::vector<RSBlock>{{26, 13}}));
  EXPECT_EQ(blocks(1, E::H), (std::vector<RSBlock>{{26, 9}}));
  // Groups are expanded to one entry per block, shorter blocks first. The encoder and the totals
  // can then walk a flat list.
  EXPECT_EQ(blocks(5, E::Q), (std::vector<RSBlock>{{33, 15}, {33, 15}, {34, 16}, {34, 16}}));
  const auto b40 = blocks(40, E::H);
  ASSERT_EQ(b40.size(), 81u);
  // The first 20 blocks are (45, 15) and the other 61 are (46, 16), so indexes 19 and 20 straddle
  // the change. Data adds up to 20 * 15 + 61 * 16 = 1276.
  EXPECT_EQ(b40[19], RSBlock(45, 15));
  EXPECT_EQ(b40[20], RSBlock(46, 16));
  int data = 0, total = 0;
  for (const auto& b : b40) data += b.data_count, total += b.total_count;
  EXPECT_EQ(data, 1276);
  EXPECT_EQ(total, 3706);
  // The table lookup reports an unknown level as an empty optional, while get_rs_blocks turns the
  // same case into an exception.
  EXPECT_FALSE(RSBlock::get_rs_block_table(1, 4).has_value());
  EXPECT_EQ(message_of([] { RSBlock::get_rs_blocks(7, 4); }), "bad rs block @ typeNumber:7/errorCorrectLevel:4");
  // The table row itself, not a copy.
  EXPECT_EQ(RSBlock::get_rs_block_table(1, E::L)->data(), RSBlock::RS_BLOCK_TABLE[0].v);
}

TEST(SymbolUtil, PenaltyOfTheObjectEqualsTheKernel) {
  std::mt19937 rng(3);
  SymbolCode qr(2, ErrorCorrectLevel::L);
  for (int p = 0; p < 8; ++p) {
    qr.clear_data();
    std::string data(20, ' ');
    for (auto& c : data) c = static_cast<char>('A' + rng() % 26);
    qr.add_data_8bit(data);
    qr.make({.forcePattern = p});
    // The object form reads `modules`: give it the built matrix.
    imaging::Matrix<int32_t> m(qr.module_count, qr.module_count);
    // Q holds bytes and modules holds 32-bit values, so the copy goes element by element.
    for (size_t i = 0; i < m.data().size(); ++i) m.data()[i] = qr.Q->data()[i];
    qr.modules = m;
    EXPECT_EQ(SymbolUtil::getLostPoint(qr), symbolfast::getLostPoint(*qr.Q)) << p;
    // The score stored by make() must agree as well, which ties all three ways of getting the
    // penalty together.
    EXPECT_EQ(SymbolUtil::getLostPoint(qr), *qr.optPatternPoints) << p;
  }
  // The worked matrices through the object form as well.
  SymbolCode one(1, ErrorCorrectLevel::L);
  one.modules = imaging::Matrix<int32_t>(21, 21, 0);
  EXPECT_EQ(SymbolUtil::getLostPoint(one), 3466);
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 21; ++c) (*one.modules)(r, c) = (r + c) % 2 == 0;
  // A checkerboard has no runs, no 2 x 2 block of one colour and no finder-like sequence, and 221
  // of 441 dark modules is close enough to half to cost nothing.
  EXPECT_EQ(SymbolUtil::getLostPoint(one), 0);
}
