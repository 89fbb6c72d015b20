// Workbooks (fuzz_xls: legacy .xls, fuzz_xlsx: .xlsx, by the reader that
// GLY_WORKBOOK_READER names), then the header row and rows of the first sheet.
#include "fuzz.h"
#include "sheetio/sheetio.h"
#include "sheetread/sheetread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile f(std::string(reinterpret_cast<const char*>(data), size));
  return fuzz::run([&] {
    sheetio::GLY_WORKBOOK_READER(f.path());
    sheetread::SheetReader r(f.path());
    r.get_all_rows();
  });
}
