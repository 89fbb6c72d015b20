// What the reader and writer sources share.
#pragma once

#include <string>

#include "sheetio/sheetio.h"

namespace sheetio::detail {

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

// UTF-16LE code units (count of them) or Latin-1 bytes as UTF-8.
std::string utf16le_to_utf8(const char* p, size_t units);
std::string latin1_to_utf8(const char* p, size_t n);

}  // namespace sheetio::detail
