// Codeword construction: bit stream, terminator, padding, overflow, Reed-Solomon
// codewords and interleaving.
#include <gtest/gtest.h>

#include "symbolcode/symbolcode.h"

using namespace symbolcode;

namespace {
// A segment without count field that writes `bits` one-bits: lets a test put
// the payload at any length.
class OnesSegment : public DataSegment {
 public:
  explicit OnesSegment(int bits) : DataSegment("", SymbolMode::MODE_TERMINATED), bits_(bits) {}
  void write(BitBuffer& b) const override {
    for (int i = 0; i < bits_; ++i) b.putBit(true);
  }

 private:
  int bits_;
};

std::vector<uint8_t> v(std::initializer_list<int> l) { return std::vector<uint8_t>(l.begin(), l.end()); }
}  // namespace

TEST(Codewords, WorkedVector) {
  SymbolCode qr(1, ErrorCorrectLevel::M);
  qr.add_data_alpha("0");
  EXPECT_EQ(qr.prepare_data_and_calc_length(), 128);
  EXPECT_EQ(qr.buff.getLengthInBits(), 19);
  const auto cw = qr.create_data();
  EXPECT_EQ(cw, v({32, 8, 0, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17, 236,
                   25, 31, 190, 26, 49, 74, 42, 201, 215, 41}));
  EXPECT_EQ(qr.buff.getLengthInBits(), 128);
}

TEST(Codewords, TerminatorAndPaddingAtTheCapacity) {
  // Version 1, level L: 152 bits. The payload is 4 mode bits plus `ones`.
  // 148: exactly full; 145..147: 1 to 3 bits left, zeros and no terminator;
  // 141..144: terminator and zeros to the byte; 132: room for one pad codeword.
  for (int ones : {148, 147, 145, 144, 141, 132}) {
    SymbolCode qr(1, ErrorCorrectLevel::L);
    qr.dataList.push_back(std::make_shared<OnesSegment>(ones));
    const auto cw = qr.create_data();
    ASSERT_EQ(qr.buff.getLengthInBits(), 152) << ones;
    ASSERT_EQ(cw.size(), 26u);
    const int payload = 4 + ones;
    for (int i = 4; i < payload; ++i) ASSERT_TRUE(qr.buff.get(i)) << ones;
    const int zeros_end = ones == 132 ? 144 : 152;
    for (int i = payload; i < zeros_end; ++i) EXPECT_FALSE(qr.buff.get(i)) << ones << " bit " << i;
    if (ones == 132) {
      EXPECT_EQ(cw[18], 236);
    }
  }
  SymbolCode over(1, ErrorCorrectLevel::L);
  over.dataList.push_back(std::make_shared<OnesSegment>(149));
  try {
    over.create_data();
    FAIL();
  } catch (const ExceptionCodeLengthOverflow& e) {
    EXPECT_TRUE(e.message().empty());
    EXPECT_TRUE(is_code_error(e));
  }
  EXPECT_EQ(over.buff.getLengthInBits(), 153);  // the unpadded payload stays
}

TEST(Codewords, EmptyAndTerminatedContent) {
  SymbolCode empty(1, ErrorCorrectLevel::M);
  auto cw = empty.create_data();
  EXPECT_EQ(std::vector<uint8_t>(cw.begin(), cw.begin() + 4), v({0, 236, 17, 236}));
  EXPECT_EQ(cw[15], 236);

  SymbolCode t(1, ErrorCorrectLevel::M);
  t.add_data_t("A" + std::string(DataSegment::MARK_DARK));
  EXPECT_EQ(t.prepare_data_and_calc_length(), 128);
  EXPECT_EQ(t.buff.getLengthInBits(), 4 + 16);  // no count field
  cw = t.create_data();
  // 0000 01000001 11111111 then the encoder's own terminator 0000.
  EXPECT_EQ(std::vector<uint8_t>(cw.begin(), cw.begin() + 4), v({0x04, 0x1F, 0xF0, 236}));
}

TEST(Codewords, InterleavingAndBlockNumbers) {
  SymbolCode qr(5, ErrorCorrectLevel::Q);
  qr.add_data_8bit("interleaving test");
  qr.block_index_mode = 1;
  const auto cw = qr.create_data();
  ASSERT_EQ(cw.size(), 134u);
  std::vector<int> want;
  for (int i = 0; i < 15; ++i) want.insert(want.end(), {0, 1, 2, 3});
  want.insert(want.end(), {2, 3});
  for (int i = 0; i < 18; ++i) want.insert(want.end(), {0, 1, 2, 3});
  EXPECT_EQ(qr.codeword_blocks, want);
  // Data codeword i of block r stands at its interleaved place.
  const auto& bytes = qr.buff.buff;
  EXPECT_EQ(cw[0], bytes[0]);
  EXPECT_EQ(cw[1], bytes[15]);
  EXPECT_EQ(cw[2], bytes[30]);
  EXPECT_EQ(cw[3], bytes[46]);
  EXPECT_EQ(cw[60], bytes[30 + 15]);  // block 2's 16th codeword
  EXPECT_EQ(cw[61], bytes[46 + 15]);
  // Each block's correction codewords are the remainder of its own data.
  const QRPolynomial& g = SymbolUtil::get_error_correct_polynomial(qr, 18);
  const QRPolynomial rem(bytes.data() + 15, 15, 18);
  const QRPolynomial r = rem % g;
  for (int i = 0; i < 18; ++i) {
    const int idx = i + static_cast<int>(r.size()) - 18;
    EXPECT_EQ(cw[static_cast<size_t>(62 + 4 * i + 1)], idx >= 0 ? r[static_cast<size_t>(idx)] : 0) << i;
  }
}

TEST(Codewords, ZeroBlocksAndNoCorrection) {
  SymbolCode qr(1, ErrorCorrectLevel::M);
  BitBuffer zeros;
  zeros.put(0, 128);
  auto cw = qr.create_codewords(zeros, RSBlock::get_rs_blocks(1, ErrorCorrectLevel::M));
  EXPECT_EQ(cw, std::vector<uint8_t>(26, 0));

  SymbolCode a(3, ErrorCorrectLevel::H), b(3, ErrorCorrectLevel::H);
  a.add_data_8bit("same data");
  b.add_data_8bit("same data");
  b.generateErrorCorrection = 0;
  const auto with = a.create_data(), without = b.create_data();
  ASSERT_EQ(with.size(), without.size());
  EXPECT_TRUE(std::equal(with.begin(), with.begin() + 26, without.begin()));  // 2 x 13 data codewords
  for (size_t i = 26; i < without.size(); ++i) EXPECT_EQ(without[i], 1) << i;
}
