// A quick reader for the plain PNG files this program writes and reads back:
// 8 bits a sample, grey, grey with alpha, RGB or RGBA, not interlaced, no
// palette or transparency chunk. zlib inflates a rendered code's long runs a
// byte at a time; libdeflate does the same work in a fraction of the time.
#pragma once
#include <string>

#include "imaging/types.h"

namespace imaging {

// Deflate expands one byte to at most 1032; a little more for the zlib frame.
// A picture bigger than its compressed data can hold is refused before its
// rows are allocated.
constexpr unsigned long long kMaxPngInflateRatio = 1100;

// The picture of a plain PNG file whose chunks, checksums and image data
// are all sound; false for any other file (decode_png then leaves it to
// libpng, which reads the other kinds and reports the damage in its words).
bool decode_png_plain(const std::string& bytes, Picture& out);

}  // namespace imaging
