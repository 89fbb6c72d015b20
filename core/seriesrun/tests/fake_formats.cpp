/*
 * Reads an .xls sheet through FreeXL into one map per data row and can register that reader with
 * the batch engine. The header row is read first, and its names then key the cells of each later
 * row. A cell that can't be read throws, so no partial table is returned.
 */
#include "fake_formats.h"

#include <freexl.h>

#include <cmath>
#include <memory>

#include "seriesrun/formats.h"
#include "tools/errors.h"

namespace seriesrun_test {

namespace {

tools::Value cell(const void* h, unsigned row, unsigned short col) {
  FreeXL_CellValue v;
  if (freexl_get_cell_value(h, row, col, &v) != FREEXL_OK) throw tools::IOError("cell not readable");
  switch (v.type) {
    case FREEXL_CELL_INT: return std::to_string(v.value.int_value);
    // A whole real becomes text without a fraction: 42.0 gives "42", while 2.5 stays a real.
    case FREEXL_CELL_DOUBLE:
      if (std::floor(v.value.double_value) == v.value.double_value)
        return std::to_string(static_cast<long long>(v.value.double_value));
      return v.value.double_value;
    // FreeXL hands out dates and times as text too, so text_value is the valid member for them.
    case FREEXL_CELL_TEXT: case FREEXL_CELL_SST_TEXT: case FREEXL_CELL_DATE: case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return std::string(v.value.text_value);
    default: return std::string();
  }
}

}  // namespace

std::vector<tools::Map> freexl_rows(const std::string& path) {
  const void* h = nullptr;
  if (freexl_open(path.c_str(), &h) != FREEXL_OK) throw tools::IOError(2, "No such file or directory", path);
  // Closes the handle on every way out from here, including the throws below.
  std::unique_ptr<const void, void (*)(const void*)> guard(h, [](const void* p) { freexl_close(p); });
  unsigned rows = 0;
  unsigned short cols = 0;
  if (freexl_select_active_worksheet(h, 0) != FREEXL_OK || freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
    throw tools::IOError("sheet not readable");
  std::vector<std::string> keys;
  for (unsigned short c = 0; c < cols; ++c) {
    std::string k = rows ? cell(h, 0, c).as_text() : "";
    if (!k.empty() && k[0] >= 'A' && k[0] <= 'Z') k[0] = static_cast<char>(k[0] - 'A' + 'a');
    // Empty names are kept so that keys[c] still matches column c; their cells are skipped below.
    keys.push_back(k);
  }
  std::vector<tools::Map> out;
  for (unsigned r = 1; r < rows; ++r) {
    tools::Map row;
    for (unsigned short c = 0; c < cols; ++c)
      if (!keys[c].empty()) row[keys[c]] = cell(h, r, c);
    out.push_back(std::move(row));
  }
  return out;
}

void install_fake_formats() {
  seriesrun::set_sheet_reader(freexl_rows);
}

}  // namespace seriesrun_test
