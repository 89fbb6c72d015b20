// The file formats a series reads, reached through hooks: the spreadsheet
// reader (rows of the first sheet keyed by header) and the vCard writer (a
// data set's contact fields as vCard 2.1 text). The program installs the
// data-format units here at start-up; tests install readers of their own.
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
// The record cleaned (every vCard field present, stripped, phones and web
// address normalised) and written as vCard 2.1 text.
using VCardWriterHook = std::function<std::string(const tools::Map& record)>;

// An empty hook uninstalls; without one the operations below fail with
// tools::MyException.
void set_sheet_reader(SheetReaderHook reader);
void set_vcard_writer(VCardWriterHook writer);

std::vector<tools::Map> read_sheet_rows(const std::string& path);
std::string vcard_text(const tools::Map& record);

}  // namespace seriesrun
