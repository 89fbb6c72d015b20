// Legacy .xls workbooks, and the header row read from their first sheet.
#include "fuzz.h"
#include "sheetio/sheetio.h"
#include "sheetread/sheetread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile f(std::string(reinterpret_cast<const char*>(data), size));
  return fuzz::run([&] {
    sheetio::read_xls(f.path());
    sheetread::SheetReader r(f.path());
    r.get_all_rows();
  });
}
