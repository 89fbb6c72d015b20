// Opening a picture file of any format we read (PNG, JPEG, TIFF), recognised
// by its first bytes, not by its name.
#pragma once

#include <string>

#include "imaging/types.h"

namespace imaging {

// The picture in its own mode (palette files come back as RGB or RGBA).
// IOError with errno for a file that can't be read, IOError "cannot identify
// image file" for other contents; the readers' errors otherwise.
Picture open_picture(const std::string& path);

}  // namespace imaging
