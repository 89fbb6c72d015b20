// Paints a built symbol black on white: 10 pixels a module, 4 modules of quiet zone.
// Part of the stand-alone run only, not of what the encoder offers.
#pragma once

#include "imaging/types.h"
#include "symbolcode/symbolcode.h"

namespace symbolcode {

// Fails with MyException when the symbol has no matrix Q (not made since
// construction or clear_data).
imaging::Picture draw_symbol_image(const SymbolCode& symbol);

}  // namespace symbolcode
