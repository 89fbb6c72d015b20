// What the reader and writer sources share.
#pragma once

#include <string>

#include "sheetio/sheetio.h"

namespace sheetio::detail {

// What one workbook may cost in all, summed over its parts: the bytes they
// unpack to and the cells kept. Each charge beyond a limit fails with a
// WorkbookError naming the file.
class Budget {
 public:
  explicit Budget(std::string path);
  void take_bytes(size_t n, const std::string& what);
  void take_cell(const Cell& c);

 private:
  std::string path_;
  size_t bytes_ = 0, cells_ = 0, textBytes_ = 0;
};

// A sheet being filled: every cell is charged to the workbook's budget.
struct SheetFill {
  Sheet& sheet;
  Budget& budget;
  void set(int row, int col, Cell c) {
    if (c.type != CellType::Empty) budget.take_cell(c);
    sheet.set(row, col, std::move(c));  // checks the position, also of an empty cell
  }
};

std::string read_workbook_file(const std::string& path);
bool is_compound_file(const std::string& bytes);
bool is_zip(const std::string& bytes);
// (row 11, column 27) → "AB12".
std::string cell_name(int row, int col);
// The error for a file of a format the reader does not take, named by `kind`.
WorkbookError unsupported_format(const std::string& kind, const std::string& path);
// The kind of a file that is neither a compound file nor a zip, "" when unknown.
std::string sniff_other_format(const std::string& bytes);
Workbook parse_xls(const std::string& bytes, const std::string& path);
Workbook parse_xlsx(const std::string& bytes, const std::string& path);

// A string of a .xlsx part with its "_xHHHH_" escapes decoded.
std::string decode_xstring(const std::string& s);

// UTF-16LE code units (count of them) or Latin-1 bytes as UTF-8.
std::string utf16le_to_utf8(const char* p, size_t units);
std::string latin1_to_utf8(const char* p, size_t n);

}  // namespace sheetio::detail
