// The template writer: one sheet of text cells (and simple formulas with their
// computed results) as a BIFF8 workbook stream in a compound file.
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <cstring>
#include <optional>
#include <set>

#include "gsf_util.h"
#include "internal.h"
#include "tools/files.h"
#include "tools/text.h"

namespace sheetio {

namespace {

void put16(std::string& o, uint32_t v) {
  o.push_back(static_cast<char>(v & 0xFF));
  o.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& o, uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}
void put_double(std::string& o, double v) {
  char b[8];
  std::memcpy(b, &v, 8);
  o.append(b, 8);
}

void record(std::string& out, uint16_t type, const std::string& data) {
  put16(out, type);
  put16(out, static_cast<uint32_t>(data.size()));
  out += data;
}

std::u16string to_utf16(const std::string& utf8) {
  std::u16string r;
  for (char32_t c : tools::utf8_to_u32(utf8)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(c));
    }
  }
  return r;
}

bool needs_wide(const std::u16string& s) {
  for (char16_t c : s)
    if (c > 0xFF) return true;
  return false;
}

void put_chars(std::string& o, const std::u16string& s, bool wide) {
  for (char16_t c : s) {
    if (wide) put16(o, c);
    else o.push_back(static_cast<char>(c));
  }
}

// Writes a record whose body may exceed one record: the rest goes into
// CONTINUE records, a text's characters split at a character with a new
// option byte, other items never split.
class ContinuedWriter {
 public:
  static constexpr size_t kMax = 8224;
  ContinuedWriter(std::string& out, uint16_t type) : out_(out), type_(type) {}
  void item(const std::string& bytes) {
    if (cur_.size() + bytes.size() > kMax) flush();
    cur_ += bytes;
  }
  // Where the next item will start: stream position and offset in its record.
  std::pair<uint32_t, uint16_t> position_of_next(size_t headerBytes) {
    if (cur_.size() + headerBytes > kMax) flush();
    return {static_cast<uint32_t>(out_.size() + 4 + cur_.size()), static_cast<uint16_t>(4 + cur_.size())};
  }
  void text(const std::u16string& s) {
    bool wide = needs_wide(s);
    const size_t w = wide ? 2 : 1;
    std::string head;
    put16(head, static_cast<uint32_t>(s.size()));
    head.push_back(wide ? 1 : 0);
    if (cur_.size() + head.size() + (s.empty() ? 0 : w) > kMax) flush();
    cur_ += head;
    for (char16_t c : s) {
      if (cur_.size() + w > kMax) {
        flush();
        cur_.push_back(wide ? 1 : 0);
      }
      if (wide) put16(cur_, c);
      else cur_.push_back(static_cast<char>(c));
    }
  }
  void finish() { flush(); }

 private:
  void flush() {
    record(out_, first_ ? type_ : 0x003C, cur_);
    first_ = false;
    cur_.clear();
  }
  std::string& out_;
  uint16_t type_;
  bool first_ = true;
  std::string cur_;
};

std::string bof(uint16_t kind) {
  std::string d;
  put16(d, 0x0600);
  put16(d, kind);
  put16(d, 0x0DBB);
  put16(d, 0x07CC);
  put32(d, 0);
  put32(d, 0x06);
  return d;
}

