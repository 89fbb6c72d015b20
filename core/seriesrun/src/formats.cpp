#include "seriesrun/formats.h"

#include "tools/errors.h"

namespace seriesrun {

namespace {
SheetReaderHook& sheet_reader() {
  static SheetReaderHook hook;
  return hook;
}
VCardWriterHook& vcard_writer() {
  static VCardWriterHook hook;
  return hook;
}
}  // namespace

void set_sheet_reader(SheetReaderHook reader) { sheet_reader() = std::move(reader); }
void set_vcard_writer(VCardWriterHook writer) { vcard_writer() = std::move(writer); }

std::vector<tools::Map> read_sheet_rows(const std::string& path) {
  if (!sheet_reader()) throw tools::MyException("No spreadsheet reader installed.");
  return sheet_reader()(path);
}

std::string vcard_text(const tools::Map& record) {
  if (!vcard_writer()) throw tools::MyException("No vCard writer installed.");
  return vcard_writer()(record);
}

}  // namespace seriesrun
