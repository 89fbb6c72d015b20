// A stand-in for the spreadsheet reader in the tests, on FreeXL (independent
// of any writer of ours).
#pragma once

#include <string>
#include <vector>

#include "tools/value.h"

namespace seriesrun_test {

// Rows of the first sheet keyed by the header row (first letter lower-cased):
// texts, whole numbers as decimal text, empty cells as "", other numbers as reals.
std::vector<tools::Map> freexl_rows(const std::string& path);

// Installs it as the batch engine's reader.
void install_fake_formats();

}  // namespace seriesrun_test
