// One sheet of a spreadsheet workbook (.xls or .xlsx) as rows keyed by the
// texts of a header row: the input of the batch mode.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sheetio/sheetio.h"
#include "tools/value.h"

namespace sheetread {

class SheetreadError : public tools::Exception {
 public:
  using Exception::Exception;
  std::string class_name() const override { return "SheetreadError"; }
};
GLY_DECLARE_ERROR(HeaderEncodingError, SheetreadError);   // a header holds a character outside ASCII
GLY_DECLARE_ERROR(DuplicateHeaderError, SheetreadError);  // two headers equal when case is ignored

using Headers = std::map<std::string, int>;  // header text → column index
using RowMap = tools::Map;                   // header text → cell value (text, or a real)

// Every key lower-cased; of keys that differ only in case the last in key order wins.
template <class V>
std::map<std::string, V> lower_keys(const std::map<std::string, V>& m);

class SheetReader {
 public:
  // Opens the workbook and takes sheet `sheetNr` (from 0, workbook order;
  // tools::IndexError outside). Given, non-empty headers are used as they are
  // and data row 0 is sheet row 0; otherwise the headers are read from row 0
  // and data row 0 is sheet row 1. `offset` is added to that first row.
  // Errors of the workbook reader (tools::IOError, sheetio::WorkbookError)
  // pass unchanged; HeaderEncodingError and DuplicateHeaderError come from
  // reading the header row.
  explicit SheetReader(const std::string& filename, int sheetNr = 0, std::optional<Headers> headers = std::nullopt,
                       int offset = 0);

  // The cell's value: the decimal text of a whole number or date, else the
  // real; the text of a text cell; "" for an empty cell; "TRUE"/"FALSE" for a
  // boolean and the error code ("#DIV/0!") for an error cell.
  tools::Value cell_text(int row, int col) const;
  // The value in data row `row` and column `columnName`. tools::Exception
  // "Invalid row: <row>" or "Column name not found: <name>".
  tools::Value get(int row = 0, const std::string& columnName = "eMail") const;
  Headers read_headers() const;
  RowMap get_row_dict(int row) const;
  std::vector<RowMap> get_all_rows() const;
  // Prints every data row ("header: value" lines, an empty line after each).
  void display() const;

  int data_rows() const;

  sheetio::Sheet sheet;
  Headers headers;
  int firstRow = 0;
};

// The first character of a text lower-cased, the rest kept.
std::string lower_first(const std::string& s);
// Every character lower-cased.
std::string lower(const std::string& s);

template <class V>
std::map<std::string, V> lower_keys(const std::map<std::string, V>& m) {
  std::map<std::string, V> out;
  for (const auto& [k, v] : m) out[lower(k)] = v;
  return out;
}

}  // namespace sheetread
