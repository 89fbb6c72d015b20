// The page with the host's registry: the recording fakes of the pane
// contracts stand in for the content pane, the two views, the content
// editor and the host; the batch engine and the design document are real.
#include <gtest/gtest.h>

#include <filesystem>

#include "page_support.h"
#include "testkit/command.h"
#include "widgetkit/fake_panes.h"

using namespace seriespanel_test;
namespace fakes = widgetkit::fakes;
namespace wk = widgetkit;

namespace {

const std::string FIXTURES = std::string(GLY_TEST_DIR) + "/tests/fixtures/";

class Registry : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    seriespanel::set_main_window(nullptr);  // the registry
    wk::register_pane<wk::IContentPane>(wk::roles::contentPane, content);
    wk::register_pane<wk::IViewPane>(wk::roles::viewPane, view);
    wk::register_pane<wk::IViewPane>(wk::roles::editArea, edit);
    wk::register_pane<wk::IRecordPanel>(wk::roles::recordSheet, editor);
    wk::state().guiMain.set(&host);
  }
  void TearDown() override {
    wk::unregister_pane(wk::roles::contentPane);
    wk::unregister_pane(wk::roles::viewPane);
    wk::unregister_pane(wk::roles::editArea);
    wk::unregister_pane(wk::roles::recordSheet);
    wk::state().guiMain.reset();
    PageTest::TearDown();
  }
  std::shared_ptr<fakes::ContentPane> content = std::make_shared<fakes::ContentPane>();
  std::shared_ptr<fakes::ViewPane> view = std::make_shared<fakes::ViewPane>();
  std::shared_ptr<fakes::ViewPane> edit = std::make_shared<fakes::ViewPane>();
  std::shared_ptr<fakes::RecordPanel> editor = std::make_shared<fakes::RecordPanel>();
  fakes::GuiMain host;
};

}  // namespace

TEST_F(Registry, LoadingAndARunReachTheRegisteredPanes) {
  auto& page = make_page();
  page.load_data_file(FIXTURES + "three.xls");
  ASSERT_TRUE(page.table);
  // The first row went to the content editor and generation was asked for.
  ASSERT_EQ(editor->data.size(), 1u);
  EXPECT_EQ(editor->data[0], std::optional<std::string>("https://example.com/alpha"));
  EXPECT_EQ(content->warnMaskPattern, std::vector<bool>{true});

  page.set_output_folder(file("out"));
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "3 / 3 ok");
  EXPECT_EQ(host.blocks, 1);
  EXPECT_EQ(host.unblocks, 1);
  EXPECT_EQ(content->working, 1);
  EXPECT_EQ(content->ok, 1);
  EXPECT_EQ(content->status, " done");
  EXPECT_EQ(content->appconf_calls, 2);  // the load's preview and the run
  // The second row's code is shown in both views.
  ASSERT_EQ(view->shown.size(), 1u);
  ASSERT_EQ(edit->shown.size(), 1u);
  EXPECT_FALSE(view->greyed);
  EXPECT_EQ(testkit::zbarimg(dir / "out/beta.png"), "second row");
  EXPECT_EQ(view->shown[0]->width, edit->shown[0]->width);
}

TEST_F(Registry, AHostWithoutPanesStillRunsOnceTheContentPaneIsThere) {
  wk::unregister_pane(wk::roles::viewPane);
  wk::unregister_pane(wk::roles::editArea);
  wk::unregister_pane(wk::roles::recordSheet);
  wk::state().guiMain.reset();
  auto& page = make_page();
  // Without the content editor the load ends in its AttributeError, after the table took over.
  EXPECT_THROW(page.load_data_file(FIXTURES + "three.xls"), tools::AttributeError);
  ASSERT_TRUE(page.table);
  page.set_output_folder(file("out"));
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "3 / 3 ok");
  wk::unregister_pane(wk::roles::contentPane);
  EXPECT_THROW(page.run_png(), tools::AttributeError);
  EXPECT_FALSE(page.running);
}
