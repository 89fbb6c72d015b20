// The main-window tests build the real panes; each test hands their
// registrations back before the next one builds its own.
#pragma once

#include "widgetkit/widgetkit.h"

namespace app_test {

inline void forget_panes() {
  widgetkit::State& s = widgetkit::state();
  for (auto* g : {&s.contentPane, &s.viewPane, &s.editArea, &s.stylePane, &s.recordSheet, &s.recordSheetBatch})
    g->reset();
}

}  // namespace app_test
