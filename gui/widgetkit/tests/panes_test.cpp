// The pane registry: a pane registered under its role is found by its
// interface; an absent one gives the attribute error that optional callers catch.
#include <gtest/gtest.h>

#include "widgetkit/fake_panes.h"
#include "widgetkit/panes.h"

namespace {

namespace wk = widgetkit;

class Registry : public ::testing::Test {
 protected:
  void TearDown() override {
    auto& s = wk::state();
    for (auto* g : {&s.contentPane, &s.viewPane, &s.editArea, &s.stylePane, &s.recordSheet, &s.recordSheetBatch,
                    &s.backgroundThread})
      g->reset();
    s.guiMain.reset();
    s.set_status_working.reset();
    s.set_status_bar.reset();
    s.set_status_error.reset();
    s.set_status_ok.reset();
  }
};

std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const tools::AttributeError& e) {
    return e.message();
  }
  return "(no error)";
}

TEST_F(Registry, AbsentPanesGiveTheAttributeError) {
  EXPECT_EQ(message_of([] { wk::lookup(wk::roles::stylePane); }), "widgetkit has no attribute 'stylePane'");
  EXPECT_EQ(message_of([] { wk::lookup(wk::roles::recordSheetBatch); }),
            "widgetkit has no attribute 'recordSheetBatch'");
  EXPECT_EQ(wk::find(wk::roles::viewPane), nullptr);
  EXPECT_EQ(message_of([] { wk::guiMain(); }), "widgetkit has no attribute 'guiMain'");
  EXPECT_EQ(wk::find_guiMain(), nullptr);
  EXPECT_EQ(message_of([] { wk::set_status_working(); }), "widgetkit has no attribute 'set_status_working'");
  EXPECT_EQ(message_of([] { wk::set_status_error("x"); }), "widgetkit has no attribute 'set_status_error'");
}

TEST_F(Registry, TwoRolesOfOneInterfaceAreTwoEntries) {
  auto view = std::make_shared<wk::fakes::ViewPane>();
  auto edit = std::make_shared<wk::fakes::ViewPane>();
  wk::register_pane<wk::IViewPane>(wk::roles::viewPane, view);
  wk::register_pane<wk::IViewPane>(wk::roles::editArea, edit);
  EXPECT_EQ(wk::lookup(wk::roles::viewPane).get(), view.get());
  EXPECT_EQ(wk::lookup(wk::roles::editArea).get(), edit.get());
  EXPECT_EQ(wk::lookup(wk::roles::viewpane).get(), view.get());  // the other spelling
  wk::lookup(wk::roles::editArea)->show(imaging::share(imaging::Picture(imaging::Mode::RGB, 2, 2)));
  EXPECT_EQ(edit->shown.size(), 1u);  // show is set_image
  EXPECT_TRUE(view->shown.empty());
  wk::unregister_pane(wk::roles::editArea);
  EXPECT_EQ(wk::find(wk::roles::editArea), nullptr);
}

TEST_F(Registry, HostAndStatusHooks) {
  appconf::GuiMainBase bare;  // a main object without host operations
  wk::state().guiMain.set(&bare);
  EXPECT_EQ(wk::find_guiMain(), nullptr);
  EXPECT_THROW(wk::guiMain(), tools::AttributeError);

  wk::fakes::GuiMain host;
  host.alt = true;
  wk::state().guiMain.set(&host);
  EXPECT_TRUE(wk::guiMain().altKey());
  wk::guiMain().block();
  EXPECT_EQ(host.blocks, 1);

  auto pane = std::make_shared<wk::fakes::ContentPane>();
  wk::register_pane<wk::IContentPane>(wk::roles::contentPane, pane);
  wk::fakes::ContentPane::publish(pane);
  wk::set_status_working(false);
  wk::set_status_error("first");
  wk::set_status_error("second");
  EXPECT_EQ(pane->errors, std::vector<std::string>{"first"});
  EXPECT_EQ(pane->color, "red");
  wk::set_status_bar("plain");
  EXPECT_EQ(pane->color, "black");
  wk::set_status_ok();
  EXPECT_EQ(pane->status, " done");
}

}  // namespace
