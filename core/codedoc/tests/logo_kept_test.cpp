// The logo stays in the design through the sequences that set its size to 0
// for a while: the size field at 0 and back, and a Maximize whose plain code
// fails (its check runs at size 0). Every picture the user gets afterwards
// shows the logo's own pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "codedoc/document.h"
#include "design_fixture.h"
#include "imaging/open.h"
#include "imaging/png_io.h"
#include "testkit/logo.h"
#include "testkit/tempdir.h"

namespace {

using namespace codedoc;

// testkit::logo's deep blue centre.
bool logo_blue(const uint8_t* p) { return p[0] == 20 && p[1] == 40 && p[2] == 140; }

int count(const imaging::Picture& pic, const std::function<bool(const uint8_t*)>& f) {
  int n = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) n += f(pic.px(x, y)) ? 1 : 0;
  return n;
}

// Pixels where the two pictures differ.
int differing(const imaging::Picture& a, const imaging::Picture& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.bands(), b.bands());
  int n = 0;
  for (int y = 0; y < std::min(a.height, b.height); ++y)
    for (int x = 0; x < std::min(a.width, b.width); ++x)
      n += std::equal(a.px(x, y), a.px(x, y) + a.bands(), b.px(x, y)) ? 0 : 1;
  return n;
}

const char* const kText = "https://www.example.com/a/logo/stays";

class LogoKept : public codedoc_test::ProjectDirTest {
 protected:
  // As the content pane's Generate: settings into the document, encode,
  // the view and the edit picture.
  static void generate(CodeDocument& d) {
    d.set_params(static_cast<int>(appconf::qr().attr("version").as_int()),
                 static_cast<int>(appconf::qr().attr("ecl").as_int()));
    d.data_set(appconf::qri().attr("dataSymString").as_text());
    d.make_q();
  }

  // The edit picture of the document's matrix without the logo.
  static imaging::Picture edit_without_logo(CodeDocument& d) {
    const tools::Value size = appconf::qri().attr("overlaySizeX");
    appconf::qri().set_attr("overlaySizeX", 0);
    imaging::Picture plain = *d.renderer->to_rgb_image(*d.Q);
    appconf::qri().set_attr("overlaySizeX", size);
    return plain;
  }

  // The logo's pixels in the view picture, the edit picture (where it lies at
  // half strength over the tiles) and the PNG written from the view picture,
  // as the export writes it.
  void expect_logo(CodeDocument& d, const std::string& when) {
    SCOPED_TRACE(when);
    PicturePtr view = d.get_image_view();
    PicturePtr edit = d.get_image_edit();
    // A 150-pixel disc whose inner 55 % are the blue: about 5,000 pixels.
    EXPECT_GT(count(*view, logo_blue), 4000);
    // The whole disc, ring included: about 17,000 pixels.
    EXPECT_GT(differing(*edit, edit_without_logo(d)), 12000);
    const std::string png = file("export.png");
    imaging::export_png(png, *view, 300);
    EXPECT_GT(count(imaging::open_picture(png), logo_blue), 4000);
    EXPECT_NO_THROW(d.scan_test({.last = true}));
  }
  // Version 7 at level H with the text, as the project holds them.
  static void code_settings() {
    appconf::qr().set_attr("version", 7);
    appconf::qr().set_attr("ecl", ErrorCorrectLevel::H);
    appconf::qri().set_attr("dataSymString", kText);
  }
  // The logo at the size 150, generated, in every picture the user gets.
  void generate_with_logo(CodeDocument& d, const std::string& when) {
    appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(200));
    appconf::qri().set_attr("overlaySizeX", 150);
    generate(d);
    expect_logo(d, when);
  }
  static void expect_no_logo(CodeDocument& d) {
    EXPECT_EQ(count(*d.get_image_view(), logo_blue), 0);
    EXPECT_EQ(differing(*d.get_image_edit(), edit_without_logo(d)), 0);
  }
};

TEST_F(LogoKept, UnderEveryMaskTheLogoComesBackAfterSizeZero) {
  // The default mask first: it prepares the overlay while it encodes.
  ASSERT_EQ(appconf::qr().attr("maskPattern").as_int(), appconf::MASK_OPT_A);
  for (int mask : {appconf::MASK_OPT_A, appconf::MASK_OPT_B, appconf::MASK_SETTING_AUTO, 2}) {
    SCOPED_TRACE("mask " + std::to_string(mask));
    appconf::qr().set_attr("maskPattern", mask);
    code_settings();
    CodeDocument d;
    generate_with_logo(d, "size 150");
    const std::optional<int> pattern = d.optPattern;
    appconf::qri().set_attr("overlaySizeX", 0);
    generate(d);
    expect_no_logo(d);
    appconf::qri().set_attr("overlaySizeX", 150);
    generate(d);
    expect_logo(d, "size 0 and back to 150");
    // The optimised masks search against the logo again, as at first.
    EXPECT_EQ(d.optPattern, pattern);

    // A logo chosen while the size is 0 is made without a canvas.
    appconf::qri().set_attr("overlaySizeX", 0);
    appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(200));
    generate(d);
    expect_no_logo(d);
    appconf::qri().set_attr("overlaySizeX", 150);
    generate(d);
    EXPECT_EQ(d.optPattern, pattern);
    expect_logo(d, "logo chosen at size 0, then 150");
  }
}

TEST_F(LogoKept, AFailedMaximizeLeavesTheLogoInTheNextGeneration) {
  code_settings();
  CodeDocument d;
  generate_with_logo(d, "before");
  // The plain code fails its check (the project text is another one): the
  // search ends there, with the size from before.
  appconf::qri().set_attr("dataSymString", "another text");
  EXPECT_THROW(d.maximize_overlay(), ExceptionMaximizePlainCodeNotWorking);
  EXPECT_EQ(appconf::qri().attr("overlaySizeX").as_int(), 150);
  appconf::qri().set_attr("dataSymString", kText);
  generate(d);
  expect_logo(d, "after the failed Maximize");
}

}  // namespace
