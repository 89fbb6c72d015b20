// Independent checks: zbar decodes our symbols, libqrencode builds the same
// module matrices for the same 8-bit data, version, level and mask.
#include <gtest/gtest.h>

#include <random>

#include "helpers.h"
#include "peers.h"
#include "symbolcode/symbolcode.h"

using namespace symbolcode;
using E = ErrorCorrectLevel;

namespace {
// The order matters: ZbarReadsEveryForcedMask casts mask % 3 to this type, so there must be three
// enumerators numbered from 0.
enum class Mode { Numeric, Alpha, Byte };

// Content that fills the symbol in one mode.
std::string full_content(std::mt19937& rng, Mode mode, int version, int level) {
  // The sizes come from the helpers' own capacity sums, not from the encoder under test. With 152
  // data bits at version 1, level L, byte mode leaves 152 - 4 - 8 = 140 bits, so 17 characters.
  // Each alphabet holds only characters its mode can encode.
  switch (mode) {
    case Mode::Numeric: return helpers::random_text(rng, static_cast<size_t>(helpers::max_numeric(version, level)), helpers::DIGITS);
    case Mode::Alpha:
      return helpers::random_text(rng, static_cast<size_t>(helpers::max_alpha(version, level)), AlphaNumSegment::ALPHABET);
    case Mode::Byte: return helpers::random_text(rng, static_cast<size_t>(helpers::max_bytes(version, level)), helpers::PRINTABLE);
  }
  // Reached only for a value outside the enumerators; without it such a call would run off the end
  // of a non-void function.
  return {};
}

// Appends a segment and keeps what is there, so callers that reuse a symbol clear it first.
void add(SymbolCode& qr, Mode mode, const std::string& s) {
  switch (mode) {
    case Mode::Numeric: qr.add_data_numeric(s); break;
    case Mode::Alpha: qr.add_data_alpha(s); break;
    case Mode::Byte: qr.add_data_8bit(s); break;
  }
}

const char* name(Mode m) { return m == Mode::Numeric ? "numeric" : m == Mode::Alpha ? "alpha" : "byte"; }
}  // namespace

TEST(Conformance, ZbarReadsFullSymbolsOfManyVersions) {
  std::mt19937 rng(2024);
  // Versions 10 and 27 are the first with wider count fields, 7 is the first with version
  // information, and 1 has no alignment pattern.
  for (int version : {1, 2, 6, 7, 10, 14, 21, 27, 35, 40}) {
    for (int level : helpers::LEVELS) {
      SymbolCode qr(version, level);  // one instance per version and level, as the callers keep it
      for (Mode mode : {Mode::Numeric, Mode::Alpha, Mode::Byte}) {
        const std::string content = full_content(rng, mode, version, level);
        qr.clear_data();
        add(qr, mode, content);
        // Exactly full: one character more does not fit.
        ASSERT_LE(qr.prepare_data_and_calc_length() - qr.buff.getLengthInBits(), mode == Mode::Byte ? 7 : 10);
        // No mask is forced here, so the encoder's own choice is tested too; the failure message
        // reads it from optPattern.
        const ModuleMatrixPtr q = qr.make();
        const auto decoded = peers::zbar_decode(*q);
        ASSERT_EQ(decoded.size(), 1u) << version << "-" << ErrorCorrectLevel::LETTER_BY_LEVEL[static_cast<size_t>(level)]
                                      << " " << name(mode) << " mask " << *qr.optPattern;
        EXPECT_EQ(decoded[0], content) << version << " " << level << " " << name(mode);
      }
    }
  }
}

TEST(Conformance, ZbarReadsEveryForcedMask) {
  std::mt19937 rng(77);
  for (int version : {3, 12}) {
    SymbolCode qr(version, E::M);
    for (int mask = 0; mask < 8; ++mask) {
      // Cycles the content kinds along with the masks: mask 5 gives 5 % 3 = 2, byte mode. Each
      // mask is thus tried with one kind per version, not with all three.
      const Mode mode = static_cast<Mode>(mask % 3);
      const std::string content = full_content(rng, mode, version, E::M);
      qr.clear_data();
      add(qr, mode, content);
      const auto decoded = peers::zbar_decode(*qr.make({.forcePattern = mask}));
      ASSERT_EQ(decoded.size(), 1u) << version << " mask " << mask;
      EXPECT_EQ(decoded[0], content) << version << " mask " << mask;
    }
  }
}

TEST(Conformance, ZbarReadsMixedSegmentsAndStopsAtTheTerminatedSegment) {
  SymbolCode qr(4, E::L);
  // Each segment brings its own mode and count field, and the reader must join the three texts in
  // the order they were added.
  qr.add_data_alpha("HTTP://EXAMPLE.COM/");
  qr.add_data_numeric("0123456789");
  qr.add_data_8bit("?q=mixed");
  auto decoded = peers::zbar_decode(*qr.make());
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0], "HTTP://EXAMPLE.COM/0123456789?q=mixed");

  // Bytes behind the terminator change the modules but not the text read.
  SymbolCode t(4, E::L);
  t.add_data_8bit("visible");
  // The terminated segment's mode bits are the 0000 that ends a QR bit stream, so a reader stops
  // there and ignores the characters that follow.
  t.add_data_t(std::string(30, 'Z') + std::string(DataSegment::MARK_LIGHT) + std::string(DataSegment::MARK_DARK));
  const ModuleMatrixPtr q = t.make();
  SymbolCode plain(4, E::L);
  plain.add_data_8bit("visible");
  // Forcing the mask that t chose leaves the content as the only difference; with free choices,
  // two different masks alone could make the matrices unequal.
  EXPECT_NE(*plain.make({.forcePattern = *t.optPattern}), *q);
  decoded = peers::zbar_decode(*q);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0], "visible");
}

