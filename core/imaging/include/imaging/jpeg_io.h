// JPEG reading through libjpeg: grey files become L, colour files RGB and
// four-ink files CMYK (the inverted inks of Adobe files turned back).
#pragma once

#include <string>

#include "imaging/types.h"

namespace imaging {

Picture decode_jpeg(const std::string& bytes);
Picture read_jpeg(const std::string& path);
// True when the bytes start with a JPEG start-of-image marker.
bool is_jpeg(const std::string& bytes);

}  // namespace imaging
