#include "imaging/png_plain.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "imaging/png_io.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "tools/errors.h"
#include "tools/files.h"

using namespace imaging;
using testkit::have;
using testkit::run;

namespace {

Picture noise(Mode m, int w, int h, unsigned seed) {
  std::mt19937 g(seed);
  Picture p(m, w, h);
  for (auto& v : p.data) v = static_cast<uint8_t>(g());
  return p;
}

// Modules of 12 pixels with a border, as a rendered code looks.
Picture modules(Mode m, int w, int h) {
  Picture p(m, w, h, 255);
  for (int y = 24; y < h - 24; ++y)
    for (int x = 24; x < w - 24; ++x)
      if ((x / 12 * 7 + y / 12 * 3) % 5 < 2)
        for (int c = 0; c < p.bands() && c < 3; ++c) p.px(x, y)[c] = static_cast<uint8_t>(40 * c);
  return p;
}

// The bytes of a PNG file with one byte of the named chunk's data changed.
std::string damaged(std::string png, const char* chunk) {
  const size_t at = png.find(chunk);
  if (at == std::string::npos) return png;
  png[at + 4] = static_cast<char>(png[at + 4] ^ 0x55);
  return png;
}

class PngPlainTest : public testkit::TempDirTest {};

}  // namespace

// libpng's own files (adaptive filtering uses all five filters on noise, the
// export form the Up filter) read by the quick reader as they were written.
TEST(PngPlain, ReadsWhatLibpngWrites) {
  for (Mode m : {Mode::L, Mode::LA, Mode::RGB, Mode::RGBA})
    for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {33, 20}, {97, 61}})
      for (const Picture& p : {noise(m, w, h, static_cast<unsigned>(w * 10 + h)), modules(m, w + 50, h + 50)}) {
        for (const std::string& file : {encode_png(p, 300.0), encode_png_export(p, 300.0)}) {
          Picture q;
          ASSERT_TRUE(decode_png_plain(file, q)) << mode_name(m) << " " << p.width << "x" << p.height;
          // The export writes an opaque RGBA picture as RGB.
          if (m == Mode::RGBA && q.mode == Mode::RGB) {
            Picture rgb(Mode::RGB, p.width, p.height);
            for (size_t i = 0, n = static_cast<size_t>(p.width) * p.height; i < n; ++i)
              std::copy_n(&p.data[i * 4], 3, &rgb.data[i * 3]);
            EXPECT_EQ(q, rgb);
          } else {
            EXPECT_EQ(q, p) << mode_name(m) << " " << p.width << "x" << p.height;
          }
        }
      }
}

// ImageMagick's files with each filter alone and its adaptive choice, in the
// four plain colour types.
TEST_F(PngPlainTest, ReadsImageMagicksFilesWithEveryFilter) {
  ASSERT_TRUE(have("/usr/bin/convert")) << "ImageMagick is not installed";
  struct {
    Mode mode;
    const char* map;
    int colourType;
  } kinds[] = {{Mode::L, "gray", 0}, {Mode::LA, "graya", 4}, {Mode::RGB, "rgb", 2}, {Mode::RGBA, "rgba", 6}};
  for (const auto& k : kinds) {
    Picture p = noise(k.mode, 45, 17, static_cast<unsigned>(k.colourType));
    if (k.mode == Mode::L) p = modules(Mode::L, 60, 60);  // a grey picture ImageMagick keeps at 8 bits
    const std::string raw = file("p.raw");
    tools::write_file_atomic(raw, std::string(p.data.begin(), p.data.end()));
    for (int filter = 0; filter <= 5; ++filter) {
      const std::string png = file("p.png");
      const std::string cmd = "/usr/bin/convert -size " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                              " -depth 8 " + k.map + ":" + raw + " -define png:compression-filter=" +
                              std::to_string(filter) + " -define png:color-type=" + std::to_string(k.colourType) +
                              " -define png:bit-depth=8 PNG:" + png + " 2>&1";
      run(cmd);
      const std::string bytes = tools::read_file(png);
      Picture q;
      ASSERT_TRUE(decode_png_plain(bytes, q)) << k.map << " filter " << filter;
      EXPECT_EQ(q, p) << k.map << " filter " << filter;
    }
  }
}

// Other kinds go to libpng, which reads them (or names their damage) as before.
TEST_F(PngPlainTest, LeavesOtherFilesToLibpng) {
  const Picture rgb = modules(Mode::RGB, 80, 80);
  const std::string good = encode_png_export(rgb, 300.0);
  Picture q;
  // Damage in the image data, its checksum, a cut file: libpng's errors.
  for (const std::string& bad : {damaged(good, "IDAT"), good.substr(0, good.size() - 20), good.substr(0, 40)}) {
    EXPECT_FALSE(decode_png_plain(bad, q));
    EXPECT_THROW(decode_png(bad), tools::IOError);
  }
  // A damaged ancillary chunk: libpng drops the chunk and reads the picture.
  const std::string badPhys = damaged(good, "pHYs");
  EXPECT_FALSE(decode_png_plain(badPhys, q));
  EXPECT_EQ(decode_png(badPhys), rgb);

  ASSERT_TRUE(have("/usr/bin/convert")) << "ImageMagick is not installed";
  const std::string raw = file("p.raw"), png = file("p.png");
  tools::write_file_atomic(raw, std::string(rgb.data.begin(), rgb.data.end()));
  for (const char* args : {"-type Palette PNG8:", "-depth 16 PNG48:", "-interlace PNG PNG24:"}) {
    run("/usr/bin/convert -size 80x80 -depth 8 rgb:" + raw + " " + args + png + " 2>&1");
    const std::string bytes = tools::read_file(png);
    EXPECT_FALSE(decode_png_plain(bytes, q)) << args;
    EXPECT_EQ(decode_png(bytes), rgb) << args;
  }
}
