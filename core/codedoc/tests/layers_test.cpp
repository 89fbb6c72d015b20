// Dark and light pictures in a design, handed over as the "Dark image" and
// "Light image" thumbnails hand them (and as a loaded project does): the PNG
// written from the design, laid over white as a viewer or printer shows it,
// decodes with zbar and with zxing-cpp, and the scan check says so exactly
// when it does. The pictures are made by ImageMagick (make_layer_pictures.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "backdrop/backdrop.h"
#include "codedoc/document.h"
#include "imaging/open.h"
#include "imaging/png_io.h"
#include "testkit/tempdir.h"
#include "testkit/zbar.h"
#include "testkit/zxing.h"
#include "thumbstrip/thumbstrip.h"

namespace {

using namespace codedoc;
namespace fs = std::filesystem;

const fs::path& pictures() {
  static const fs::path dir = [] {
    fs::path d = testkit::temp_folder().string() + "_layers";
    fs::remove_all(d);
    const std::string cmd = std::string(GLY_TEST_DIR) + "/tests/make_layer_pictures.sh '" + d.string() + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_layer_pictures.sh failed");
    return d;
  }();
  return dir;
}

imaging::Picture picture(const std::string& name) { return imaging::open_picture((pictures() / name).string()); }

// The grey a viewer shows: every pixel laid over white by its alpha, in
// plain double arithmetic of its own.
std::vector<uint8_t> seen_over_white(const imaging::Picture& p) {
  std::vector<uint8_t> g(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* q = p.px(x, y);
      const double a = p.bands() == 4 ? q[3] / 255.0 : 1.0;
      double rgb[3];
      for (int c = 0; c < 3; ++c) rgb[c] = q[p.bands() >= 3 ? c : 0] * a + 255.0 * (1 - a);
      g[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2] + 0.5);
    }
  return g;
}

enum class Route { THUMBNAIL, PROJECT };

// The picture as it reaches the layer: through the thumbnail's preparation
// (transparent pixels recoloured), or as a loaded project sets it.
PicturePtr handed_over(const imaging::Picture& p, Route r, const char* background) {
  return r == Route::THUMBNAIL ? thumbstrip::prepare_picture(p, std::string(background)) : backdrop::to_rgba(p);
}

class PictureLayers : public testkit::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    appconf::new_project();
    appconf::guiMain() = nullptr;
    appconf::ws().overlay.reset();
  }
  void TearDown() override {
    backdrop::set_foreground(nullptr);
    backdrop::set_background(nullptr);
    TempDirTest::TearDown();
  }
  static void design(CodeDocument& d, const std::string& text) {
    appconf::qr().set_attr("version", 4);
    appconf::qr().set_attr("ecl", ErrorCorrectLevel::M);
    d.set_params(4, ErrorCorrectLevel::M);
    appconf::qri().set_attr("dataSymString", text);
    d.data_set(text);
    d.make_q();
  }
  // The design written as the batch writes it, and read back from the file.
  imaging::Picture written(CodeDocument& d, const std::string& name) {
    const std::string png = file(name);
    imaging::export_png(png, *d.get_image_view({.last = true}), 300);
    return imaging::read_png(png);
  }
};

const char* const kText = "https://example.com/dark-and-light";

TEST_F(PictureLayers, DarkPicturesWithTransparencyOrPureRedKeepEveryDarkModule) {
  for (const char* dark : {"dark_transparent.png", "dark_red.png"})
    for (bool withLight : {false, true})
      for (Route route : {Route::THUMBNAIL, Route::PROJECT}) {
        SCOPED_TRACE(std::string(dark) + (withLight ? " with the light picture" : " alone") +
                     (route == Route::THUMBNAIL ? ", thumbnail" : ", project"));
        CodeDocument d;
        design(d, kText);
        backdrop::set_foreground(handed_over(picture(dark), route, "dark"));
        backdrop::set_background(withLight ? handed_over(picture("light.png"), route, "light") : nullptr);
        d.make_q();
        EXPECT_NO_THROW(d.scan_test({.last = false}));

        const imaging::Picture f = written(d, "code.png");
        const std::vector<uint8_t> grey = seen_over_white(f);
        EXPECT_EQ(testkit::zbar_qr_symbols(grey, f.width, f.height), std::vector<std::string>{kText});
        EXPECT_EQ(testkit::zxing_qr_symbols(grey, f.width, f.height), std::vector<std::string>{kText});
        // The middle of the top left finder pattern (module 3, 3 behind a
        // border of 2 modules of 12 pixels) is dark as seen, and opaque.
        EXPECT_LT(grey[static_cast<size_t>(66) * static_cast<size_t>(f.width) + 66], 100);
        if (f.bands() == 4) {
          EXPECT_EQ(f.px(66, 66)[3], 255);
        }
        if (std::string(dark) == "dark_red.png") {
          // The brand colour is in the dark modules of the red stripes.
          bool red = false;
          for (int y = 0; y < f.height && !red; ++y)
            for (int x = 0; x < 60 && !red; ++x) {
              const uint8_t* q = f.px(x, y);
              red = q[0] == 255 && q[1] == 0 && q[2] == 0;
            }
          EXPECT_TRUE(red);
        }
      }
}

