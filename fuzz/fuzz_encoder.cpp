// The symbol encoder: byte 0 picks the version, byte 1 the level, byte 2 the
// segment kind and mask; the rest is the segment's data.
#include "fuzz.h"
#include "symbolcode/constants.h"
#include "symbolcode/symbolcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int version = 1 + data[0] % 40;
  const int level = data[1] % 4;
  const int kind = data[2] % 4;
  const int mask = data[2] / 4 % 9 == 8 ? symbolcode::MASK_AUTO : data[2] / 4 % 9;
  const std::string payload(reinterpret_cast<const char*>(data) + 3, size - 3);
  return fuzz::run([&] {
    symbolcode::SymbolCode qr(version, level);
    switch (kind) {
      case 0: qr.add_data_8bit(payload); break;
      case 1: qr.add_data_alpha(payload); break;
      case 2: qr.add_data_numeric(payload); break;
      default: qr.add_data_t(payload); break;
    }
    symbolcode::ModuleMatrixPtr q = qr.make({.forcePattern = mask});
    const int n = 4 * version + 17;
    if (!q || q->rows() != n || q->cols() != n) fuzz::broken("a matrix of the wrong size");
    for (auto v : q->data())
      if (v != 0 && v != 1) fuzz::broken("a module that is neither dark nor light");
  });
}
