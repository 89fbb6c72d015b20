// The GUI fixture of the content editor's tests: widgetkit's state as after
// loading, the root window registered, error dialogs recorded instead of shown.
#pragma once

#include <string>
#include <vector>

#include "tk/testing.h"
#include "widgetkit/widgetkit.h"

class RsTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    reset();
    widgetkit::state().root.set(tk::root());
    widgetkit::register_error_dialog(
        [this](tk::Widget&, const std::string& text) { dialogs.push_back(text); });
  }
  void TearDown() override {
    reset();
    GuiTest::TearDown();
  }
  static void reset() {
    auto& s = widgetkit::state();
    s.pFrame = nullptr;
    s.pWidget_path.clear();
    s.root.reset();
    s.mouse_wheel.reset();
    widgetkit::register_error_dialog(nullptr);
  }
  // A frame in the root window to build pages in.
  std::shared_ptr<widgetkit::Frame> area() {
    auto f = tk::make<widgetkit::Frame>(tk::root());
    f->grid({{"row", 0}, {"column", 0}, {"sticky", "nesw"}});
    return f;
  }

  std::vector<std::string> dialogs;
};
