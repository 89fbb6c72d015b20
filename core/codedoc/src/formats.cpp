#include "codedoc/formats.h"

#include <memory>

#include "appconf/appconf.h"
#include "tools/errors.h"
#include "tools/text.h"

namespace codedoc {

FormatSet::FormatSet(const std::string& escapeSymbol) : symEscape(escapeSymbol) {
  if (!tools::is_valid_escape_symbol(symEscape))
    throw tools::ValueError("The escape symbol must be a single ASCII character other than the format letters 0, A, b "
                            "and T, not \"" + escapeSymbol + "\".");
  formatNumeric = make({{3, 10}, {2, 7}, {1, 4}}, "0", "123");
  formatNumeric.letters = "0123456789";
  formatAlphanumeric = make({{2, 11}, {1, 6}}, "A", "123ABC");
  formatAlphanumeric.letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ$%*+-./:";
  formatByte = make({{1, 8}}, "b", "123ABCabc");
  for (int c = 0; c < 256; ++c) formatByte.letters += static_cast<char>(c);
  formatTerminated = make({{1, 8}}, "T", "TTT");
  formatTerminated.letters = formatByte.letters;
  for (Format* f : {&formatNumeric, &formatAlphanumeric, &formatByte, &formatTerminated})
    f->lenLetters = static_cast<int>(f->letters.size());
}

Format FormatSet::make(std::vector<std::pair<int, int>> grouping, const std::string& sym,
                       const std::string& example) {
  Format f;
  f.grouping = std::move(grouping);
  f.sym = sym;
  syms += sym;
  f.seq = symEscape + sym;
  seqs.push_back(f.seq);
  f.example = example;
  return f;
}

const FormatSet& unit_formats() {
  static const std::unique_ptr<FormatSet> f =
      std::make_unique<FormatSet>(appconf::prj().attr("escapeSymbol").as_text());
  return *f;
}

SymbolString::SymbolString(const FormatSet& f, std::string text)
    : formats(&f), blocks(parse_blocks(f, text)), dataSymString(std::move(text)) {}

std::vector<std::string> SymbolString::parse_blocks(const FormatSet& f, const std::string& symString) {
  const char E = f.esc();
  std::string text = symString;
  bool headed = false;
  if (text.size() > 1)
    for (const auto& s : f.seqs)
      if (text.compare(0, 2, s) == 0) headed = true;
  if (!headed) text = f.formatByte.seq + text;

  std::vector<std::string> result;
  std::string block;
  bool pending = false;   // the previous character is an unconsumed escape
  int dropping = 0;       // continuation bytes left of a character that vanished with an escape
  std::string last;       // header of the block being built; empty for none
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (dropping > 0) {
      --dropping;
      if ((u & 0xC0) == 0x80) continue;
      dropping = 0;  // not UTF-8 after all: this byte is a character of its own
    }
    if (pending) {
      pending = false;
      if (c == E) {
        block += E;  // an escaped escape: the next character is not escaped
      } else if (f.syms.find(c) != std::string::npos) {
        std::string h{E, c};
        if (h == last) continue;  // a switch to the format already in force
        if (block.size() > 2) result.push_back(block);
        block = h;
        last = h;
      } else if (c == f.symWildMulti[0]) {
        block += f.chrWildMulti;
      } else if (c == f.symWildSingle[0]) {
        block += f.chrWildSingle;
      } else {
        // Any other character vanishes with the escape: the whole character,
        // not only its first byte, or the data would no longer be UTF-8.
        dropping = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : u >= 0xC0 ? 1 : 0;
      }
    } else if (c == E) {
      pending = true;
    } else {
      block += c;
    }
  }
  result.push_back(block);
  return result;
}

SymbolString SymbolString::operator+(const std::string& s) const { return SymbolString(*formats, dataSymString + s); }

int SymbolString::chr_in(const std::string& ch) const {
  for (const auto& b : blocks)
    if (b.find(ch) != std::string::npos) return 1;
  return 0;
}

void SymbolString::replace(const std::string& old, const std::string& nu) {
  if (old.empty()) return;
  for (auto& b : blocks) {
    std::string out;
    size_t i = 0;
    for (size_t p; (p = b.find(old, i)) != std::string::npos; i = p + old.size()) out.append(b, i, p - i) += nu;
    out.append(b, i, std::string::npos);
    b = std::move(out);
  }
}

void SymbolString::dummyfy() {
  replace(formats->chrWildMulti, formats->dummyWildMulti);
  replace(formats->chrWildSingle, formats->dummyWildSingle);
}

// The text a reader sees follows the blocks the code is made of, so both obey
// one rule (an empty block dropped at a format switch is no cut): the
// payloads up to the first "T" block, each wildcard as the code holds it
// (the dummy character make_q encodes in its place).
std::string clean_data_text(const FormatSet& f, const std::string& text) {
  std::string out;
  for (const std::string& b : SymbolString::parse_blocks(f, text)) {
    if (b.compare(0, 2, f.formatTerminated.seq) == 0) break;
    for (size_t i = 2; i < b.size(); ++i) {
      if (b[i] == f.chrWildMulti[0]) out += f.dummyWildMulti;
      else if (b[i] == f.chrWildSingle[0]) out += f.dummyWildSingle;
      else out += b[i];
    }
  }
  return out;
}

}  // namespace codedoc
