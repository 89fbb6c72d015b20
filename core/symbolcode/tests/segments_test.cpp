// Bit buffer and data segments: the bits each segment writes, marker groups,
// validity tests.
#include <gtest/gtest.h>

#include "symbolcode/symbolcode.h"

using namespace symbolcode;

namespace {
// Held as std::string so that a case can build its input with +, as in "1" + D1 + "3". Each is one
// byte: 253, 254 and 255.
const std::string L1(DataSegment::MARK_LIGHT), D1(DataSegment::MARK_DARK), F1(DataSegment::MARK_FILL);

// The bits a segment writes, as a string of 0 and 1.
std::string bits_of(const DataSegment& s) {
  // The buffer starts empty and only write() fills it, so a case sees the payload alone, without
  // mode indicator or count field: numeric "1" gives just 4 bits.
  BitBuffer b;
  s.write(b);
  std::string out;
  // The limit is the bit length, not the buffer size, because get() also answers for allocated
  // bits that were not written.
  for (int i = 0; i < b.getLengthInBits(); ++i) out += b.get(i) ? '1' : '0';
  return out;
}

// Highest bit first, the order in which put() appends: bin(5, 7) is "0000101". Bits of v above the
// width are dropped.
std::string bin(long long v, int width) {
  std::string out;
  for (int i = width - 1; i >= 0; --i) out += ((v >> i) & 1) ? '1' : '0';
  return out;
}
}  // namespace

