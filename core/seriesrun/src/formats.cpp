/*
 * Routes sheet reading through one replaceable hook, which has to be set before rows are read.
 */
#include "seriesrun/formats.h"

#include "tools/errors.h"

namespace seriesrun {

namespace {
SheetReaderHook& sheet_reader() {
  // Built at first use, so static initialisers elsewhere can install a reader.
  static SheetReaderHook hook;
  return hook;
}
}  // namespace

void set_sheet_reader(SheetReaderHook reader) { sheet_reader() = std::move(reader); }

std::vector<tools::Map> read_sheet_rows(const std::string& path) {
  if (!sheet_reader()) throw tools::MyException("No spreadsheet reader installed.");
  return sheet_reader()(path);
}

}  // namespace seriesrun