TEST_F(PictureLayers, ADesignMadeUnreadableOnPurposeFailsTheCheck) {
  for (bool withLight : {false, true})
    for (Route route : {Route::THUMBNAIL, Route::PROJECT}) {
      SCOPED_TRACE(std::string(withLight ? "with the light picture" : "alone") +
                   (route == Route::THUMBNAIL ? ", thumbnail" : ", project"));
      CodeDocument d;
      design(d, kText);
      backdrop::set_foreground(handed_over(picture("dark_white.png"), route, "dark"));
      backdrop::set_background(withLight ? handed_over(picture("light.png"), route, "light") : nullptr);
      d.make_q();
      try {
        d.scan_test({.last = false});
        ADD_FAILURE() << "the check passed an unreadable design";
      } catch (const std::exception& e) {
        EXPECT_TRUE(in_code_errors(e)) << e.what();
      }
      const imaging::Picture f = written(d, "white.png");
      EXPECT_EQ(testkit::zbar_qr_symbols(seen_over_white(f), f.width, f.height), std::vector<std::string>{});
    }
}

// A light picture with a transparent ground, alone and under a dark picture
// with one: the RGBA file keeps the ground transparent where light modules
// lie on it, the disc's light modules are opaque in its colour, the dark
// modules stay dark and opaque, and the code laid over white decodes.
TEST_F(PictureLayers, ALightPictureKeepsItsTransparentGroundInTheRgbaFile) {
  for (bool withDark : {false, true})
    for (Route route : {Route::THUMBNAIL, Route::PROJECT}) {
      SCOPED_TRACE(std::string(withDark ? "with the dark picture" : "alone") +
                   (route == Route::THUMBNAIL ? ", thumbnail" : ", project"));
      CodeDocument d;
      design(d, kText);
      backdrop::set_foreground(withDark ? handed_over(picture("dark_transparent.png"), route, "dark") : nullptr);
      backdrop::set_background(handed_over(picture("light_transparent.png"), route, "light"));
      d.make_q();
      EXPECT_NO_THROW(d.scan_test({.last = false}));

      const imaging::Picture f = written(d, "ground.png");
      ASSERT_EQ(f.bands(), 4);
      // The border's corner: light modules outside the disc.
      EXPECT_EQ(f.px(3, 3)[3], 0);
      EXPECT_EQ(f.px(f.width - 4, f.height - 4)[3], 0);
      bool disc = false;
      for (int y = f.height / 2 - 30; y < f.height / 2 + 30; ++y)
        for (int x = f.width / 2 - 30; x < f.width / 2 + 30; ++x) {
          const uint8_t* q = f.px(x, y);
          disc = disc || (q[0] == 0xff && q[1] == 0xf0 && q[2] == 0xc0 && q[3] == 255);
        }
      EXPECT_TRUE(disc) << "no opaque light module in the disc's colour";
      // The middle of the top left finder pattern: dark and opaque.
      EXPECT_EQ(f.px(66, 66)[3], 255);
      const std::vector<uint8_t> grey = seen_over_white(f);
      EXPECT_LT(grey[static_cast<size_t>(66) * static_cast<size_t>(f.width) + 66], 100);
      EXPECT_EQ(testkit::zbar_qr_symbols(grey, f.width, f.height), std::vector<std::string>{kText});
      EXPECT_EQ(testkit::zxing_qr_symbols(grey, f.width, f.height), std::vector<std::string>{kText});
    }
}

// A light picture whose colour is dark where it is fully transparent: a
// viewer shows those light modules white, and so must the check.
TEST_F(PictureLayers, TheCheckSeesTheWrittenPictureLaidOverWhite) {
  CodeDocument d;
  design(d, kText);
  imaging::Picture light(imaging::Mode::RGBA, 240, 240);
  for (size_t i = 0; i < light.data.size(); i += 4)
    light.data[i] = 1, light.data[i + 1] = 0, light.data[i + 2] = 0, light.data[i + 3] = 0;  // as black as the dark ones
  backdrop::set_background(backdrop::to_rgba(light));
  d.make_q();
  EXPECT_NO_THROW(d.scan_test({.last = false}));
  EXPECT_NO_THROW(d.scan_test({.last = true, .healAP = true}));
  const imaging::Picture f = written(d, "clear.png");
  ASSERT_EQ(f.bands(), 4);  // the transparency is in the file
  const std::vector<uint8_t> grey = seen_over_white(f);
  EXPECT_EQ(testkit::zbar_qr_symbols(grey, f.width, f.height), std::vector<std::string>{kText});
  EXPECT_EQ(testkit::zxing_qr_symbols(grey, f.width, f.height), std::vector<std::string>{kText});
}

}  // namespace
