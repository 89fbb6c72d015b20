/*
 * Holds the cell storage behind a sheet, tells date formats from number formats, counts a
 * workbook's use of the size limits and picks a parser by the file's first bytes. read_workbook
 * loads the whole file after a size check, compares its signature and hands the bytes to parse_xls
 * or parse_xlsx. Bytes with neither signature are sniffed only to word the error, which is thrown
 * in either case. read_xls and read_xlsx go through the same loading but leave out the signature
 * test.
 */
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "sheetio/sheetio.h"
#include "internal.h"
#include "tools/files.h"
#include "tools/text.h"

namespace sheetio {

namespace {
constexpr int kMaxRows = 1 << 20;  // the largest sheet the formats allow
constexpr int kMaxCols = 1 << 14;
// One shared instance, so that Sheet::cell can return a reference for positions that hold nothing.
const Cell& empty_cell() {
  static const Cell c;
  return c;
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Needs i <= s.size(); beyond that the unsigned difference would wrap and the length test would
// pass.
bool starts_general(const std::string& s, size_t i) {
  static const char w[] = "general";
  if (s.size() - i < 7) return false;
  for (size_t k = 0; k < 7; ++k)
    if (lower(s[i + k]) != w[k]) return false;
  return true;
}
}  // namespace

const Cell& Sheet::cell(int row, int col) const {
  // Also guards the pointer: cells_ stays null until the first stored cell, and until then nrows_
  // is 0, so every position returns here.
  if (row < 0 || col < 0 || row >= nrows_ || col >= ncols_) return empty_cell();
  // The key puts the row above bit 20. Columns stay below 2^14, so no two positions share a key:
  // row 2, column 3 gives 2 * 1048576 + 3 = 2097155. Sheet::set must build it the same way.
  auto it = cells_->find(static_cast<uint64_t>(row) << 20 | static_cast<uint64_t>(col));
  return it == cells_->end() ? empty_cell() : it->second;
}

void Sheet::set(int row, int col, Cell c) {
  if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxCols)
    throw WorkbookError("Cell position out of range: row " + std::to_string(row) + ", column " + std::to_string(col));
  // An empty cell neither extends the sheet nor clears a value stored earlier at that position.
  if (c.type == CellType::Empty) return;
  // The map is cloned before a write when another copy of the sheet shares it; otherwise the
  // change would show up in that copy too.
  if (!cells_) cells_ = std::make_shared<std::unordered_map<uint64_t, Cell>>();
  else if (cells_.use_count() > 1) cells_ = std::make_shared<std::unordered_map<uint64_t, Cell>>(*cells_);
  (*cells_)[static_cast<uint64_t>(row) << 20 | static_cast<uint64_t>(col)] = std::move(c);
  nrows_ = std::max(nrows_, row + 1);
  ncols_ = std::max(ncols_, col + 1);
}

bool is_builtin_date_format(int i) {
  return (i >= 14 && i <= 22) || (i >= 27 && i <= 36) || (i >= 45 && i <= 47) || (i >= 50 && i <= 58);
}

// Counts the date and time letters against the digit placeholders once the
// quoted texts, escaped characters, fill/space markers and bracketed parts
// (colours, conditions, locales) are taken out; elapsed-time brackets such as
// [h] count as time.
bool is_date_format(const std::string& code) {
  int dates = 0, numbers = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"') {
      size_t e = code.find('"', i + 1);
      // An unclosed quote ends the scan, and the counts so far decide.
      if (e == std::string::npos) break;
      i = e;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      size_t e = code.find(']', i + 1);
      if (e == std::string::npos) break;
      std::string inner = code.substr(i + 1, e - i - 1);
      // "[hh]" counts as one date mark, while "[Red]" and "[]" count as nothing.
      bool elapsed = !inner.empty();
      for (char x : inner)
        if (lower(x) != 'h' && lower(x) != 'm' && lower(x) != 's') elapsed = false;
      if (elapsed) ++dates;
      i = e;
    } else if (starts_general(code, i)) {
      i += 6;
    } else if (c != '\0' && std::strchr("ymdhs", lower(c))) {
      // The test excludes NUL first because strchr would match it against the string's terminator.
      ++dates;
    } else if (c == '0' || c == '#' || c == '?') {
      ++numbers;
    }
  }
  // "yyyy-mm-dd" counts 8 to 0 and is a date; "mm:ss.0" counts 4 to 1 and is one too. A tie, or a
  // code with neither kind, is not.
  if (dates && !numbers) return true;
  if (numbers && !dates) return false;
  return dates > numbers;
}

