// The design options pane in a real Tk window, with fakes of the content
// pane, the two previews and the host, and the real design document.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "appconf/appconf.h"
#include "stylepane/stylepane.h"
#include "stylepane_test/fakes.h"
#include "testkit/tempdir.h"
#include "tk/testing.h"

namespace st = stylepane_test;
namespace wk = widgetkit;
namespace fs = std::filesystem;

// Each test gets a real Tk root and a fresh project, with fakes plugged into the process-wide
// registry, state and hooks that the pane works through. SetUp generates a first design through
// the fake content pane, but leaves building the pane to make_pane, so a test can pick the user
// level first. Callbacks capture the fixture and record into its members, which is why TearDown
// must detach them before the fixture dies.
class StyleTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    appconf::new_project();
    appconf::mode() = "easy";
    auto& s = wk::state();
    s.pFrame = nullptr;
    s.root.set(tk::root());
    s.busy.set([this] { ++busy; });
    s.not_busy.set([this] { ++notBusy; });
    wk::register_error_dialog([this](tk::Widget&, const std::string& text) { dialogs.push_back(text); });
    host = std::make_shared<st::FakeHost>();
    // Only a raw pointer goes in, so the host member must keep the fake alive until TearDown
    // resets this entry.
    s.guiMain.set(host.get());
    content = std::make_shared<st::FakeContent>(nullptr);
    wk::fakes::ContentPane::publish(content);
    wk::register_pane(wk::roles::contentPane, std::static_pointer_cast<wk::IContentPane>(content));
    view = std::make_shared<st::FakeView>();
    edit = std::make_shared<st::FakeView>();
    wk::register_pane(wk::roles::viewPane, std::static_pointer_cast<wk::IViewPane>(view));
    wk::register_pane(wk::roles::editArea, std::static_pointer_cast<wk::IViewPane>(edit));
    // Reads next_file when the dialog opens, so a test may change it between loads; an empty name
    // acts as a cancelled dialog.
    thumbstrip::ThumbStrip::open_dialog() = [this](const tk::FileDialogOptions&) { return next_file; };
    content->generateQr();  // a design to start from
  }
  void TearDown() override {
    // The pane goes first, while the panes it works with and the Tk root still exist.
    wk::unregister_pane(wk::roles::stylePane);
    pane.reset();
    wk::unregister_pane(wk::roles::contentPane);
    wk::unregister_pane(wk::roles::viewPane);
    wk::unregister_pane(wk::roles::editArea);
    auto& s = wk::state();
    s.busy.reset();
    s.not_busy.reset();
    s.set_status_working.reset();
    s.set_status_error.reset();
    s.set_status_ok.reset();
    s.set_status_bar.reset();
    s.guiMain.reset();
    s.root.reset();
    s.pFrame = nullptr;
    wk::register_error_dialog(nullptr);
    thumbstrip::ThumbStrip::open_dialog() = [](const tk::FileDialogOptions& o) { return tk::get_open_file(o); };
    codedoc::q().force_q_clear();
    codedoc::q().import_middleground(nullptr);
    appconf::ws().overlay.reset();
    appconf::mode() = "easy";
    GuiTest::TearDown();
  }

  stylepane::StylePane& make_pane(const std::string& mode = "easy") {
    // Must precede construction, because the pane's rows depend on the mode.
    appconf::mode() = mode;
    pane = std::make_shared<stylepane::StylePane>(nullptr);
    wk::register_pane(wk::roles::stylePane, std::static_pointer_cast<wk::IStylePane>(pane));
    tk::update();
    return *pane;
  }

  // Logo files of every kind, made by ImageMagick (make_logos.sh).
  static const fs::path& pictures() {
    // The static runs the script once per process, on first use; if it throws, the next call tries
    // again.
    static const fs::path dir = [] {
      fs::path d = testkit::temp_folder().string() + "_pictures";
      fs::remove_all(d);
      const std::string cmd =
          std::string(GLY_SOURCE_DIR) + "/gui/stylepane/tests/make_logos.sh '" + d.string() + "'";
      if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_fixtures.sh failed");
      return d;
    }();
    return dir;
  }

  std::shared_ptr<st::FakeHost> host;
  std::shared_ptr<st::FakeContent> content;
  std::shared_ptr<st::FakeView> view, edit;
  std::shared_ptr<stylepane::StylePane> pane;
  std::string next_file;
  std::vector<std::string> dialogs;
  // Plain actions leave both equal, but a press nested in a running search raises only busy,
  // giving 2 against 1.
  int busy = 0, notBusy = 0;
};
