#include "codedoc/formats.h"

#include <gtest/gtest.h>

#include "tools/errors.h"
#include "tools/text.h"

namespace {

using codedoc::FormatSet;
using codedoc::SymbolString;
using Blocks = std::vector<std::string>;

// Texts are written with '|' for the escape symbol, '*'/'?' after it for
// wildcards, and 'M'/'S' in expected blocks for the two wildcard bytes; each
// case runs with '|' and again with '#' as the escape symbol.
std::string with(std::string s, char esc) {
  for (auto& c : s)
    if (c == '|') c = esc;
  return s;
}
std::string block(std::string s, char esc) {
  std::string out;
  for (char c : with(std::move(s), esc)) {
    if (c == 'M') out += '\xF5';
    else if (c == 'S') out += '\xF6';
    else out += c;
  }
  return out;
}

struct Case {
  std::string text;
  Blocks blocks;
  std::string cleaned;
};

const Case kCases[] = {
    {"", {"|b"}, ""},
    {"x", {"|bx"}, "x"},
    {"ABC", {"|bABC"}, "ABC"},
    {"Hello|0123", {"|bHello", "|0123"}, "Hello123"},
    {"|A1234|0", {"|A1234", "|0"}, "1234"},
    {"|A|0123", {"|0123"}, "123"},
    {"|b|bxy", {"|bxy"}, "xy"},
    {"a||b", {"|ba|b"}, "a|b"},
    {"|||", {"|b|"}, "|"},
    // A wildcard reads as the dummy character the code holds in its place.
    {"x|*y|?z", {"|bxMySz"}, "x3y1z"},
    {"a|qb", {"|bab"}, "ab"},  // an unknown pair vanishes in the code, so in the text a reader sees
    {"ab|", {"|bab"}, "ab"},
    {"*?", {"|b*?"}, "*?"},
    {"a|Bb", {"|bab"}, "ab"},  // capital B is no format letter
    {"~AHELLO", {"|b~AHELLO"}, "~AHELLO"},
    {"|Ahello||world", {"|Ahello|world"}, "hello|world"},
    {"abc|Tdef", {"|babc", "|Tdef"}, "abc"},
    {"|Tabc", {"|Tabc"}, ""},
    // A literal escape before T (common in vCard series) is data, not a cut.
    {"N:Doe||T;X", {"|bN:Doe|T;X"}, "N:Doe|T;X"},
    {"a|||Tb", {"|ba|", "|Tb"}, "a|"},
    {"x|*|T123", {"|bxM", "|T123"}, "x3"},
    // An empty "T" block is dropped at the next switch, so it cuts nothing.
    {"a|T|bc", {"|ba", "|bc"}, "ac"},
    {"a|T", {"|ba", "|T"}, "a"},
    {"a|T|T|0123", {"|ba", "|0123"}, "a123"},
    // An escape before a non-ASCII character: the whole character vanishes
    // with it (2, 3 and 4 bytes), and the text stays UTF-8.
    {"price|\u20AC5", {"|bprice5"}, "price5"},
    {"|\u00FC", {"|b"}, ""},
    {"a|\u65E5b", {"|bab"}, "ab"},
    {"x|\U0001F600y", {"|bxy"}, "xy"},
    {"\u00FC|\u00FC\u00FC", {"|b\u00FC\u00FC"}, "\u00FC\u00FC"},
    // Wildcards among such escapes and among non-ASCII data.
    {"|\u00FC|*x|?", {"|bMxS"}, "3x1"},
    {"\u20AC|*\u20AC|?|\u65E5", {"|b\u20ACM\u20ACS"}, "\u20AC3\u20AC1"},
    {"|0|*12|\u00FC3", {"|0M123"}, "3123"},
};

class DataTextLanguage : public ::testing::TestWithParam<char> {};

TEST_P(DataTextLanguage, BlocksAndCleanedTextOfEveryCase) {
  const char esc = GetParam();
  FormatSet f(std::string(1, esc));
  for (const auto& c : kCases) {
    SCOPED_TRACE("text: " + c.text);
    Blocks want;
    for (const auto& b : c.blocks) want.push_back(block(b, esc));
    SymbolString s(f, with(c.text, esc));
    EXPECT_EQ(s.blocks, want);
    EXPECT_EQ(s.dataSymString, with(c.text, esc));
    EXPECT_EQ(codedoc::clean_data_text(f, with(c.text, esc)), with(c.cleaned, esc));
    EXPECT_TRUE(tools::is_valid_utf8(codedoc::clean_data_text(f, with(c.text, esc))));
  }
}

INSTANTIATE_TEST_SUITE_P(Escapes, DataTextLanguage, ::testing::Values('|', '#'));

TEST(Formats, RecordsAndClassFields) {
  FormatSet f("|");
  EXPECT_EQ(f.syms, "0AbT");
  EXPECT_EQ(f.seqs, (std::vector<std::string>{"|0", "|A", "|b", "|T"}));
  EXPECT_EQ(f.formatNumeric.grouping, (std::vector<std::pair<int, int>>{{3, 10}, {2, 7}, {1, 4}}));
  EXPECT_EQ(f.formatAlphanumeric.lenLetters, 44);
  EXPECT_EQ(f.formatAlphanumeric.letters.find(' '), std::string::npos);
  EXPECT_EQ(f.formatByte.lenLetters, 256);
  EXPECT_EQ(f.formatTerminated.letters, f.formatByte.letters);
  EXPECT_EQ(f.formatTerminated.example, "TTT");
  EXPECT_EQ(f.chrWildMulti, "\xF5");
  EXPECT_EQ(f.chrWildSingle, "\xF6");
}

TEST(Formats, EscapeSymbolMustBeOneAsciiCharacter) {
  EXPECT_THROW(FormatSet(""), tools::ValueError);
  EXPECT_THROW(FormatSet("||"), tools::ValueError);
  EXPECT_THROW(FormatSet("\xC2\xA7"), tools::ValueError);  // "§"
  EXPECT_NO_THROW(FormatSet("~"));
  // A format letter would make the language ambiguous: "A" + "AAx" could be an
  // escaped escape or a switch to the alphanumeric format.
  for (const char* letter : {"0", "A", "b", "T"}) EXPECT_THROW(FormatSet{letter}, tools::ValueError) << letter;
  EXPECT_NO_THROW(FormatSet("a"));
  EXPECT_NO_THROW(FormatSet("B"));
}

TEST(SymbolStrings, CopyDummyfyReplaceChrInAndJoin) {
  FormatSet f("|");
  SymbolString src(f, "x|*y|?z");
  SymbolString d = src.copy();
  d.dummyfy();
  EXPECT_EQ(d.blocks, Blocks{"|bx3y1z"});
  EXPECT_EQ(src.blocks, Blocks{"|bx\xF5y\xF6z"});
  EXPECT_EQ(src.chr_in(f.chrWildMulti), 1);
  EXPECT_EQ(d.chr_in(f.chrWildMulti), 0);
  EXPECT_EQ(SymbolString(f, "abc").chr_in("b"), 1);
  EXPECT_EQ(SymbolString(f, "|0123").chr_in("b"), 0);
  d.replace("|b", "|A");  // headers too
  EXPECT_EQ(d.blocks, Blocks{"|Ax3y1z"});
  EXPECT_EQ(d.dataSymString, "x|*y|?z");
  // The joined text is parsed anew: the byte header only at its start.
  SymbolString j = SymbolString(f, "ab") + "|0123";
  EXPECT_EQ(j.blocks, (Blocks{"|bab", "|0123"}));
  EXPECT_EQ((SymbolString(f, "ab") + "cd").blocks, Blocks{"|babcd"});
}

}  // namespace