namespace detail {

Budget::Budget(std::string path) : path_(std::move(path)) {}

void Budget::take_bytes(size_t n, const std::string& what) {
  // bytes_ never exceeds the limit, so the subtraction can't wrap, as a sum with a huge n could.
  // With 200 MB taken, a part of 56 MB still fits.
  if (n > kMaxStreamBytes - bytes_)
    throw WorkbookError("The workbook is too large: its parts unpack to more than " +
                        std::to_string(kMaxStreamBytes >> 20) + " MB (at part " + what + "): " + path_);
  bytes_ += n;
}

void Budget::take_cell(const Cell& c) {
  // Both limits are tested before either counter moves, so a refused cell is not counted.
  if (cells_ == kMaxWorkbookCells || c.text.size() > kMaxWorkbookTextBytes - textBytes_)
    throw WorkbookError("The workbook is too large: it holds more than " + std::to_string(kMaxWorkbookCells) +
                        " cells or " + std::to_string(kMaxWorkbookTextBytes >> 20) + " MB of text: " + path_);
  ++cells_;
  textBytes_ += c.text.size();
}

std::string read_workbook_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Saved at once, since later library calls may overwrite errno.
    int err = errno;
    throw tools::IOError(err, std::strerror(err), path);
  }
  if (S_ISDIR(st.st_mode)) throw tools::IOError(EISDIR, std::strerror(EISDIR), path);
  if (static_cast<unsigned long long>(st.st_size) > kMaxStreamBytes)
    throw WorkbookError("The workbook file is too large (" + std::to_string(st.st_size) + " bytes): " + path);
  return tools::read_file(path);
}

bool is_compound_file(const std::string& bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

bool is_zip(const std::string& bytes) { return bytes.rfind("PK\x03\x04", 0) == 0; }

std::string cell_name(int row, int col) {
  std::string letters;
  // Letters come out last first, in a base 26 without a zero: column 27 starts at c = 28, giving
  // "B", then c = 1, giving "A", so "AB".
  for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

WorkbookError unsupported_format(const std::string& kind, const std::string& path) {
  return WorkbookError("Unsupported format: " + kind + ". Supported workbook formats are .xls and .xlsx: " + path);
}

namespace {
// The needle must be in lower case, as only the haystack is folded.
bool contains_ci(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}
}  // namespace

// Names the format of a file that is neither a compound file nor a zip.
std::string sniff_other_format(const std::string& bytes) {
  std::string_view head(bytes.data(), std::min<size_t>(bytes.size(), 4096));
  if (head.starts_with("%PDF")) return "PDF document";
  if (head.starts_with("{\\rtf")) return "RTF document";
  size_t i = 0;
  if (head.starts_with("\xEF\xBB\xBF")) i = 3;
  while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
  std::string_view body = head.substr(i);
  if (body.starts_with("<")) {
    // The first match wins, so the specific kinds come before the plain "XML file".
    if (contains_ci(body, "urn:schemas-microsoft-com:office:spreadsheet")) return "Excel 2003 XML spreadsheet";
    if (contains_ci(body, "<html") || contains_ci(body, "<!doctype html")) return "HTML page (a web page saved as .xls?)";
    if (contains_ci(body, "office:document")) return "OpenDocument flat XML file (.fods)";
    return "XML file";
  }
  // Text: valid UTF-8 up to the last whole character of the head, no NUL.
  std::string_view text = head;
  // The cut at 4096 bytes may split a character: a tail of E2 82 loses 82 here and E2 below. A
  // whole multi-byte character at the end goes too, which does no harm to the check.
  if (bytes.size() > head.size()) {
    while (!text.empty() && (static_cast<uint8_t>(text.back()) & 0xC0) == 0x80) text.remove_suffix(1);
    if (!text.empty() && static_cast<uint8_t>(text.back()) >= 0xC0) text.remove_suffix(1);
  }
  if (!text.empty() && text.find('\0') == std::string_view::npos && tools::is_valid_utf8(std::string(text)))
    return "text file (CSV or similar)";
  return "";
}

}  // namespace detail

Workbook read_workbook(const std::string& path) {
  std::string bytes = detail::read_workbook_file(path);
  if (detail::is_compound_file(bytes)) return detail::parse_xls(bytes, path);
  if (detail::is_zip(bytes)) return detail::parse_xlsx(bytes, path);
  if (std::string kind = detail::sniff_other_format(bytes); !kind.empty()) throw detail::unsupported_format(kind, path);
  throw WorkbookError("Unsupported format, or corrupt file (neither .xls nor .xlsx): " + path);
}

Workbook read_xls(const std::string& path) { return detail::parse_xls(detail::read_workbook_file(path), path); }
Workbook read_xlsx(const std::string& path) { return detail::parse_xlsx(detail::read_workbook_file(path), path); }

}  // namespace sheetio