std::string xf(bool style, uint8_t used) {
  std::string d;
  put16(d, 0);                        // font
  put16(d, 0);                        // number format: General
  put16(d, style ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent
  d.push_back(0x20);                  // aligned at the bottom
  d.push_back(0);
  d.push_back(0);
  d.push_back(static_cast<char>(used));
  put32(d, 0);
  put32(d, 0);
  put16(d, 0x20C0);  // pattern colours: automatic
  return d;
}

// ---- Formulas: parsing into tokens and computing the result.

struct Ref {
  int row, col;
  bool rowAbs, colAbs;
};

struct Node {
  enum Kind { Str, Num, CellRef, Concat, Substitute } kind;
  std::string text;
  double num = 0;
  Ref ref{};
  std::vector<Node> args;
};

class FormulaParser {
 public:
  explicit FormulaParser(std::string_view s) : s_(s) {}
  std::optional<Node> parse() {
    try {
      Node n = concat();
      skip_ws();
      if (i_ != s_.size()) return std::nullopt;
      return n;
    } catch (const Fail&) {
      return std::nullopt;
    }
  }

 private:
  struct Fail {};
  void skip_ws() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  bool eat(char c) {
    skip_ws();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  Node concat() {
    Node left = primary();
    while (eat('&')) {
      Node n{Node::Concat, {}, 0, {}, {}};
      n.args.push_back(std::move(left));
      n.args.push_back(primary());
      left = std::move(n);
    }
    return left;
  }
  Node primary() {
    skip_ws();
    if (i_ >= s_.size()) throw Fail{};
    char c = s_[i_];
    if (c == '"') {
      ++i_;
      std::string t;
      for (;;) {
        if (i_ >= s_.size()) throw Fail{};
        if (s_[i_] == '"') {
          if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
            t.push_back('"');
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        t.push_back(s_[i_++]);
      }
      if (tools::utf8_length(t) > 255) throw Fail{};
      return Node{Node::Str, t, 0, {}, {}};
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      size_t start = i_;
      while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.')) ++i_;
      char* end = nullptr;
      std::string num(s_.substr(start, i_ - start));
      double v = std::strtod(num.c_str(), &end);
      if (*end) throw Fail{};
      return Node{Node::Num, {}, v, {}, {}};
    }
    if (c == '(') {
      ++i_;
      Node n = concat();
      if (!eat(')')) throw Fail{};
      return n;
    }
    // A name: a function call or a cell reference.
    size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '$')) ++i_;
    std::string word(s_.substr(start, i_ - start));
    if (word.empty()) throw Fail{};
    if (eat('(')) {
      std::string up = word;
      for (char& x : up) x = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
      if (up != "SUBSTITUTE") throw Fail{};
      Node n{Node::Substitute, {}, 0, {}, {}};
      n.args.push_back(concat());
      while (eat(';') || eat(',')) n.args.push_back(concat());
      if (!eat(')') || n.args.size() < 3 || n.args.size() > 4) throw Fail{};
      return n;
    }
    return Node{Node::CellRef, {}, 0, parse_ref(word), {}};
  }
  static Ref parse_ref(const std::string& w) {
    Ref r{};
    size_t i = 0;
    if (i < w.size() && w[i] == '$') r.colAbs = true, ++i;
    int col = 0, n = 0;
    while (i < w.size() && std::isalpha(static_cast<unsigned char>(w[i]))) {
      col = col * 26 + (std::toupper(static_cast<unsigned char>(w[i])) - 'A' + 1);
      ++i;
      if (++n > 2) throw Fail{};
    }
    if (n == 0) throw Fail{};
    if (i < w.size() && w[i] == '$') r.rowAbs = true, ++i;
    int row = 0, digits = 0;
    while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) {
      row = row * 10 + (w[i] - '0');
      ++i;
      if (++digits > 5) throw Fail{};
    }
    if (digits == 0 || i != w.size() || row < 1 || row > 65536 || col > 256) throw Fail{};
    r.row = row - 1;
    r.col = col - 1;
    return r;
  }
  std::string_view s_;
  size_t i_ = 0;
};

std::string number_text(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return tools::format_real(v);
}

void tokens(const Node& n, std::string& out) {
  switch (n.kind) {
    case Node::Str: {
      std::u16string s = to_utf16(n.text);
      bool wide = needs_wide(s);
      out.push_back(0x17);
      out.push_back(static_cast<char>(s.size()));
      out.push_back(wide ? 1 : 0);
      put_chars(out, s, wide);
      break;
    }
    case Node::Num:
      if (n.num == std::floor(n.num) && n.num >= 0 && n.num <= 65535) {
        out.push_back(0x1E);
        put16(out, static_cast<uint32_t>(n.num));
      } else {
        out.push_back(0x1F);
        put_double(out, n.num);
      }
      break;
    case Node::CellRef:
      out.push_back(0x44);  // a reference used as a value
      put16(out, static_cast<uint32_t>(n.ref.row));
      put16(out, static_cast<uint32_t>(n.ref.col) | (n.ref.colAbs ? 0 : 0x4000) | (n.ref.rowAbs ? 0 : 0x8000));
      break;
    case Node::Concat:
      tokens(n.args[0], out);
      tokens(n.args[1], out);
      out.push_back(0x08);
      break;
    case Node::Substitute:
      for (const auto& a : n.args) tokens(a, out);
      out.push_back(0x42);
      out.push_back(static_cast<char>(n.args.size()));
      put16(out, 120);  // SUBSTITUTE
      break;
  }
}

}  // namespace

// ---- TemplateBook

TemplateBook new_book() { return TemplateBook(); }

void TemplateBook::write_header(const std::vector<std::string>& names) {
  if (rows_.empty()) rows_.emplace_back();
  rows_[0] = names;
}

void TemplateBook::write_rows(const std::vector<std::vector<std::string>>& rows) {
  if (rows_.empty()) rows_.emplace_back();
  if (rows_.size() + rows.size() > 65536) throw WorkbookError("Too many rows for an .xls sheet.");
  for (const auto& r : rows) {
    if (r.size() > 256) throw WorkbookError("Too many columns for an .xls sheet.");
    rows_.push_back(r);
  }
}

