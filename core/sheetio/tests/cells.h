// What the workbook tests share: fixture paths, expected cells and their print form.
#pragma once

#include <ostream>
#include <string>

#include "sheetio/sheetio.h"

namespace sheetio {
inline void PrintTo(const Cell& c, std::ostream* os) {
  *os << "Cell(" << static_cast<int>(c.type) << ", \"" << c.text << "\", " << c.number << ")";
}
}  // namespace sheetio

namespace sheetiotest {

inline std::string data(const char* n) { return std::string(GLY_TEST_DIR) + "/tests/data/" + n; }
inline sheetio::Cell text(const std::string& s) { return sheetio::Cell{sheetio::CellType::Text, s, 0}; }
inline sheetio::Cell num(double v, sheetio::CellType t = sheetio::CellType::Number) { return sheetio::Cell{t, "", v}; }

}  // namespace sheetiotest
