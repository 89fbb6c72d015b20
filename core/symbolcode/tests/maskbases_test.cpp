// The encoder's mask tables, built from its data positions, against the
// step-by-step path they replace: for each pattern, the function modules XOR
// the mask recorded by a full data placement (build_mask_array).
#include <gtest/gtest.h>

#include "symbolcode/symbolcode.h"

using namespace symbolcode;

TEST(MaskBases, IdenticalToPlacementForEveryVersionAndLevel) {
  for (int version = 1; version <= 40; ++version)
    for (int level : {ErrorCorrectLevel::L, ErrorCorrectLevel::M, ErrorCorrectLevel::Q, ErrorCorrectLevel::H}) {
      SymbolCode qr(version, level);
      ModuleMatrix f;
      for (int p = 0; p < 8; ++p) {
        f = qr.build_function_pattern_array(p);
        ModuleMatrix m = qr.build_mask_array(p);
        for (size_t i = 0; i < m.data().size(); ++i) m.data()[i] ^= f.data()[i];
        ASSERT_EQ(qr.mask_bases[static_cast<size_t>(p)], m) << "version " << version << " level " << level << " mask " << p;
      }
      ASSERT_EQ(qr.mask_bases[MASK_NONE], f) << "version " << version << " level " << level;
    }
}
