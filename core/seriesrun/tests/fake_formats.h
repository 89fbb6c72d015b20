// Stand-ins for the data-format units in the tests: a spreadsheet reader on
// FreeXL (independent of any writer of ours) and a small vCard 2.1 writer.
#pragma once

#include <string>
#include <vector>

#include "tools/value.h"

namespace seriesrun_test {

// Rows of the first sheet keyed by the header row (first letter lower-cased):
// texts, whole numbers as decimal text, empty cells as "", other numbers as reals.
std::vector<tools::Map> freexl_rows(const std::string& path);

// The record's fields, stripped, as vCard 2.1 text (CR LF line ends).
std::string simple_vcard(const tools::Map& record);

// Installs both as the batch engine's hooks.
void install_fake_formats();

}  // namespace seriesrun_test
