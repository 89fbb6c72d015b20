// Spreadsheet workbooks: reading the sheets of legacy .xls files (BIFF8, and
// BIFF5 text and numbers, in an OLE compound file read through libgsf) and of
// .xlsx files (zip container through libgsf, sheet XML through libxml2), and
// writing small template workbooks as BIFF8 .xls.
//
// Cells come with their kind: text, number, date (a number of days, as the
// file stores it), boolean, error code or empty. A formula cell gives its
// cached result, in the kind of that result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/errors.h"

namespace sheetio {

// A file that is no workbook, is damaged or asks for more than the limits.
class WorkbookError : public tools::MyException {
 public:
  using MyException::MyException;
  std::string class_name() const override { return "WorkbookError"; }
};

enum class CellType { Empty, Text, Number, Date, Bool, Error };

struct Cell {
  CellType type = CellType::Empty;
  std::string text;     // Text: the text; Error: its code ("#DIV/0!")
  double number = 0.0;  // Number, Date (days), Bool (0 or 1)
  bool operator==(const Cell&) const = default;
};

class Sheet {
 public:
  std::string name;

  // One more than the largest row / column index of a cell that holds
  // something (blank formatted cells do not count).
  int nrows() const { return nrows_; }
  int ncols() const { return ncols_; }
  // The cell at (row, column), counted from 0; Empty outside the sheet.
  const Cell& cell(int row, int col) const;

  void set(int row, int col, Cell c);

 private:
  // Copies share the cells until one of them is changed: a workbook that
  // lists one sheet part many times holds its cells once.
  std::shared_ptr<std::unordered_map<uint64_t, Cell>> cells_;
  int nrows_ = 0;
  int ncols_ = 0;
};

struct Workbook {
  std::vector<Sheet> sheets;  // worksheets in workbook order
};

// Largest workbook file, and the most bytes that the parts of one workbook
// may unpack to in all.
constexpr size_t kMaxStreamBytes = 256u << 20;
// The most cells, and bytes of cell text, that one workbook may hold in all
// (every sheet counted, each sheet part once).
constexpr size_t kMaxWorkbookCells = size_t(1) << 21;
constexpr size_t kMaxWorkbookTextBytes = 256u << 20;

// Opens a workbook by its contents (compound file → .xls, zip → .xlsx).
// tools::IOError (errno, file name) when the file can't be read; WorkbookError
// for a file that is no workbook or is damaged.
Workbook read_workbook(const std::string& path);
Workbook read_xls(const std::string& path);
Workbook read_xlsx(const std::string& path);

// Whether a number format code shows dates or times.
bool is_date_format(const std::string& code);
// Whether a built-in number format (by index) shows dates or times.
bool is_builtin_date_format(int index);

// ---- Template writer

// A one-sheet workbook of text cells. A text that begins with "=" and parses
// as a formula of cell references, quoted texts, numbers, "&" and
// SUBSTITUTE(text; old; new[; instance]) is stored as a formula, with its
// result computed from the book's cells, so that readers that take cached
// results see the value; any other text is stored as it is.
class TemplateBook {
 public:
  // Writes the names into the first row, one a column.
  void write_header(const std::vector<std::string>& names);
  // Writes the rows below the header (each call below the rows before).
  void write_rows(const std::vector<std::vector<std::string>>& rows);
  // Writes the BIFF8 file; tools::IOError with errno when it can't be written.
  // An existing file is replaced only after a complete write.
  void save(const std::string& path) const;

  // The workbook stream's bytes (for tests).
  std::string workbook_stream() const;

  std::string sheetName = "Sheet1";

 private:
  std::vector<std::vector<std::string>> rows_;
};

TemplateBook new_book();

}  // namespace sheetio
