// The data text: the bytes up to the first NUL are the escape symbol, the
// rest is the text. The text a reader sees must be what the blocks encode.
#include "codedoc/formats.h"
#include "fuzz.h"
#include "tools/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.find('\0');
  const std::string esc = nul == std::string::npos ? "|" : in.substr(0, nul);
  const std::string text = nul == std::string::npos ? in : in.substr(nul + 1);
  return fuzz::run([&] {
    codedoc::FormatSet f(esc);
    codedoc::SymbolString s(f, text);
    if (s.blocks.empty()) fuzz::broken("no block");
    // A decoder reads the payloads up to the terminator; "T" data lies behind it.
    std::string read;
    for (const std::string& b : s.blocks) {
      bool headed = false;
      for (const std::string& seq : f.seqs) headed = headed || b.compare(0, 2, seq) == 0;
      if (!headed) fuzz::broken("a block without a format header");
      if (b.compare(0, 2, f.formatTerminated.seq) == 0) break;
      for (size_t i = 2; i < b.size(); ++i) {
        if (b[i] == f.chrWildMulti[0]) read += f.dummyWildMulti;  // what make_q encodes there
        else if (b[i] == f.chrWildSingle[0]) read += f.dummyWildSingle;
        else read += b[i];
      }
    }
    if (codedoc::clean_data_text(f, text) != read) fuzz::broken("the checked text differs from the encoded one");
    // UTF-8 data stays UTF-8 in every block: an escape takes a whole character.
    if (tools::is_valid_utf8(text))
      for (const std::string& b : s.blocks) {
        std::string t = b;
        for (char& c : t)
          if (c == f.chrWildMulti[0] || c == f.chrWildSingle[0]) c = '3';
        if (!tools::is_valid_utf8(t)) fuzz::broken("an escape split a character");
      }
  });
}
