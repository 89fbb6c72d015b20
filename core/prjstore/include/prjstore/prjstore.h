// The byte format of project files: typed JSON that round-trips every value
// kind exactly (pictures as base64 PNG, CMYK ones as base64 TIFF). Reading produces only value kinds,
// refuses unknown tags and bounds the size of pictures and arrays.
#pragma once

#include <string>

#include "tools/value.h"

namespace prjstore {

// The project map a file holds; IOError when it cannot be read,
// tools::ValueError when it is not a project file: "Not a valid project
// file: <path> (<reason>)", the reason of a damaged one naming the line and
// column where it breaks.
tools::Map load(const std::string& filename);
// Writes through a temporary file in the same folder, renamed into place.
void save(const tools::Map& data, const std::string& filename);

// The same format on strings.
std::string to_json(const tools::Map& data);
tools::Map from_json(const std::string& text);

// A picture as PNG bytes (CMYK, which PNG cannot hold, as a separated TIFF),
// and back; decoding bounds the size and still reads the raw CMYK samples
// behind a short header that earlier files hold.
tools::Bytes encode_picture(const imaging::PicturePtr& picture);
imaging::PicturePtr decode_picture(const tools::Bytes& bytes);

std::string base64_encode(const std::string& bytes);
std::string base64_decode(const std::string& text);  // ValueError on bad input

}  // namespace prjstore
