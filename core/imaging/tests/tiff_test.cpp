/*
 * Exercises TIFF writing and reading in three ways: pictures go out through write_tiff and back
 * through read_tiff, external tools inspect or produce files, and crafted or damaged files must
 * fail in a defined way. Helpers supply the input: pattern makes sample data, opts fills the write
 * options, and TiffBuilder emits files whose tags can contradict their data. The fixture tests
 * work in a temporary folder, while the TiffHostile tests read stored files. Tests that need
 * tiffinfo, tiffcp or ImageMagick check for them first and fail when they are absent.
 * read_tiff_raster is used where stored samples and tags matter, read_tiff where the converted
 * picture does.
 */
#include "imaging/tiff_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "tools/errors.h"
#include "tools/files.h"

using namespace imaging;
using testkit::have;
using testkit::run;
namespace fs = std::filesystem;

namespace {

class TiffTest : public testkit::TempDirTest {};

// Options without designated initialisers (GCC 12 warns about omitted members).
TiffWriteOptions opts(TiffCompression c, std::optional<double> dpi = std::nullopt, std::optional<double> dpiY = std::nullopt) {
  TiffWriteOptions o;
  o.compression = c;
  o.dpi = dpi;
  o.dpiY = dpiY;
  return o;
}

// The step 37 is odd, so 256 consecutive samples all differ modulo 256 and a shifted row or
// swapped band changes the data. Sample 7, for instance, is 7 * 37 + 11 = 270, stored as 14.
Picture pattern(Mode m, int w, int h) {
  Picture p(m, w, h);
  for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>(i * 37 + 11);
  return p;
}

// A little-endian TIFF built entry by entry, for files no writer would make.
struct TiffBuilder {
  // The value holds either the datum itself or a file offset, as the tag and count require;
  // nothing here checks which.
  struct Entry { uint16_t tag, type; uint32_t count, value; };
  std::vector<Entry> entries;
  std::string payload;  // pixel data placed after the directory
  // Entries are written in the order added, and TIFF wants tags ascending, so callers add them
  // sorted.
  void add(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) { entries.push_back({tag, type, count, value}); }
  // Lays out the 8-byte header, the entry count, 12 bytes per entry, the next-directory offset and
  // then the payload. payload_offset repeats this arithmetic, so the two must change together.
  std::string bytes() const {
    std::string out = "II*";
    // The zero is pushed separately because building a string from a literal stops at the first
    // NUL.
    out.push_back('\0');
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { out.push_back(static_cast<char>(v)); out.push_back(static_cast<char>(v >> 8)); };
    put32(8);
    put16(static_cast<uint16_t>(entries.size()));
    for (auto& e : entries) {
      put16(e.tag); put16(e.type); put32(e.count);
      // A single SHORT (type 3) fills the first two bytes of the four-byte value field; the other
      // two are padding.
      if (e.type == 3 && e.count == 1) { put16(static_cast<uint16_t>(e.value)); put16(0); } else put32(e.value);
    }
    // A next-directory offset of zero ends the chain, so the file holds one image.
    put32(0);
    return out + payload;
  }
  // Offset at which the payload starts.
  uint32_t payload_offset() const { return static_cast<uint32_t>(8 + 2 + 12 * entries.size() + 4); }
};

}  // namespace

TEST_F(TiffTest, EveryModeAndCompressionRoundTrips) {
  for (Mode m : {Mode::L, Mode::LA, Mode::RGB, Mode::RGBA, Mode::CMYK})
    for (auto c : {TiffCompression::None, TiffCompression::LZW, TiffCompression::Deflate}) {
      Picture p = pattern(m, 37, 23);
      std::string f = file("p.tif");
      write_tiff(f, p, opts(c, 300.0));
      EXPECT_EQ(read_tiff(f), p) << mode_name(m) << " " << static_cast<int>(c);
    }
}

