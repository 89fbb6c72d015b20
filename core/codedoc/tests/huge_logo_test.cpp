// A logo hundreds of times wider than the code: the largest size the design
// options pane stores after a module size change 1 -> 99 (495,098 pixels),
// at module size 99, set in the design and read from a project file. The
// design is made from the logo's part on the code alone, in memory bounded
// by the code's size: the test runs under an address-space limit of 1.5 GiB
// above what the process had (the whole logo would take 980 GB).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "appconf/appconf.h"
#include "backdrop/backdrop.h"
#include "codedoc/document.h"
#include "logolayer/logolayer.h"
#include "testkit/logo.h"
#include "testkit/tempdir.h"

namespace {

using namespace codedoc;

constexpr int64_t kLargestSize = 495098;

// The process's address space now, in bytes (/proc/self/statm counts pages).
uint64_t address_space() {
  std::ifstream in("/proc/self/statm");
  uint64_t pages = 0;
  in >> pages;
  return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// testkit::logo's deep blue centre.
bool logo_blue(const uint8_t* p) { return p[0] == 20 && p[1] == 40 && p[2] == 140; }

int64_t count_blue(const imaging::Picture& pic) {
  int64_t n = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) n += logo_blue(pic.px(x, y)) ? 1 : 0;
  return n;
}

class HugeLogo : public testkit::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    appconf::new_project();
    appconf::guiMain() = nullptr;
    backdrop::install();
    logolayer::install();
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before_), 0);
    rlimit lowered = before_;
    lowered.rlim_cur = address_space() + (uint64_t{3} << 29);
    if (before_.rlim_max != RLIM_INFINITY && lowered.rlim_cur > before_.rlim_max) lowered.rlim_cur = before_.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
  }
  void TearDown() override {
    ::setrlimit(RLIMIT_AS, &before_);
    appconf::ws().overlay.reset();
    appconf::new_project();
    TempDirTest::TearDown();
  }

  // Version 2 (25 modules) at module size 99 with its border of 2 modules:
  // a code picture of 2,871 pixels square.
  static void design() {
    appconf::qr().set_attr("version", 2);
    appconf::qr().set_attr("ecl", ErrorCorrectLevel::M);
    appconf::qr().set_attr("moduleSizePixels", 99);
    appconf::qri().set_attr("dataSymString", "https://www.example.com/");
  }

  // As the content pane's Generate: settings into the document, encode (the
  // optimised mask searches against the logo), the view and the edit picture.
  static void generate(CodeDocument& d, PicturePtr& view, PicturePtr& edit) {
    d.set_params(static_cast<int>(appconf::qr().attr("version").as_int()),
                 static_cast<int>(appconf::qr().attr("ecl").as_int()));
    d.data_set(appconf::qri().attr("dataSymString").as_text());
    d.make_q();
    view = d.get_image_view();
    edit = d.get_image_edit();
  }

  // The logo's blue centre covers the whole code picture, in the view at
  // full strength; the edit picture shows the modules through it.
  static void expect_logo_everywhere(const PicturePtr& view, const PicturePtr& edit) {
    ASSERT_TRUE(view);
    ASSERT_TRUE(edit);
    EXPECT_EQ(view->width, 2871);
    EXPECT_EQ(count_blue(*view), int64_t{view->width} * view->height);
    EXPECT_EQ(count_blue(*edit), 0);
    const auto& ol = *appconf::ws().overlay;
    ASSERT_TRUE(ol.box);
    EXPECT_EQ(ol.box->x1, 0);
    EXPECT_EQ(ol.box->x2, 2871);
  }

  rlimit before_{};
};

TEST_F(HugeLogo, DesignWithTheLargestLogoSize) {
  ASSERT_EQ(appconf::qr().attr("maskPattern").as_int(), appconf::MASK_OPT_A);
  design();
  CodeDocument d;
  appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(200));
  appconf::qri().set_attr("overlaySizeX", kLargestSize);
  PicturePtr view, edit;
  ASSERT_NO_THROW(generate(d, view, edit));
  expect_logo_everywhere(view, edit);

  // No logo for a while, then the largest size again.
  appconf::qri().set_attr("overlaySizeX", 0);
  ASSERT_NO_THROW(generate(d, view, edit));
  EXPECT_EQ(count_blue(*view), 0);
  appconf::qri().set_attr("overlaySizeX", kLargestSize);
  ASSERT_NO_THROW(generate(d, view, edit));
  expect_logo_everywhere(view, edit);
}

TEST_F(HugeLogo, ProjectFileWithTheLargestLogoSize) {
  design();
  const std::string file = this->file("huge-logo.gly");
  {
    CodeDocument d;
    appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(200));
    appconf::qri().set_attr("overlaySizeX", kLargestSize);
    appconf::save(file);
  }
  appconf::new_project();
  appconf::ws().overlay.reset();
  CodeDocument d;  // the overlay loading builds measures against the document
  ASSERT_NO_THROW(appconf::load(file));
  EXPECT_EQ(appconf::qri().attr("overlaySizeX").as_int(), kLargestSize);
  EXPECT_EQ(appconf::qr().attr("moduleSizePixels").as_int(), 99);
  ASSERT_TRUE(appconf::ws().overlay);
  PicturePtr view, edit;
  ASSERT_NO_THROW(generate(d, view, edit));
  expect_logo_everywhere(view, edit);
}

}  // namespace
