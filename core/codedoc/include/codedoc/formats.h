// The data-text language of a design: an escape symbol E followed by a format
// letter switches the data format of the characters after it (0 numeric,
// A alphanumeric, b byte, T raw bytes behind the terminator), E E is one
// literal E, and E * / E ? place a multi / single wildcard. SymbolString
// splits a data text into blocks, each opening with its format header E+letter;
// wildcards travel inside blocks as the bytes 0xF5 / 0xF6, which never occur
// in UTF-8 text and so never collide with data.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace codedoc {

struct Format {
  std::vector<std::pair<int, int>> grouping;  // (characters, bits), largest group first
  std::string sym;                             // the format letter
  std::string seq;                             // escape symbol + letter: the block header
  std::string example;
  std::string letters;  // the format's alphabet
  int lenLetters = 0;
};

// The four formats and the escape and wildcard settings they share.
class FormatSet {
 public:
  // The escape symbol must be a single ASCII byte and no format letter
  // (ValueError otherwise).
  explicit FormatSet(const std::string& escapeSymbol);
  FormatSet(const FormatSet&) = delete;
  FormatSet& operator=(const FormatSet&) = delete;

  std::string symEscape;
  const std::string symWildMulti = "*";
  const std::string chrWildMulti = "\xF5";
  const std::string symWildSingle = "?";
  const std::string chrWildSingle = "\xF6";
  // What the code holds in a wildcard's place: make_q encodes these, so a
  // reader decodes them.
  const std::string dummyWildMulti = "3";
  const std::string dummyWildSingle = "1";
  std::string syms;               // "0AbT", in the order the records were made
  std::vector<std::string> seqs;  // their headers, same order

  Format formatNumeric;
  Format formatAlphanumeric;
  Format formatByte;
  Format formatTerminated;

  char esc() const { return symEscape[0]; }

 private:
  Format make(std::vector<std::pair<int, int>> grouping, const std::string& sym, const std::string& example);
};

// The formats of the whole run, made from the project's escapeSymbol at the
// first use; a later change of the setting does not reach them.
const FormatSet& unit_formats();

class SymbolString {
 public:
  explicit SymbolString(const FormatSet& formats, std::string dataSymString = "~AHELLO");

  const FormatSet* formats;
  std::vector<std::string> blocks;  // never empty
  std::string dataSymString;

  static std::vector<std::string> parse_blocks(const FormatSet& formats, const std::string& symString);

  // The text followed by s, parsed anew.
  SymbolString operator+(const std::string& s) const;
  SymbolString copy() const { return *this; }
  // 1 when ch (one byte) occurs in any block, headers included.
  int chr_in(const std::string& ch) const;
  // Every occurrence of old in every block becomes nu (headers included).
  void replace(const std::string& old, const std::string& nu);
  // Multi wildcards become dummyWildMulti ("3"), single ones dummyWildSingle ("1").
  void dummyfy();
};

// The text a reader decodes from a data text: one left-to-right scan that
// follows the block parser exactly. E E gives one literal E; E T ends the
// decoded text (what follows lies behind the terminator); E with a format
// letter or any other character (a whole UTF-8 character) vanishes with it,
// as the parser drops them; E * and E ? read as the dummy characters the code
// holds there ("3", "1"); a trailing E vanishes; every other character is kept.
std::string clean_data_text(const FormatSet& formats, const std::string& text);

}  // namespace codedoc
