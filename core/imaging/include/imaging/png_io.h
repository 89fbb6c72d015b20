// PNG reading and writing through libpng. Every colour type is read (palette
// and transparency expanded, 16 bits reduced to 8, grey below 8 bits scaled);
// the picture's mode is kept on write.
#pragma once

#include <optional>
#include <string>

#include "imaging/types.h"

namespace imaging {

// Largest picture a file may ask for (pixels), so a crafted header cannot
// force a huge allocation.
constexpr long long kMaxPixels = 1LL << 28;

Picture decode_png(const std::string& bytes);
Picture read_png(const std::string& path);
// dpi, when given, is written as the pHYs chunk.
std::string encode_png(const Picture& pic, std::optional<double> dpi = std::nullopt);
void write_png(const std::string& path, const Picture& pic, std::optional<double> dpi = std::nullopt);
// The export form of every PNG file the program hands to users: an RGBA
// picture whose every alpha is 255 is written as RGB; the rows are filtered
// Up and deflated by the writer itself (dynamic-Huffman blocks, matches at
// the byte, the pixel and the row before), not by libpng; the resolution as
// in write_png, the file replaced only after a complete, synced write.
std::string encode_png_export(const Picture& pic, std::optional<double> dpi = std::nullopt);
void export_png(const std::string& path, const Picture& pic, std::optional<double> dpi = std::nullopt);
// True when the bytes start with the PNG signature.
bool is_png(const std::string& bytes);

}  // namespace imaging