std::string TemplateBook::workbook_stream() const {
  if (!rows_.empty() && rows_[0].size() > 256) throw WorkbookError("Too many columns for an .xls sheet.");
  for (const auto& r : rows_)
    for (const auto& t : r)
      if (!tools::is_valid_utf8(t)) throw tools::UnicodeDecodeError("A cell text is not valid UTF-8.");

  // Formula cells and their results, computed from the cells they name.
  std::map<std::pair<int, int>, Node> formulas;
  for (size_t r = 0; r < rows_.size(); ++r)
    for (size_t c = 0; c < rows_[r].size(); ++c)
      if (rows_[r][c].rfind("=", 0) == 0)
        if (auto n = FormulaParser(std::string_view(rows_[r][c]).substr(1)).parse())
          formulas.emplace(std::make_pair(static_cast<int>(r), static_cast<int>(c)), std::move(*n));
  std::function<std::string(const Node&, int)> eval;
  std::function<std::string(int, int, int)> value_at = [&](int r, int c, int depth) -> std::string {
    if (depth > 64) return "";  // a cycle of formulas computes to nothing
    auto f = formulas.find({r, c});
    if (f != formulas.end()) return eval(f->second, depth + 1);
    if (r < 0 || static_cast<size_t>(r) >= rows_.size() || c < 0 || static_cast<size_t>(c) >= rows_[r].size())
      return "";
    return rows_[r][c];
  };
  eval = [&](const Node& n, int depth) -> std::string {
    switch (n.kind) {
      case Node::Str: return n.text;
      case Node::Num: return number_text(n.num);
      case Node::CellRef: return value_at(n.ref.row, n.ref.col, depth);
      case Node::Concat: return eval(n.args[0], depth) + eval(n.args[1], depth);
      case Node::Substitute: {
        std::string text = eval(n.args[0], depth), from = eval(n.args[1], depth), to = eval(n.args[2], depth);
        if (from.empty()) return text;
        long instance = n.args.size() == 4 ? std::strtol(eval(n.args[3], depth).c_str(), nullptr, 10) : 0;
        std::string out;
        size_t i = 0;
        long seen = 0;
        for (size_t j; (j = text.find(from, i)) != std::string::npos; i = j + from.size()) {
          ++seen;
          out.append(text, i, j - i);
          out += (instance == 0 || seen == instance) ? to : from;
        }
        out.append(text, i, std::string::npos);
        return out;
      }
    }
    return "";
  };

  // Shared texts.
  std::vector<std::u16string> strings;
  std::map<std::string, uint32_t> index;
  uint32_t total = 0;
  for (size_t r = 0; r < rows_.size(); ++r)
    for (size_t c = 0; c < rows_[r].size(); ++c) {
      if (formulas.count({static_cast<int>(r), static_cast<int>(c)}) || rows_[r][c].empty()) continue;
      ++total;
      if (index.emplace(rows_[r][c], static_cast<uint32_t>(strings.size())).second) strings.push_back(to_utf16(rows_[r][c]));
    }

  std::string out;
  record(out, 0x0809, bof(0x0005));
  { std::string d; put16(d, 1200); record(out, 0x0042, d); }  // CODEPAGE: UTF-16
  {
    std::string d;  // WINDOW1
    put16(d, 0); put16(d, 0); put16(d, 0x4000); put16(d, 0x2000);
    put16(d, 0x0038); put16(d, 0); put16(d, 0); put16(d, 1); put16(d, 0x0258);
    record(out, 0x003D, d);
  }
  for (int i = 0; i < 4; ++i) {
    std::string d;  // FONT: Arial 10 pt
    put16(d, 200); put16(d, 0); put16(d, 0x7FFF); put16(d, 400); put16(d, 0);
    d.push_back(0); d.push_back(0); d.push_back(0); d.push_back(0);
    std::u16string name = u"Arial";
    d.push_back(static_cast<char>(name.size()));
    d.push_back(0);
    put_chars(d, name, false);
    record(out, 0x0031, d);
  }
  for (int i = 0; i < 15; ++i) record(out, 0x00E0, xf(true, i == 0 ? 0 : 0xF4));  // the style XFs
  record(out, 0x00E0, xf(false, 0));  // XF 15: the cells'
  { std::string d; put16(d, 0x8000); d.push_back(0); d.push_back(static_cast<char>(0xFF)); record(out, 0x0293, d); }
  const size_t boundSheetAt = out.size();
  {
    std::string d;  // BOUNDSHEET; its stream position is filled in below
    put32(d, 0);
    d.push_back(0);
    d.push_back(0);
    std::u16string name = to_utf16(sheetName);
    bool wide = needs_wide(name);
    d.push_back(static_cast<char>(name.size()));
    d.push_back(wide ? 1 : 0);
    put_chars(d, name, wide);
    record(out, 0x0085, d);
  }
  // SST with EXTSST, the table of where every eighth (or more) text starts.
  const size_t perBucket = std::max<size_t>(8, (strings.size() + 127) / 128);
  std::vector<std::pair<uint32_t, uint16_t>> buckets;
  {
    ContinuedWriter w(out, 0x00FC);
    std::string head;
    put32(head, total);
    put32(head, static_cast<uint32_t>(strings.size()));
    w.item(head);
    for (size_t i = 0; i < strings.size(); ++i) {
      if (i % perBucket == 0) buckets.push_back(w.position_of_next(5));
      w.text(strings[i]);
    }
    w.finish();
  }
  {
    std::string d;
    put16(d, static_cast<uint32_t>(perBucket));
    for (auto [ib, cb] : buckets) {
      put32(d, ib);
      put16(d, cb);
      put16(d, 0);
    }
    record(out, 0x00FF, d);
  }
  record(out, 0x000A, "");

  // The sheet.
  const uint32_t sheetAt = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[boundSheetAt + 4 + i] = static_cast<char>((sheetAt >> (8 * i)) & 0xFF);
  record(out, 0x0809, bof(0x0010));
  size_t ncols = 0;
  for (const auto& r : rows_) ncols = std::max(ncols, r.size());
  {
    std::string d;  // DIMENSIONS
    put32(d, 0);
    put32(d, static_cast<uint32_t>(ncols ? rows_.size() : 0));
    put16(d, 0);
    put16(d, static_cast<uint32_t>(ncols));
    put16(d, 0);
    record(out, 0x0200, d);
  }
  for (size_t r = 0; r < rows_.size(); ++r)
    for (size_t c = 0; c < rows_[r].size(); ++c) {
      std::string d;
      put16(d, static_cast<uint32_t>(r));
      put16(d, static_cast<uint32_t>(c));
      put16(d, 15);
      auto f = formulas.find({static_cast<int>(r), static_cast<int>(c)});
      if (f == formulas.end() && rows_[r][c].empty()) {
        record(out, 0x0201, d);  // BLANK: spreadsheet programs keep no empty texts
        continue;
      }
      if (f == formulas.end()) {
        put32(d, index.at(rows_[r][c]));
        record(out, 0x00FD, d);  // LABELSST
        continue;
      }
      const std::string result = eval(f->second, 0);
      // The cached result: a text (in the STRING record after it) or the empty text.
      const char marker[8] = {static_cast<char>(result.empty() ? 3 : 0), 0, 0, 0, 0, 0, static_cast<char>(0xFF),
                              static_cast<char>(0xFF)};
      d.append(marker, 8);
      put16(d, 0x0001);  // always computed again on opening
      put32(d, 0);
      std::string rgce;
      tokens(f->second, rgce);
      put16(d, static_cast<uint32_t>(rgce.size()));
      d += rgce;
      record(out, 0x0006, d);
      if (!result.empty()) {
        ContinuedWriter w(out, 0x0207);
        w.text(to_utf16(result));
        w.finish();
      }
    }
  {
    std::string d;  // WINDOW2
    put16(d, 0x06B6); put16(d, 0); put16(d, 0); put32(d, 0x40); put16(d, 0); put16(d, 0); put32(d, 0);
    record(out, 0x023E, d);
  }
  record(out, 0x000A, "");
  return out;
}

