// What the design tests share: a fresh project without a main window, the
// code's settings as the content pane sets them, a written file in grey.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codedoc/document.h"
#include "imaging/open.h"
#include "testkit/tempdir.h"

namespace codedoc_test {

// A fresh project with no main window; the logo is let go afterwards.
class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appconf::new_project();
    appconf::guiMain() = nullptr;
  }
  void TearDown() override { appconf::ws().overlay.reset(); }
  // Version, level and data text into the project and the document.
  static void design(codedoc::CodeDocument& d, int v, int ecl, const std::string& text) {
    appconf::qr().set_attr("version", v);
    appconf::qr().set_attr("ecl", ecl);
    d.set_params(v, ecl);
    appconf::qri().set_attr("dataSymString", text);
    d.data_set(text);
  }
};

// The same with a folder of the test's own.
class ProjectDirTest : public testkit::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    appconf::new_project();
    appconf::guiMain() = nullptr;
  }
  void TearDown() override {
    appconf::ws().overlay.reset();
    TempDirTest::TearDown();
  }
};

// Grey by the luma rule, from the file as written.
inline std::vector<uint8_t> grey_of_file(const std::string& f, int& w, int& h) {
  imaging::Picture p = imaging::open_picture(f);
  w = p.width, h = p.height;
  std::vector<uint8_t> g(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* q = p.px(x, y);
      g[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          p.bands() >= 3 ? static_cast<uint8_t>((299 * q[0] + 587 * q[1] + 114 * q[2]) / 1000) : q[0];
    }
  return g;
}

}  // namespace codedoc_test
