// The export form of PNG files: opaque RGBA as RGB, the resolution kept, the
// pixels as given, checked by ImageMagick and libpng as independent readers.
#include <gtest/gtest.h>
#include <png.h>

#include <random>

#include "imaging/png_io.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "tools/files.h"

using namespace imaging;

namespace {
class PngExport : public testkit::TempDirTest {};

// A code-like picture: 12-pixel modules of black and white, opaque.
Picture modules(int n) {
  Picture p(Mode::RGBA, n * 12, n * 12, 255);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (((x / 12) * 7 + (y / 12) * 3) % 5 < 2)
        for (int c = 0; c < 3; ++c) p.data[(static_cast<size_t>(y) * p.width + x) * 4 + c] = 0;
  return p;
}
}  // namespace

TEST_F(PngExport, OpaqueAsRgbWithResolution) {
  const Picture rgba = modules(45);
  export_png(file("a.png"), rgba, 300.0);
  Picture back = read_png(file("a.png"));
  ASSERT_EQ(back.mode, Mode::RGB);
  for (size_t i = 0, j = 0; i < rgba.data.size(); i += 4, j += 3)
    ASSERT_TRUE(back.data[j] == rgba.data[i] && back.data[j + 1] == rgba.data[i + 1] && back.data[j + 2] == rgba.data[i + 2]);
  // Colour type 2 (RGB); 300 dpi is 11811 pixels a metre.
  EXPECT_EQ(testkit::run("identify -format '%[png:IHDR.color-type-orig] %[png:pHYs]' '" + file("a.png") + "'"),
            "2 x_res=11811, y_res=11811, units=1");

  // A picture with any transparency keeps its alpha; RGB stays RGB.
  Picture translucent = rgba;
  translucent.data[3] = 254;
  EXPECT_EQ(decode_png(encode_png_export(translucent)), translucent);
  Picture rgb(Mode::RGB, 3, 2, 9);
  EXPECT_EQ(decode_png(encode_png_export(rgb)), rgb);
}

namespace {

// libpng's own reading of a PNG file in memory, in the file's own format.
Picture libpng_read(const std::string& bytes) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) throw std::runtime_error(img.message);
  Mode mode = Mode::RGB;
  switch (img.format) {
    case PNG_FORMAT_GRAY: mode = Mode::L; break;
    case PNG_FORMAT_GA: mode = Mode::LA; break;
    case PNG_FORMAT_RGB: mode = Mode::RGB; break;
    case PNG_FORMAT_RGBA: mode = Mode::RGBA; break;
    default: throw std::runtime_error("unexpected format");
  }
  Picture p(mode, static_cast<int>(img.width), static_cast<int>(img.height));
  if (!png_image_finish_read(&img, nullptr, p.data.data(), 0, nullptr)) throw std::runtime_error(img.message);
  return p;
}

Picture noise(Mode mode, int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  Picture p(mode, w, h);
  for (uint8_t& v : p.data) v = static_cast<uint8_t>(rng());
  return p;
}

}  // namespace

// The export form's own deflate: every kind of picture reads back as given
// with libpng (and zlib's inflate), and ImageMagick finds nothing to report.
TEST_F(PngExport, TheExportFormDecodesToThePixelsGiven) {
  Picture styled = modules(45);
  for (int y = 0; y < styled.height; ++y)  // anti-aliased edges: greys between the runs
    for (int x = 0; x < styled.width; x += 12) styled.px(x, y)[0] = static_cast<uint8_t>(x * 7 + y);
  Picture logo = modules(41);
  const Picture photo = noise(Mode::RGBA, 150, 150, 3);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) {
      std::copy_n(photo.px(x, y), 3, logo.px(x + 170, y + 170));
    }
  struct Case {
    const char* name;
    Picture pic;
  } cases[] = {
      {"code", modules(45)},
      {"styled code", styled},
      {"code with a photo", logo},
      {"translucent", [] { Picture p = modules(21); p.data[3] = 7; return p; }()},
      {"grey noise", noise(Mode::L, 97, 31, 1)},
      {"grey and alpha", noise(Mode::LA, 40, 40, 2)},
      {"RGB noise over several blocks", noise(Mode::RGB, 600, 300, 4)},
      {"rows wider than the window", [] { Picture p(Mode::RGB, 12000, 3, 200); p.px(5, 1)[1] = 9; return p; }()},
      {"one pixel", Picture(Mode::RGB, 1, 1, 77)},
      {"flat", Picture(Mode::L, 300, 200, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = encode_png_export(c.pic, 300.0);
    Picture want = c.pic;
    bool opaque = want.mode == Mode::RGBA;
    for (size_t i = 3; opaque && i < c.pic.data.size(); i += 4) opaque = c.pic.data[i] == 255;
    if (opaque) {  // written as RGB
      want = Picture(Mode::RGB, c.pic.width, c.pic.height);
      for (size_t i = 0, j = 0; i < c.pic.data.size(); i += 4, j += 3) std::copy_n(&c.pic.data[i], 3, &want.data[j]);
    }
    EXPECT_EQ(libpng_read(bytes), want);
    EXPECT_EQ(decode_png(bytes), want);
    const std::string f = file("case.png");
    tools::write_file_atomic(f, bytes);
    EXPECT_TRUE(testkit::have("identify")) << "identify is not installed";
    EXPECT_EQ(testkit::run("identify -regard-warnings -format '%w %h' '" + f + "' 2>&1"),
              std::to_string(c.pic.width) + " " + std::to_string(c.pic.height));
  }
}