TEST_F(TiffTest, TagsAsTiffinfoSeesThem) {
  ASSERT_TRUE(have("tiffinfo")) << "tiffinfo is not installed";
  std::string f = file("t.tif");
  // Different horizontal and vertical resolutions make a swap of the two visible.
  write_tiff(f, pattern(Mode::CMYK, 8, 5), opts(TiffCompression::LZW, 300.0, 150.0));
  std::string info = run("tiffinfo " + f + " 2>&1");
  EXPECT_NE(info.find("Image Width: 8 Image Length: 5"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 300, 150 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
  // opts sets no predictor, so this one comes from write_tiff or the option defaults.
  EXPECT_NE(info.find("Predictor: horizontal differencing 2"), std::string::npos) << info;
  EXPECT_NE(info.find("Photometric Interpretation: separated"), std::string::npos) << info;
  EXPECT_NE(info.find("Samples/Pixel: 4"), std::string::npos) << info;
  EXPECT_NE(info.find("InkSet: 1"), std::string::npos) << info;

  write_tiff(f, pattern(Mode::RGBA, 8, 5), opts(TiffCompression::Deflate));
  info = run("tiffinfo " + f + " 2>&1");
  EXPECT_NE(info.find("Compression Scheme: AdobeDeflate"), std::string::npos) << info;
  EXPECT_NE(info.find("Extra Samples: 1<unassoc-alpha>"), std::string::npos) << info;
  // Without a dpi option no resolution may be reported at all, not even a default one.
  EXPECT_EQ(info.find("Resolution"), std::string::npos) << info;
}

TEST_F(TiffTest, ImageMagickReadsTheSamplesWeWrote) {
  ASSERT_TRUE(have("identify") && have("/usr/bin/convert")) << "ImageMagick is not installed";
  struct { Mode mode; const char* map; } cases[] = {
      {Mode::L, "gray"}, {Mode::RGB, "rgb"}, {Mode::RGBA, "rgba"}, {Mode::CMYK, "cmyk"}};
  for (auto& c : cases)
    for (auto comp : {TiffCompression::Deflate, TiffCompression::LZW}) {
      Picture p = pattern(c.mode, 19, 7);
      std::string f = file("m.tif");
      write_tiff(f, p, opts(comp));
      std::string raw = run(std::string("/usr/bin/convert ") + f + " -depth 8 " + c.map + ":- 2>/dev/null");
      // Raw output has no header, so the sizes must match exactly: 19 * 7 * 4 = 532 bytes for
      // RGBA. This also keeps std::equal below from running past p.data.
      ASSERT_EQ(raw.size(), p.data.size()) << c.map;
      EXPECT_TRUE(std::equal(raw.begin(), raw.end(), p.data.begin(),
                             [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
          << c.map << " " << static_cast<int>(comp);
    }
}

TEST_F(TiffTest, ForeignLayoutsReadAsThePicture) {
  ASSERT_TRUE(have("tiffcp") && have("/usr/bin/convert")) << "tiffcp or ImageMagick is not installed";
  // Neither side is a multiple of 16, so the tiled copies have padded edge tiles. With three rows
  // per strip, 13 rows leave a last strip of one row.
  Picture rgb = pattern(Mode::RGB, 21, 13);
  std::string src = file("src.tif");
  write_tiff(src, rgb, opts(TiffCompression::None));
  // Same samples in other layouts: separate planes, tiles, big-endian, 16 bits.
  struct { const char* cmd; } cases[] = {
      {"tiffcp -p separate SRC DST"},
      {"tiffcp -t -w 16 -l 16 -c lzw SRC DST"},
      {"tiffcp -t -w 16 -l 16 -p separate SRC DST"},
      {"tiffcp -B -r 3 SRC DST"},
      {"/usr/bin/convert SRC -depth 16 DST"},
  };
  for (auto& c : cases) {
    std::string cmd = c.cmd, dst = file("dst.tif");
    cmd.replace(cmd.find("SRC"), 3, src);
    cmd.replace(cmd.find("DST"), 3, dst);
    ASSERT_EQ(std::system((cmd + " 2>/dev/null").c_str()), 0) << cmd;
    EXPECT_EQ(read_tiff(dst), rgb) << cmd;
    // Removed so that output left by one command cannot satisfy the check on the next.
    fs::remove(dst);
  }
  // Palette, bilevel and white-is-zero files become RGB and grey pictures.
  std::string pal = file("pal.tif"), bw = file("bw.tif"), wz = file("wz.tif");
  ASSERT_EQ(std::system(("/usr/bin/convert -size 4x2 xc:red -type Palette " + pal + " 2>/dev/null").c_str()), 0);
  Picture p = read_tiff(pal);
  ASSERT_EQ(p.mode, Mode::RGB);
  EXPECT_EQ((std::vector<uint8_t>{p.data[0], p.data[1], p.data[2]}), (std::vector<uint8_t>{255, 0, 0}));
  ASSERT_EQ(std::system(("/usr/bin/convert -size 9x2 xc:white -fill black -draw 'point 0,0' -type Bilevel " + bw +
                         " 2>/dev/null").c_str()), 0);
  p = read_tiff(bw);
  ASSERT_EQ(p.mode, Mode::L);
  EXPECT_EQ(p.data[0], 0);
  EXPECT_EQ(p.data[1], 255);
  // Index 17 is row 1, column 8. At one bit per pixel a row of 9 takes two bytes, so this pixel is
  // found only if rows start on byte boundaries.
  EXPECT_EQ(p.data[17], 255);
  // White-is-zero grey, made by hand: 0 is white.
  TiffBuilder b;
  b.add(256, 4, 1, 3);
  b.add(257, 4, 1, 1);
  b.add(258, 3, 1, 8);
  b.add(259, 3, 1, 1);
  b.add(262, 3, 1, 0);  // MinIsWhite
  b.add(273, 4, 1, 0);
  b.add(277, 3, 1, 1);
  b.add(278, 4, 1, 1);
  b.add(279, 4, 1, 3);
  // Entry 5 is StripOffsets (273), patched now that all nine entries exist and the offset is
  // final.
  b.entries[5].value = b.payload_offset();
  // The explicit length keeps the leading NUL, which would otherwise end the string at once.
  b.payload = std::string("\x00\x40\xff", 3);
  tools::write_file_atomic(wz, b.bytes());
  // The raster reports the photometric as stored; read_tiff inverts the samples, so 0x40 becomes
  // 255 - 64 = 191.
  EXPECT_EQ(read_tiff_raster(wz).photometric, kTiffMinIsWhite);
  p = read_tiff(wz);
  EXPECT_EQ((std::vector<uint8_t>{p.data[0], p.data[1], p.data[2]}), (std::vector<uint8_t>{255, 191, 0}));
}

TEST_F(TiffTest, RasterKeepsRawSamplesAndExtraPlanes) {
  Picture p = pattern(Mode::RGBA, 5, 3);
  std::string f = file("r.tif");
  write_tiff(f, p);
  TiffRaster r = read_tiff_raster(f);
  EXPECT_EQ(r.photometric, kTiffRGB);
  EXPECT_EQ(r.samplesPerPixel, 4);
  // Extra sample type 2 is unassociated alpha.
  EXPECT_EQ(r.extraSamples, std::vector<uint16_t>{2});
  EXPECT_EQ(r.data, p.data);
  r.bitsPerSample = 16;  // wrapped_u8 keeps the low byte of wider samples
  // Two samples, low byte first: 0x1234 and 0x00FF. The index passed to wrapped_u8 counts samples,
  // not bytes, so index 1 starts at byte 2.
  r.data = {0x34, 0x12, 0xFF, 0x00};
  EXPECT_EQ(r.wrapped_u8(0), 0x34);
  EXPECT_EQ(r.wrapped_u8(1), 0xFF);
}

TEST_F(TiffTest, CraftedSizesFailWithoutHugeAllocations) {
  // The payload is 64 bytes whatever size the tags claim, so only an 8 x 8 picture is consistent
  // with it.
  auto crafted = [&](uint32_t w, uint32_t h, uint32_t byteCount) {
    TiffBuilder b;
    b.add(256, 4, 1, w);      // ImageWidth
    b.add(257, 4, 1, h);      // ImageLength
    b.add(258, 3, 1, 8);      // BitsPerSample (one value serves all)
    b.add(259, 3, 1, 1);      // no compression
    b.add(262, 3, 1, 1);      // grey
    b.add(273, 4, 1, 0);      // StripOffsets, patched below
    b.add(277, 3, 1, 1);      // SamplesPerPixel
    b.add(278, 4, 1, h);      // RowsPerStrip: one strip
    b.add(279, 4, 1, byteCount);
    b.entries[5].value = b.payload_offset();
    b.payload = std::string(64, '\x7f');
    return b.bytes();
  };
  std::string f = file("c.tif");
  // Beyond the pixel limit: refused before reading.
  tools::write_file_atomic(f, crafted(100000, 100000, 64));
  // 100000 x 100000 is 10^10 pixels, and the limit raises ValueError, unlike the IOError for
  // missing data below.
  EXPECT_THROW(read_tiff_raster(f), tools::ValueError);
  // Within the limits, but the data is missing: libtiff's complaint, no crash.
  tools::write_file_atomic(f, crafted(16000, 16000, 64));
  ::testing::internal::CaptureStderr();
  try {
    read_tiff_raster(f);
    ADD_FAILURE() << "no error";
  } catch (const tools::IOError& e) {
    EXPECT_FALSE(e.message().empty());
    EXPECT_EQ(e.filename.value_or(""), f);
  }
  // libtiff's default handlers print to stderr; the text has to arrive in the exception alone.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // A tiny consistent file reads.
  tools::write_file_atomic(f, crafted(8, 8, 64));
  TiffRaster r = read_tiff_raster(f);
  EXPECT_EQ(r.data, std::vector<uint8_t>(64, 0x7f));
}

TEST_F(TiffTest, ErrorsCarryLibtiffsTextAndTheFile) {
  ::testing::internal::CaptureStderr();
  try {
    read_tiff(file("missing.tif"));
    ADD_FAILURE();
  } catch (const tools::IOError& e) {
    // 2 is ENOENT, no such file.
    EXPECT_EQ(e.errnum, 2);
  }
  std::string f = file("bad.tif");
  tools::write_file_atomic(f, "not a tiff file at all");
  try {
    read_tiff(f);
    ADD_FAILURE();
  } catch (const tools::IOError& e) {
    EXPECT_NE(e.message().find("Not a TIFF"), std::string::npos) << e.message();
    EXPECT_EQ(e.filename.value_or(""), f);
  }
  write_tiff(f, pattern(Mode::RGB, 40, 40), opts(TiffCompression::Deflate));
  std::string whole = tools::read_file(f);
  // The first third keeps the header, so the file still looks like a TIFF but breaks off later.
  tools::write_file_atomic(f, whole.substr(0, whole.size() / 3));
  EXPECT_THROW(read_tiff(f), tools::IOError);
  // The capture spans all three failures above, so none of them may print.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(TiffTest, FailedWritesLeaveNoTrace) {
  std::string f = file("keep.tif");
  tools::write_file_atomic(f, "old");
  EXPECT_THROW(write_tiff(f, Picture(Mode::RGB, 0, 0)), tools::ValueError);
  // A refused picture must leave the existing file's contents as they were.
  EXPECT_EQ(tools::read_file(f), "old");
  try {
    write_tiff(file("no/such/folder/x.tif"), pattern(Mode::RGB, 2, 2));
    ADD_FAILURE();
  } catch (const tools::IOError& e) {
    EXPECT_EQ(e.errnum, 2);
  }
  // Only keep.tif may remain: neither failed write leaves a temporary file, and the missing folder
  // is not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// 16384 x 16384 RGBA tiles in a 33 KB file that ends early: the read fails
// at the first missing tile, with the picture grown one tile band at a time.
TEST(TiffHostile, TruncatedTiledFileFails) {
  const std::string f = std::string(GLY_TEST_DIR) + "/tests/data/hostile/tiled-16384-truncated.tif";
  EXPECT_THROW(read_tiff_raster(f), tools::IOError);
  EXPECT_THROW(read_tiff(f), tools::IOError);
}

// 8192 one-row strips that all point at the same bytes: 73 KB describing a
// 64 MB picture are refused before anything is allocated.
TEST(TiffHostile, StripsSharingTheirBytesAreRefused) {
  const std::string f = std::string(GLY_TEST_DIR) + "/tests/data/hostile/shared-strips.tif";
  try {
    read_tiff_raster(f);
    ADD_FAILURE() << "read";
  } catch (const tools::IOError& e) {
    // Checking the text tells this refusal apart from other read failures that also raise IOError.
    EXPECT_NE(e.message().find("overlap"), std::string::npos) << e.message();
  }
}
