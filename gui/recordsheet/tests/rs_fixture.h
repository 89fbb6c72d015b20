// The GUI fixture of the content editor's tests: widgetkit's state as after
// loading, the root window registered, error dialogs recorded instead of shown.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "appconf/appconf.h"
#include "testkit/command.h"
#include "tk/testing.h"
#include "widgetkit/fake_panes.h"
#include "widgetkit/widgetkit.h"

// The host's side as recording fakes: main object, content pane (with its
// status hooks) and both views.
struct FakeHost {
  widgetkit::fakes::GuiMain main;
  std::shared_ptr<widgetkit::fakes::ContentPane> content = std::make_shared<widgetkit::fakes::ContentPane>();
  std::shared_ptr<widgetkit::fakes::ViewPane> view = std::make_shared<widgetkit::fakes::ViewPane>();
  std::shared_ptr<widgetkit::fakes::ViewPane> edit = std::make_shared<widgetkit::fakes::ViewPane>();

  void install() {
    widgetkit::state().guiMain.set(&main);
    appconf::guiMain() = &main;
    widgetkit::register_pane<widgetkit::IContentPane>(widgetkit::roles::contentPane, content);
    widgetkit::fakes::ContentPane::publish(content);
    widgetkit::register_pane<widgetkit::IViewPane>(widgetkit::roles::viewPane, view);
    widgetkit::register_pane<widgetkit::IViewPane>(widgetkit::roles::editArea, edit);
  }
  // Takes back every registration a test may have made.
  static void uninstall() {
    namespace wk = widgetkit;
    for (auto* g : {&wk::state().contentPane, &wk::state().viewPane, &wk::state().editArea,
                    &wk::state().recordSheet, &wk::state().recordSheetBatch})
      g->reset();
    auto& s = wk::state();
    s.guiMain.reset();
    s.set_status_working.reset();
    s.set_status_bar.reset();
    s.set_status_error.reset();
    s.set_status_ok.reset();
    appconf::guiMain() = nullptr;
  }
};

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

// The vCard files of other programs (python3-vobject and hand-made 2.1
// cards), written into `dir` by the committed script with Debian's own
// interpreter, which has python3-vobject. True when the script succeeded.
inline bool make_foreign_vcards(const std::filesystem::path& dir) {
  int status = 0;
  testkit::command_output("/usr/bin/python3 '" + std::string(GLY_TEST_DIR) + "/tests/data/make_vcards.py' '" +
                              dir.string() + "'",
                          &status);
  return status == 0;
}
