// A design's settings in the project and the document, at the first version
// that holds its text: for tests of the code document and of what uses it.
#pragma once

#include "codedoc/document.h"

namespace testkit {

// The mask, modules plain or styled (shrunk to 2, anti-aliased), the text at
// the level, at `version` or the smallest version above it that holds the
// text; that version. The caller links codedoc.
inline int design_at_fitted_version(codedoc::CodeDocument& d, const char* text, int ecl, int version, int mask,
                                    bool styled) {
  appconf::qr().set_attr("maskPattern", mask);
  appconf::qri().set_attr("shrinkMod", styled ? 2 : 0);
  appconf::qri().set_attr("antiAlias", styled ? 1 : 0);
  appconf::qri().set_attr("dataSymString", text);
  for (int v = version;; ++v) {
    appconf::qr().set_attr("version", v);
    appconf::qr().set_attr("ecl", ecl);
    d.set_params(v, ecl);
    d.data_set(text);
    if (d.lengths_get()->characters >= 0) return v;
  }
}

}  // namespace testkit
