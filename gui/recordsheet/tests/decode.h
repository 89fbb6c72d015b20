// zbar reading the design document's view picture (the test links zbar).
#pragma once

#include <string>
#include <vector>

#include "codedoc/document.h"
#include "testkit/zbar.h"

// The symbols zbar finds in the view picture of a document (the
// application's by default), after encoding its current data.
inline std::vector<std::string> decoded_view(codedoc::CodeDocument& d = codedoc::q()) {
  d.make_q();
  auto pic = d.get_image_view();
  std::vector<uint8_t> grey(static_cast<size_t>(pic->width) * pic->height);
  const int ch = pic->mode == imaging::Mode::RGBA ? 4 : 3;
  for (size_t i = 0; i < grey.size(); ++i) {
    const uint8_t* px = pic->data.data() + i * ch;
    grey[i] = static_cast<uint8_t>((299 * px[0] + 587 * px[1] + 114 * px[2]) / 1000);
  }
  return testkit::zbar_qr_symbols(grey, pic->width, pic->height);
}