void TemplateBook::save(const std::string& path) const {
  std::string stream = workbook_stream();
  // Streams below 4096 bytes would go into the compound file's small-block
  // store, which some spreadsheet programs refuse for the workbook; readers
  // stop at the last EOF record, so zeros after it are harmless.
  if (stream.size() < 4096) stream.resize(4096, '\0');
  detail::ensure_gsf();
  detail::LogCapture log;
  detail::GPtr<GsfOutput> mem(gsf_output_memory_new());
  {
    detail::GPtr<GsfOutfile> ole(gsf_outfile_msole_new(mem.get()));
    if (!ole) throw WorkbookError("The compound file can't be set up.");
    detail::GPtr<GsfOutput> child(gsf_outfile_new_child(GSF_OUTFILE(ole.get()), "Workbook", FALSE));
    if (!child || !gsf_output_write(child.get(), stream.size(), reinterpret_cast<const guint8*>(stream.data())) ||
        !gsf_output_close(child.get()))
      throw WorkbookError("The workbook stream can't be written.");
    if (!gsf_output_close(GSF_OUTPUT(ole.get()))) throw WorkbookError("The compound file can't be written.");
  }
  GsfOutputMemory* m = GSF_OUTPUT_MEMORY(mem.get());
  const guint8* bytes = gsf_output_memory_get_bytes(m);
  const size_t size = static_cast<size_t>(gsf_output_size(mem.get()));
  tools::write_file_atomic(path, std::string(reinterpret_cast<const char*>(bytes), size));
}

}  // namespace sheetio
