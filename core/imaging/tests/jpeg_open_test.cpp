/*
 * Decodes JPEG files made on the spot by ImageMagick and checks mode, size and samples, then feeds
 * the readers damaged or misnamed input. The fixture turns a string of convert arguments into a
 * file in its temporary directory, and the tests pass the path to the file readers or the loaded
 * bytes to decode_jpeg. Failures have to arrive as tools::IOError, most of them told apart by
 * message text or error number.
 */
#include "imaging/jpeg_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "imaging/open.h"
#include "imaging/png_io.h"
#include "imaging/tiff_io.h"
#include "testkit/tempdir.h"
#include "tools/errors.h"
#include "tools/files.h"

using namespace imaging;
namespace fs = std::filesystem;

namespace {

class JpegTest : public testkit::TempDirTest {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its input
    // files.
    ASSERT_EQ(std::system("test -x /usr/bin/convert"), 0) << "ImageMagick is not installed";
    TempDirTest::SetUp();
  }
  // A file made by ImageMagick from the arguments given.
  std::string make(const std::string& args, const std::string& name) {
    std::string f = (dir / name).string();
    // The arguments reach the shell as they stand, so a colour with parentheses or percent signs
    // must bring its own single quotes. Messages are dropped; only the exit status tells of a
    // failure.
    std::string cmd = "/usr/bin/convert " + args + " " + f + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return f;
  }
};

}  // namespace

TEST_F(JpegTest, ModesAndSamplesOfForeignFiles) {
  // Flat colours survive JPEG almost exactly, so the samples show that the
  // channels and the ink inversion are right.
  struct {
    // Expected values are percentages of 255: gray40 gives 102, and 10% cyan gives 25.5, hence 26.
    // For CMYK, 255 therefore means full ink.
    const char* args;
    Mode mode;
    std::vector<int> px;
  } cases[] = {
      {"-size 16x8 xc:gray40 -type Grayscale -quality 100", Mode::L, {102}},
      {"-size 16x8 xc:'rgb(200,30,90)' -quality 100", Mode::RGB, {200, 30, 90}},
      {"-size 16x8 xc:'cmyk(10%,20%,70%,5%)' -colorspace CMYK -quality 100", Mode::CMYK, {26, 51, 179, 13}},
  };
  int i = 0;
  for (auto& c : cases) {
    std::string f = make(c.args, "c" + std::to_string(i++) + ".jpg");
    Picture p = read_jpeg(f);
    EXPECT_EQ(p.mode, c.mode) << c.args;
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.height, 8);
    // Fatal, because the loop below indexes one sample per expected band.
    ASSERT_EQ(p.data.size(), 16u * 8u * c.px.size());
    for (size_t k = 0; k < c.px.size(); ++k) EXPECT_NEAR(p.px(5, 3)[k], c.px[k], 3) << c.args << " band " << k;
    EXPECT_EQ(open_picture(f), p);
  }
}

TEST_F(JpegTest, BrokenFilesFailWithTheReadersText) {
  std::string f = make("-size 40x40 gradient:red-blue -quality 90", "g.jpg");
  std::string bytes = tools::read_file(f);
  EXPECT_THROW(decode_jpeg("plain text"), tools::IOError);
  try {
    decode_jpeg(bytes.substr(0, 20));
    FAIL();
  } catch (const tools::IOError& e) {
    EXPECT_NE(std::string(e.what()).find("broken JPEG file"), std::string::npos) << e.what();
  }
}

TEST_F(JpegTest, OpenRecognisesTheFormatByContent) {
  Picture rgba(Mode::RGBA, 3, 2, 77);
  std::string png = (dir / "named.jpg").string();  // a PNG under a JPEG name
  write_png(png, rgba);
  EXPECT_EQ(open_picture(png), rgba);
  std::string tif = (dir / "t.tif").string();
  Picture grey(Mode::L, 5, 4, 9);
  write_tiff(tif, grey);
  EXPECT_EQ(open_picture(tif), grey);

  std::string other = (dir / "x.png").string();
  // The name says PNG and the first bytes say GIF, so neither may lead to a picture.
  tools::write_file_atomic(other, "GIF89a not really");
  try {
    open_picture(other);
    FAIL();
  } catch (const tools::IOError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot identify image file"), std::string::npos) << e.what();
  }
  try {
    open_picture((dir / "missing.png").string());
    FAIL();
  } catch (const tools::IOError& e) {
    // 2 is ENOENT: a missing file must stay distinct from an unrecognised one.
    EXPECT_EQ(e.errnum, 2);
  }
}

namespace {
// The bytes of a file cut to `keep` bytes, or with its frame header claiming
// width x height.
std::string patched(const std::string& bytes, size_t keep, int width, int height) {
  std::string b = bytes.substr(0, keep);
  // The bound keeps b[i + 8] inside the string, even for very short input. Frame headers are 0xFF
  // followed by 0xC0 to 0xCF, but 0xC4 in that range marks a Huffman table. A width of 0 leaves
  // the header alone.
  for (size_t i = 0; i + 9 < b.size(); ++i)
    if (static_cast<uint8_t>(b[i]) == 0xFF && (static_cast<uint8_t>(b[i + 1]) & 0xF0) == 0xC0 &&
        static_cast<uint8_t>(b[i + 1]) != 0xC4 && width > 0) {
      // Two marker bytes, two of length and one of precision come before the height, then the
      // width, both big-endian: 16384 is stored as 0x40, 0x00.
      b[i + 5] = static_cast<char>(height >> 8);
      b[i + 6] = static_cast<char>(height & 0xFF);
      b[i + 7] = static_cast<char>(width >> 8);
      b[i + 8] = static_cast<char>(width & 0xFF);
      break;
    }
  return b;
}
}  // namespace

// A progressive file whose frame claims 16384 x 16384 in a few hundred
// bytes, and files cut short: each fails instead of giving a grey picture.
TEST_F(JpegTest, FilesThatCannotHoldTheirPictureFail) {
  const std::string small = tools::read_file(make("-size 32x32 plasma:fractal -seed 1 -interlace JPEG -quality 80", "p.jpg"));
  ASSERT_LT(small.size(), 4096u);
  // Shows that the file is sound before patching, so the failure below comes from the claimed size
  // alone.
  EXPECT_NO_THROW(decode_jpeg(small));
  std::string claims = patched(small, small.size(), 16384, 16384);
  try {
    decode_jpeg(claims);
    ADD_FAILURE() << "decoded";
  } catch (const tools::IOError& e) {
    EXPECT_NE(e.message().find("too short"), std::string::npos) << e.message();
  }
  for (const char* args : {"-size 256x256 plasma:fractal -seed 2 -quality 90",
                           "-size 256x256 plasma:fractal -seed 3 -interlace JPEG -quality 90"}) {
    const std::string whole = tools::read_file(make(args, "t.jpg"));
    EXPECT_NO_THROW(decode_jpeg(whole)) << args;
    EXPECT_THROW(decode_jpeg(patched(whole, whole.size() / 2, 0, 0)), tools::IOError) << args;
  }
}
