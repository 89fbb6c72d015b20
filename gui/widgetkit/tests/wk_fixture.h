// The GUI fixture of the toolkit's tests: every test starts with the
// toolkit's module state as it is after loading.
#pragma once

#include <string>
#include <utility>

#include "tk/testing.h"
#include "widgetkit/widgetkit.h"

namespace wk = widgetkit;

class WkTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    reset();
  }
  void TearDown() override {
    reset();
    GuiTest::TearDown();
  }
  static void reset() {
    auto& s = wk::state();
    s.pFrame = nullptr;
    s.pWidget_path.clear();
    s.root.reset();
    s.busy.reset();
    s.not_busy.reset();
    s.mouse_wheel.reset();
    wk::register_error_dialog(nullptr);
  }

 public:
  // (row, column) of a placed widget, from the grid manager itself.
  static std::pair<int, int> cell(const tk::Widget& w) {
    auto info = w.grid_info();
    return {std::stoi(info.at("row")), std::stoi(info.at("column"))};
  }
};