TEST(BitBuffer, Basics) {
  BitBuffer b;
  EXPECT_EQ(b.getLengthInBits(), 0);
  EXPECT_TRUE(b.buff.empty());
  EXPECT_EQ(b.str(), "");
  // 5 is 101 and lands at the top of the first byte: 10100000 is 160. length counts bits written,
  // while len counts bytes allocated.
  b.put(5, 3);
  EXPECT_EQ(b.length, 3);
  EXPECT_EQ(b.len, 10);
  EXPECT_EQ(b.buff, (std::vector<uint8_t>{160, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b.str(), "160");
  EXPECT_TRUE(b.get(0));
  EXPECT_FALSE(b.get(1));
  EXPECT_TRUE(b.get(2));
  EXPECT_FALSE(b.get(3));   // past length, inside the allocation
  EXPECT_FALSE(b.get(79));
  // Ten allocated bytes hold bits 0 to 79, so 80 is the first index that throws. The limit is the
  // allocation, not the length.
  EXPECT_THROW(b.get(80), tools::IndexError);

  BitBuffer c;
  c.put(65, 8);
  EXPECT_EQ(c.str(), "65");
  // The ninth bit opens the second byte at its top bit, hence 128. str() joins only the bytes in
  // use, not the spare ones.
  c.putBit(true);
  EXPECT_EQ(c.length, 9);
  EXPECT_EQ(c.str(), "65.128");

  BitBuffer d;
  d.put(511, 8);  // only the low 8 bits
  EXPECT_EQ(d.str(), "255");
  EXPECT_EQ(d.length, 8);
  // A width of zero or below appends nothing.
  d.put(7, 0);
  d.put(7, -3);
  EXPECT_EQ(d.length, 8);
}

TEST(BitBuffer, GrowsTenBytesAtATime) {
  BitBuffer b;
  b.put(0, 0);
  EXPECT_EQ(b.len, 0);  // nothing appended, nothing allocated
  // 80 bits fill the ten bytes exactly. Growth waits for the bit that no longer fits.
  for (int i = 0; i < 80; ++i) b.putBit(i % 3 == 0);
  EXPECT_EQ(b.len, 10);
  EXPECT_EQ(b.buff.size(), 10u);
  b.putBit(true);  // the 81st bit
  EXPECT_EQ(b.len, 20);
  EXPECT_EQ(b.buff.size(), 20u);
  // put() of many bits at once grows the same way.
  BitBuffer c;
  // 42 one bits, more than a 32-bit int can carry, so the value has to pass through put() as a
  // wide type.
  c.put(0x3FFFFFFFFFFLL, 42);
  for (int i = 0; i < 120; ++i) c.put(1, 1);
  EXPECT_EQ(c.len % 10, 0);
  EXPECT_EQ(c.len, 30);  // 162 bits in 21 bytes
  EXPECT_EQ(c.getLengthInBits(), 162);
}

// Digits go in groups of three, two or one, taking 10, 7 or 4 bits; alphanumeric characters in
// pairs of 11 bits with a single one in 6. "AC-42" gives 10*45+12 = 462, 41*45+4 = 1849, then 2.
TEST(Segments, DataBits) {
  struct Case { const char* what; std::shared_ptr<DataSegment> seg; std::string bits; };
  // A marker acts on its whole group. Light makes the group all zeros, even next to dark; dark
  // without light makes it all ones. Fill counts as 0 beside a real character ("1", fill, "3" is
  // 103; "B", fill is 11*45 = 495), but a group of nothing but fill is all ones.
  const Case cases[] = {
      {"numeric 12345", std::make_shared<NumericSegment>("12345"), bin(123, 10) + bin(45, 7)},
      {"numeric 1", std::make_shared<NumericSegment>("1"), bin(1, 4)},
      {"numeric 007", std::make_shared<NumericSegment>("007"), bin(7, 10)},
      {"numeric 1 dark 3", std::make_shared<NumericSegment>("1" + D1 + "3"), bin(1023, 10)},
      {"numeric light dark 5", std::make_shared<NumericSegment>(L1 + D1 + "5"), bin(0, 10)},
      {"numeric fill fill", std::make_shared<NumericSegment>(F1 + F1), bin(127, 7)},
      {"numeric fill 5", std::make_shared<NumericSegment>(F1 + "5"), bin(5, 7)},
      {"numeric 1 fill 3", std::make_shared<NumericSegment>("1" + F1 + "3"), bin(103, 10)},
      {"numeric dark", std::make_shared<NumericSegment>(D1), bin(15, 4)},
      {"numeric markers", std::make_shared<NumericSegment>(std::string(DataSegment::MARK_CHARS)), bin(0, 10)},
      {"alpha AC-42", std::make_shared<AlphaNumSegment>("AC-42"), bin(462, 11) + bin(1849, 11) + bin(2, 6)},
      {"alpha dark", std::make_shared<AlphaNumSegment>(D1), bin(63, 6)},
      {"alpha fill", std::make_shared<AlphaNumSegment>(F1), bin(63, 6)},
      {"alpha B fill", std::make_shared<AlphaNumSegment>("B" + F1), bin(495, 11)},
      {"alpha A fill", std::make_shared<AlphaNumSegment>("A" + F1), bin(450, 11)},
      {"alpha fill A", std::make_shared<AlphaNumSegment>(F1 + "A"), bin(10, 11)},
      {"alpha dark light", std::make_shared<AlphaNumSegment>(D1 + L1), bin(0, 11)},
      {"alpha fill fill", std::make_shared<AlphaNumSegment>(F1 + F1), bin(2047, 11)},
      {"byte light", std::make_shared<ByteSegment>(L1), bin(253, 8)},
      {"byte aZ", std::make_shared<ByteSegment>("aZ"), bin('a', 8) + bin('Z', 8)},
      {"terminated", std::make_shared<TerminatedSegment>("A" + L1 + D1 + F1),
       bin(65, 8) + bin(0, 8) + bin(255, 8) + bin(255, 8)},
      {"empty numeric", std::make_shared<NumericSegment>(""), ""},
      {"empty alpha", std::make_shared<AlphaNumSegment>(""), ""},
      {"bare segment", std::make_shared<DataSegment>("abc"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(bits_of(*c.seg), c.bits) << c.what;
}

TEST(Segments, ValidityAndLength) {
  EXPECT_THROW(NumericSegment("12a"), ExceptionWrongDataType);
  EXPECT_THROW(NumericSegment("1 2"), ExceptionWrongDataType);
  EXPECT_THROW(AlphaNumSegment("ab"), ExceptionWrongDataType);
  EXPECT_THROW(AlphaNumSegment("A#"), ExceptionWrongDataType);
  EXPECT_THROW(AlphaNumSegment("["), ExceptionWrongDataType);   // above "Z"
  EXPECT_THROW(AlphaNumSegment("\xFC"), ExceptionWrongDataType);  // 252 is no marker
  try {
    NumericSegment("x");
    FAIL();
  } catch (const ExceptionWrongDataType& e) {
    EXPECT_FALSE(e.has_message() && !e.message().empty());
    EXPECT_TRUE(is_code_error(e));
  }
  EXPECT_NO_THROW(NumericSegment(std::string(DataSegment::MARK_CHARS)));
  EXPECT_NO_THROW(AlphaNumSegment("HELLO WORLD $%*+-./:" + L1 + D1 + F1));
  // The explicit length is needed: a plain C string would end at the zero byte.
  EXPECT_NO_THROW(ByteSegment(std::string("\0\xFF", 2)));
  EXPECT_EQ(NumericSegment(std::string(DataSegment::MARK_CHARS)).getLength(), 3);
  EXPECT_EQ(ByteSegment(std::string("a\0b", 3)).getLength(), 3);
  EXPECT_EQ(ByteSegment("text").str(), "text");
}

TEST(Segments, MarkRefusesAnythingButOneCharacter) {
  TerminatedSegment t("x");
  // Light maps to 0, dark and fill both to 255, and any other single character to its own code.
  EXPECT_EQ(t.mark(L1), 0);
  EXPECT_EQ(t.mark(D1), 255);
  EXPECT_EQ(t.mark(F1), 255);
  EXPECT_EQ(t.mark("A"), 65);
  try {
    t.mark("ab");
    FAIL();
  } catch (const tools::MyException& e) {
    // The template's own quotes stand around the quoted form.
    EXPECT_EQ(e.message(), "QRT mark: string length wrong: ''ab''");
  }
  EXPECT_THROW(t.mark(""), tools::MyException);
}
