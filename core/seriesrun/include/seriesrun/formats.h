// The spreadsheet reader a series reads its tables with, reached through a
// hook: rows of the first sheet keyed by header. The program installs the
// data-format unit's reader here at start-up; tests install readers of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/value.h"

namespace seriesrun {

// Rows of the first sheet of a spreadsheet file, from the row below the
// header row to the last row holding a value, each mapping every header
// (first letter lower-cased) to its cell: text, whole numbers as decimal
// text, empty cells as "", other numbers as reals. Errors of the reader pass
// to the caller.
using SheetReaderHook = std::function<std::vector<tools::Map>(const std::string& path)>;

// An empty hook uninstalls; without one reading fails with tools::MyException.
void set_sheet_reader(SheetReaderHook reader);
std::vector<tools::Map> read_sheet_rows(const std::string& path);

}  // namespace seriesrun
