/*
 * Checks the PNG reader and writer in memory by round trip, then the reader alone on ImageMagick's
 * files, on a header rewritten by hand and on truncated or missing files. Refusals are caught as
 * tools::IOError, and where the reason matters the message or error number is compared too, so
 * that a failure for another cause does not pass.
 */
#include "imaging/png_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tools/errors.h"

using namespace imaging;

namespace {
Picture pattern(Mode m, int w, int h) {
  Picture p(m, w, h);
  // Steps of 37 modulo 256 give 11, 48, 85 and so on, repeating only after 256 samples, so swapped
  // channels or shifted rows show up.
  for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>(i * 37 + 11);
  return p;
}
}  // namespace

TEST(Png, EveryModeRoundTrips) {
  for (Mode m : {Mode::L, Mode::LA, Mode::RGB, Mode::RGBA}) {
    Picture p = pattern(m, 13, 7);
    Picture q = decode_png(encode_png(p, 300.0));
    EXPECT_EQ(q, p) << mode_name(m);
  }
  // PNG has no CMYK colour type, so the writer must refuse rather than convert.
  EXPECT_THROW(encode_png(pattern(Mode::CMYK, 2, 2)), tools::IOError);
}

TEST(Png, ForeignColourTypesAreExpanded) {
  // Every colour type, low bit depths, tRNS and 16-bit samples, written by an
  // independent writer. The first pixel is the marked one, the second plain.
  ASSERT_EQ(std::system("test -x /usr/bin/convert"), 0) << "ImageMagick is not installed";
  // The process id keeps test runs going on at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("gly_png_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  using Px = std::vector<int>;
  // Empty pixel lists mean that only size and mode are checked. The 4-bit grey case expects 136
  // because 0x88 is level 8 of 15, and 8 * 17 = 136; its black pixel turns transparent through
  // tRNS, giving {0, 0}.
  struct { const char* args; Mode mode; Px first, second; } cases[] = {
      {"-size 4x3 xc:red -type Palette PNG8:", Mode::RGB, {255, 0, 0}, {255, 0, 0}},
      {"-size 4x3 xc:gray50 -depth 16 -type Grayscale PNG48:", Mode::RGB, {}, {}},
      {"-size 4x3 xc:gray50 -depth 16 -type Grayscale PNG:", Mode::L, {}, {}},
      {"-size 4x3 xc:'rgba(0,0,255,0.5)' PNG32:", Mode::RGBA, {}, {}},
      {"-size 4x3 xc:white -fill black -draw 'point 0,0' -type Bilevel -depth 1 PNG:", Mode::L, {0}, {255}},
      {"-size 4x3 'xc:#888888' -fill black -draw 'point 0,0' -transparent black "
       "-define png:color-type=0 -define png:bit-depth=4 PNG:",
       Mode::LA, {0, 0}, {136, 255}},
      {"-size 4x3 xc:red -fill blue -draw 'point 0,0' -transparent blue PNG8:", Mode::RGBA, {0, 0, 255, 0},
       {255, 0, 0, 255}},
      {"-size 4x3 xc:red -fill blue -draw 'point 0,0' -transparent blue -define png:color-type=2 PNG:", Mode::RGBA,
       {0, 0, 255, 0}, {255, 0, 0, 255}},
      {"-size 4x3 xc:gray50 -alpha set -channel A -evaluate set 50% +channel -type GrayscaleAlpha PNG:", Mode::LA,
       {}, {}},
  };
  int i = 0;
  for (auto& c : cases) {
    auto f = dir / ("c" + std::to_string(i++) + ".png");
    // Each argument string ends in a format prefix such as PNG8:, so the path must follow it
    // without a space.
    std::string cmd = std::string("/usr/bin/convert ") + c.args + f.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Picture p = read_png(f.string());
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.height, 3);
    EXPECT_EQ(p.mode, c.mode) << c.args;
    // With another mode the band count may differ, and comparing pixels would only repeat the
    // failure.
    if (c.first.empty() || p.mode != c.mode) continue;
    auto pixel = [&](int x) { return Px(p.px(x, 0), p.px(x, 0) + p.bands()); };
    EXPECT_EQ(pixel(0), c.first) << c.args;
    EXPECT_EQ(pixel(1), c.second) << c.args;
  }
  std::filesystem::remove_all(dir);
}

TEST(Png, HugeSizeIsRefusedBeforeReading) {
  // A valid small PNG whose header claims 100000 x 100000 pixels.
  std::string png = encode_png(pattern(Mode::L, 2, 2));
  // Writes big-endian, as PNG stores its integers: 100000 becomes 00 01 86 A0.
  auto put32 = [&](size_t at, uint32_t n) {
    for (int i = 0; i < 4; ++i) png[at + static_cast<size_t>(i)] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
  };
  put32(16, 100000);  // width and height follow the signature, length and "IHDR"
  put32(20, 100000);
  uint32_t crc = 0xFFFFFFFFu;  // CRC-32 of the chunk type and data
  // Bytes 12 to 28 are the four of the type and the 13 of header data; the checksum follows at 29.
  // It has to match the new sizes, or the reader could fail on it instead of on the size.
  for (size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<uint8_t>(png[i]);
    // The negated low bit is a mask of all ones or all zeros, so the polynomial is applied only
    // when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put32(29, ~crc);
  try {
    decode_png(png);
    FAIL();
  } catch (const tools::IOError& e) {
    EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
  }
}

TEST(Png, BrokenAndMissingFiles) {
  EXPECT_THROW(decode_png("not a png"), tools::IOError);
  std::string good = encode_png(pattern(Mode::RGB, 5, 5));
  EXPECT_THROW(decode_png(good.substr(0, good.size() / 2)), tools::IOError);
  try {
    read_png("/nonexistent/x.png");
    FAIL();
  } catch (const tools::IOError& e) {
    EXPECT_EQ(e.errnum, 2);
    // The error must carry the path as well, not just the number.
    EXPECT_EQ(e.filename, "/nonexistent/x.png");
  }
}

namespace {
// GLY_TEST_DIR has to be defined as a string when this is compiled.
std::string hostile(const char* n) { return std::string(GLY_TEST_DIR) + "/tests/data/hostile/" + n; }
}  // namespace

// 16384 x 16384 RGBA claimed by 69 bytes: refused before a row is allocated.
TEST(PngHostile, PictureLargerThanItsDataIsRefused) {
  try {
    read_png(hostile("png-16384-truncated.png"));
    ADD_FAILURE() << "read";
  } catch (const tools::IOError& e) {
    EXPECT_NE(e.message().find("Not enough image data"), std::string::npos) << e.message();
  }
  // The bound is deflate's largest ratio: a picture that compresses close to
  // it still reads.
  Picture black(Mode::L, 2048, 2048);
  // Deflate reaches about 1032 to 1, so 2048 rows of 2049 bytes, filter byte included, can shrink
  // to about 4 KB. A stricter bound would refuse such a picture.
  Picture back = decode_png(encode_png(black));
  EXPECT_EQ(back, black);
}