TEST(Conformance, SameMatricesAsLibqrencode) {
  std::mt19937 rng(31337);
  int compared = 0;
  for (int version = 1; version <= 40; ++version) {
    for (int li = 0; li < 4; ++li) {
      const int level = helpers::LEVELS[li];
      SymbolCode qr(version, level);
      const int full = helpers::max_bytes(version, level);
      // A full symbol, a short one with padding, and arbitrary bytes.
      const int lengths[] = {full, 1 + static_cast<int>(rng() % static_cast<unsigned>(full)), full / 3};
      for (int t = 0; t < 3; ++t) {
        // Both encoders get the same mask, since their own choices might differ. Version 1 at the
        // first level uses masks 1, 2 and 3, and the start shifts with version and level.
        const int mask = static_cast<int>((version + li + t) % 8);
        const std::string data = t == 2 ? helpers::random_bytes(rng, static_cast<size_t>(lengths[t]))
                                        : helpers::random_text(rng, static_cast<size_t>(lengths[t]), helpers::PRINTABLE);
        qr.clear_data();
        qr.add_data_8bit(data);
        const ModuleMatrixPtr ours = qr.make({.forcePattern = mask});
        const ModuleMatrix theirs = peers::qrencode_8bit(data, version, level, mask);
        // The peer returns an empty matrix when libqrencode fails or picks another version, so
        // this tells such a failure apart from a real mismatch.
        ASSERT_FALSE(theirs.empty()) << version;
        ASSERT_EQ(*ours, theirs) << "version " << version << " level " << level << " mask " << mask
                                 << " length " << data.size();
        ++compared;
      }
    }
  }
  // All eight masks at two versions.
  for (int version : {5, 33}) {
    SymbolCode qr(version, E::Q);
    // 60 bytes fill version 5 at level Q exactly: 62 data codewords are 496 bits, less 12 header
    // bits leaves 484, or 60 whole bytes. At version 33 the same data is followed by padding.
    const std::string data = helpers::random_bytes(rng, 60);
    qr.add_data_8bit(data);
    for (int mask = 0; mask < 8; ++mask) {
      ASSERT_EQ(*qr.make({.forcePattern = mask}), peers::qrencode_8bit(data, version, E::Q, mask)) << version << " " << mask;
      ++compared;
    }
  }
  // 480 from the main loop and 16 from the mask loop; a loop that silently skips cases fails here.
  EXPECT_EQ(compared, 40 * 4 * 3 + 16);
}

TEST(MarkerData, FixesTheBitsOfItsGroup) {
  // Without a mask every data module shows its bit: bit k of the stream stands
  // at the k-th data position.
  const std::string light(DataSegment::MARK_LIGHT), dark(DataSegment::MARK_DARK), fill(DataSegment::MARK_FILL);
  // In each data string the middle group is the one under test, and value is what its group_bits
  // must read. A light mark beats a dark one in the same group, and fill before 7 leaves 0 * 45 +
  // 7 = 7.
  struct Case { const char* what; bool numeric; std::string data; int group_bits; int value; };
  const Case cases[] = {
      {"numeric dark", true, "123" + dark + "45" + "678", 10, 1023},
      {"numeric light", true, "123" + dark + light + "5" + "678", 10, 0},
      {"numeric fill", true, "123" + fill + fill + fill + "678", 10, 1023},
      {"alpha dark", false, "AB" + dark + "C" + "DE", 11, 2047},
      {"alpha light", false, "AB" + light + light + "DE", 11, 0},
      {"alpha fill", false, "AB" + fill + "7" + "DE", 11, 7},
  };
  for (const auto& c : cases) {
    SymbolCode qr(2, E::M);
    if (c.numeric) qr.add_data_numeric(c.data);
    else qr.add_data_alpha(c.data);
    const ModuleMatrixPtr q = qr.make({.forcePattern = MASK_NONE});
    const int count_bits = c.numeric ? 10 : 9;
    // Skips the mode bits, the count field and the first group. Both kinds start at 24: 4 + 10 +
    // 10 for numeric and 4 + 9 + 11 for alpha.
    const int start = 4 + count_bits + c.group_bits;  // the second group
    int value = 0;
    for (int k = start; k < start + c.group_bits; ++k)
      value = value * 2 + (*q)(qr.data_positions.rows[static_cast<size_t>(k)], qr.data_positions.cols[static_cast<size_t>(k)]);
    EXPECT_EQ(value, c.value) << c.what;
  }
  // A MASK_NONE symbol carries the format bits of pattern 7 over its unmasked data.
  SymbolCode qr(2, E::M);
  qr.add_data_8bit("x");
  const ModuleMatrixPtr q = qr.make({.forcePattern = MASK_NONE});
  for (int i = 0; i < 15; ++i) {
    // Walks the copy of the format bits in column 8: bits 0 to 5 in rows 0 to 5, bits 6 and 7 in
    // rows 7 and 8 to step over the timing row 6, and bits 8 to 14 in rows 18 to 24 of the 25.
    const int row = i <= 5 ? i : i <= 7 ? i + 1 : 25 - 15 + i;
    EXPECT_EQ((*q)(row, 8), (0x4AA0 >> i) & 1) << i;
  }
}
