/*
 * Presents one sheet of a workbook as rows keyed by header text. The constructor reads the file,
 * keeps the chosen sheet and settles `headers` and `firstRow`, on which the row methods rely. get
 * turns a data row and a column name into a sheet position and lets cell_text convert the cell;
 * whole rows, the list of rows and the printout are built on it.
 */
#include "sheetread/sheetread.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <iostream>
#include <set>

#include <locale.h>

#include "tools/text.h"

namespace sheetread {

namespace {

char32_t lower_char(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // Unicode case mapping from the C.UTF-8 locale, independent of the process locale.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // The locale is created once and kept for the life of the process. Where the system has no
  // C.UTF-8, the code below still maps Latin-1 capitals, as C0 to E0; D7 is the multiplication
  // sign and has no lower case.
  if (loc) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc));
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  return c;
}

bool is_ascii(const std::string& s) {
  // unsigned char matters: where char is signed, no byte would compare as 0x80 or more.
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string lower_first(const std::string& s) {
  if (s.empty()) return s;
  // Invalid UTF-8 comes back unchanged, as it can't be split into characters.
  if (!tools::is_valid_utf8(s)) return s;
  std::u32string u = tools::utf8_to_u32(s);
  u[0] = lower_char(u[0]);
  return tools::u32_to_utf8(u);
}

std::string lower(const std::string& s) {
  if (!tools::is_valid_utf8(s)) return s;
  std::u32string u = tools::utf8_to_u32(s);
  for (auto& c : u) c = lower_char(c);
  return tools::u32_to_utf8(u);
}

SheetReader::SheetReader(const std::string& filename, int sheetNr, std::optional<Headers> given, int offset) {
  sheetio::Workbook wb = sheetio::read_workbook(filename);
  // The negative test comes first, because the cast would turn -1 into a huge number.
  if (sheetNr < 0 || static_cast<size_t>(sheetNr) >= wb.sheets.size())
    throw tools::IndexError("Sheet number " + std::to_string(sheetNr) + " out of range (the workbook has " +
                            std::to_string(wb.sheets.size()) + " sheets).");
  sheet = std::move(wb.sheets[static_cast<size_t>(sheetNr)]);
  if (given && !given->empty()) {
    headers = std::move(*given);
    firstRow = 0;
  } else {
    // Reads from `sheet`, which must be set by now. With an offset of 2, data row 0 is then sheet
    // row 3, or row 2 with given headers.
    headers = read_headers();
    firstRow = 1;
  }
  firstRow += offset;
}

tools::Value SheetReader::cell_text(int row, int col) const {
  const sheetio::Cell& c = sheet.cell(row, col);
  switch (c.type) {
    case sheetio::CellType::Empty: return std::string();
    case sheetio::CellType::Text: return c.text;
    case sheetio::CellType::Number:
    case sheetio::CellType::Date: {
      const double v = c.number;
      if (std::isfinite(v) && v == std::trunc(v)) {
        // Zero is handled apart because "%.0f" prints negative zero as "-0". The largest double
        // has 309 digits, so the buffer suffices.
        if (v == 0) return std::string("0");
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", v);  // exact digits of a whole double
        return std::string(buf);
      }
      return v;
    }
    case sheetio::CellType::Bool: return std::string(c.number ? "TRUE" : "FALSE");
    case sheetio::CellType::Error: return c.text;
  }
  return std::string();
}

Headers SheetReader::read_headers() const {
  Headers h;
  std::set<std::string> seen;  // the lower-cased names so far: one look-up per header
  for (int col = 0; col < sheet.ncols(); ++col) {
    tools::Value v = cell_text(0, col);
    // A whole number arrives as text, so 2017 can be a header; 5.5 stays a real and is refused.
    if (!v.is(tools::Kind::Text)) throw SheetreadError("Header must be text: " + v.str());
    std::string name = v.as_text();
    if (name.empty()) continue;
    name = lower_first(name);
    if (!is_ascii(name)) throw HeaderEncodingError("Header must be ASCII: " + name);
    // "eMail" and "EMAIL" collide here, though the map keeps the case after the first letter.
    if (!seen.insert(lower(name)).second) throw DuplicateHeaderError("Header found two times: " + name);
    h[name] = col;
  }
  return h;
}

// An offset past the end gives 0, not a negative count, which get_all_rows would cast to a huge
// size.
int SheetReader::data_rows() const { return std::max(0, sheet.nrows() - firstRow); }

tools::Value SheetReader::get(int row, const std::string& columnName) const {
  const int r = row + firstRow;
  // `row` is tested itself, as -1 would otherwise reach the header row.
  if (row < 0 || r >= sheet.nrows()) throw tools::Exception("Invalid row: " + std::to_string(row));
  auto it = headers.find(columnName);
  if (it == headers.end()) throw tools::Exception("Column name not found: " + columnName);
  return cell_text(r, it->second);
}

RowMap SheetReader::get_row_dict(int row) const {
  RowMap m;
  // Every header gets a key, with "" for an empty cell.
  for (const auto& [name, col] : headers) {
    (void)col;
    m[name] = get(row, name);
  }
  return m;
}

std::vector<RowMap> SheetReader::get_all_rows() const {
  std::vector<RowMap> rows;
  const int n = data_rows();
  rows.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rows.push_back(get_row_dict(i));
  return rows;
}

void SheetReader::display() const {
  for (const auto& row : get_all_rows()) {
    for (const auto& [name, v] : row) std::cout << name << ": " << v.str() << "\n";
    std::cout << "\n";
  }
}

}  // namespace sheetread
