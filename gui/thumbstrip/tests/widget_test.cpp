// The thumbnail in a real Tk window: construction, loading each kind of
// picture file (made by ImageMagick through make_fixtures.sh), clearing,
// reloading and the failures of reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "appconf/appconf.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "thumbstrip/thumbstrip.h"
#include "tk/testing.h"

namespace fs = std::filesystem;
namespace wk = widgetkit;
using thumbstrip::ThumbStrip;
using thumbstrip::ThumbStripArgs;

namespace {

// The fixture pictures, made once per test process.
const fs::path& fixtures() {
  // The folder is built at the first call, and later calls return the same path. If the script
  // fails the exception leaves the static uninitialised, so the next test tries again and fails
  // with the same message.
  static const fs::path dir = [] {
    // The pictures live beside the temporary folder and not in it, because a test below removes
    // that folder when it is done. Remains of an earlier run are deleted first.
    fs::path d = testkit::temp_folder().string() + "_pictures";
    fs::remove_all(d);
    std::string cmd = std::string(GLY_TEST_DIR) + "/tests/make_fixtures.sh '" + d.string() + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_fixtures.sh failed");
    return d;
  }();
  return dir;
}

// Gives each test a fresh project and puts recorders in place of the error dialog, the file dialog
// and the owner. A test sets next_file, acts on the thumbnail and then reads from the lists and
// the counter what was asked for and handed on.
class ThumbTest : public tk::testing::GuiTest {
 protected:
  // The base class goes first, as the root window has to exist before it is entered in the shared
  // state.
  void SetUp() override {
    GuiTest::SetUp();
    appconf::new_project();
    wk::state().pFrame = nullptr;
    wk::state().root.set(tk::root());
    wk::register_error_dialog([this](tk::Widget&, const std::string& text) { errors.push_back(text); });
    // The options are kept for later checks. An empty next_file stands for a dialog the user
    // cancelled.
    ThumbStrip::open_dialog() = [this](const tk::FileDialogOptions& o) {
      dialogs.push_back(o);
      return next_file;
    };
  }
  void TearDown() override {
    // Both recorders hold a pointer to this test object, which is gone after the test. They are
    // therefore replaced while it still exists, and the real file dialog comes back.
    wk::register_error_dialog(nullptr);
    wk::state().root.reset();
    ThumbStrip::open_dialog() = [](const tk::FileDialogOptions& o) { return tk::get_open_file(o); };
    GuiTest::TearDown();
  }

  // The two callbacks passed in args are overwritten by the recorders. The picture is returned as
  // it came, so the thumbnail shows what was received, and a clear adds a null pointer to the
  // list.
  std::shared_ptr<ThumbStrip> make(ThumbStripArgs args = {}) {
    args.set_im_func = [this](const thumbstrip::PicturePtr& p) {
      received.push_back(p);
      return p;
    };
    args.update_gui_func = [this] { ++updates; };
    auto t = tk::make<ThumbStrip>(nullptr, std::move(args));
    t->grid();
    // Pending events are handled here, so the widget is laid out before the test acts on it.
    tk::update();
    return t;
  }
  static std::string size_line(const ThumbStrip& t) { return t.labelInfoSize->label->get(); }
  static std::string file_line(const ThumbStrip& t) { return t.labelInfoFile->label->get(); }

  std::string next_file;
  std::vector<tk::FileDialogOptions> dialogs;
  std::vector<thumbstrip::PicturePtr> received;
  std::vector<std::string> errors;
  int updates = 0;
};

std::pair<int, int> cell(const tk::Widget& w) {
  auto info = w.grid_info();
  return {std::stoi(info.at("row")), std::stoi(info.at("column"))};
}

}  // namespace

// Builds the thumbnail without make(), since make() places it without an owner frame. The implicit
// parent must be the owner again after construction, although the constructor placed several
// widgets in the meantime.
TEST_F(ThumbTest, ConstructionBuildsTheGridAndLeavesTheCanvasEmpty) {
  auto owner = tk::make<wk::Frame>(nullptr);
  wk::set_pFrame(owner);
  auto t = tk::make<ThumbStrip>(owner.get(), ThumbStripArgs{.labelText = "Image"});
  EXPECT_EQ(wk::pFrame(), owner) << "the owner's implicit parent comes back";
  EXPECT_EQ(t->title, "Open file: Image");
  EXPECT_FALSE(t->canItem);
  // No display() has run yet, so the canvas holds no item. The placeholder appears with the call
  // further down.
  EXPECT_EQ(t->can->call("find", "all"), "");
  // "plus10" moves on in steps of ten: the caption and both buttons share row 10 in columns 20, 30
  // and 40, and the two text lines follow in rows 20 and 30.
  EXPECT_EQ(cell(*t->frameCan), std::make_pair(10, 10));
  EXPECT_EQ(t->frameCan->grid_info().at("rowspan"), "30");
  EXPECT_EQ(cell(*t->labelName), std::make_pair(10, 20));
  EXPECT_EQ(cell(*t->buttonReload), std::make_pair(10, 30));
  EXPECT_EQ(cell(*t->buttonClear), std::make_pair(10, 40));
  EXPECT_EQ(cell(*t->labelInfoSize), std::make_pair(20, 20));
  EXPECT_EQ(cell(*t->labelInfoFile), std::make_pair(30, 20));
  EXPECT_EQ(t->grid_columnconfigure(20, "minsize"), "135");
  // The canvas is the 50 pixel box plus the offset of 2.
  EXPECT_EQ(t->can->cget("width"), "52");
  EXPECT_EQ(t->tkImEmpty->width(), 50);
  // The colours are real colours of this windowing system.
  for (const std::string& c : {t->can->cget("background"), t->can->cget("highlightbackground")})
    EXPECT_NO_THROW(tk::call("winfo", "rgb", ".", c)) << c;
  // The hover colour comes from another source than the idle one, so it is tested too. Tk's "winfo
  // rgb" fails for a name the windowing system does not know.
  t->enter_event();
  EXPECT_NO_THROW(tk::call("winfo", "rgb", ".", t->can->cget("highlightbackground")));
  t->display();
  EXPECT_EQ(size_line(*t), "Size: - [pixels]");
  EXPECT_EQ(t->can->itemcget(*t->canItem, "image"), t->tkImEmpty->name());
}

// One fixture with its true size, the thumbnail size expected from it and a sample colour. For 40
// x 60 the height fills the box and the width becomes 40*50/60 = 33.
struct Kind {
  const char* file;
  int w, h;
  int tw, th;
  uint8_t r, g, b;  // the colour at the picture's centre
};

class ThumbLoad : public ThumbTest, public ::testing::WithParamInterface<Kind> {};

// Follows one picture along the whole way: from the dialog through the reader to the owner, then
// into the settings, the two text lines and the canvas. A second, cancelled dialog then proves
// that the folder was remembered and that nothing else happens.
TEST_P(ThumbLoad, LoadsTheFileAndShowsIt) {
  const Kind k = GetParam();
  auto t = make({.appconfStrFilename = "imOlFilename"});
  next_file = (fixtures() / k.file).string();
  t->load();
  ASSERT_EQ(received.size(), 1u);
  ASSERT_TRUE(received[0]);
  const imaging::Picture& p = *received[0];
  EXPECT_EQ(p.mode, imaging::Mode::RGBA);
  EXPECT_EQ(std::make_pair(p.width, p.height), std::make_pair(k.w, k.h));
  const uint8_t* c = p.px(k.w / 2, k.h / 2);
  // The tolerance of 3 allows for formats that do not keep a colour exactly, such as JPEG and a
  // converted CMYK picture.
  EXPECT_NEAR(c[0], k.r, 3);
  EXPECT_NEAR(c[1], k.g, 3);
  EXPECT_NEAR(c[2], k.b, 3);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(size_line(*t), "Size: " + std::to_string(k.w) + " x " + std::to_string(k.h) + " [pixels]");
  EXPECT_EQ(appconf::qri().attr("imOlFilename").as_text(), next_file);
  // The blank at the end belongs to the line: it separates the suffix, which is empty for the file
  // name.
  EXPECT_EQ(file_line(*t), "File: " + thumbstrip::file_text(next_file) + " ");
  EXPECT_EQ(std::make_pair(t->pilImThumb->width, t->pilImThumb->height), std::make_pair(k.tw, k.th));
  // The centre of the box is 50/2 + 2 = 27, the same for each thumbnail size.
  EXPECT_EQ(t->can->coords(*t->canItem), (std::vector<double>{27, 27}));
  EXPECT_EQ(appconf::prj().attr("path").as_text(), fixtures().string());
  EXPECT_EQ(*t->path, fixtures().string());
  EXPECT_FALSE(t->loading);
  // The dialog offered the four kinds and started in the project folder.
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Open file: mg bg fg");
  ASSERT_EQ(dialogs[0].filetypes.size(), 4u);
  for (const auto& type : dialogs[0].filetypes) EXPECT_EQ(type.label, "all known");
  // Each pattern is followed by its form in capitals, as the dialog on X11 tells them apart.
  EXPECT_EQ(dialogs[0].filetypes[2].patterns, (std::vector<std::string>{".tif", ".TIF", ".tiff", ".TIFF"}));
  // The next dialog starts in the picture's folder.
  next_file.clear();
  t->load();
  EXPECT_EQ(dialogs.back().initialdir, fixtures().string());
  EXPECT_EQ(received.size(), 1u) << "a cancelled dialog hands nothing on";
  EXPECT_EQ(updates, 1);
}

// The kinds cover the three readers: the ".tif" name goes to rasterfile, the GIF to Tk and the
// rest to the image library. UPPER.TIF belongs to the last group because the name test minds the
// case. Its width is 50*50/101 = 24.
INSTANTIATE_TEST_SUITE_P(Kinds, ThumbLoad,
                         ::testing::Values(Kind{"alpha.png", 100, 50, 50, 25, 255, 0, 0},
                                           Kind{"palette.png", 40, 60, 33, 50, 0x33, 0x66, 0xcc},
                                           Kind{"photo.jpg", 64, 32, 50, 25, 0x22, 0xaa, 0x44},
                                           Kind{"cmyk.tif", 30, 30, 50, 50, 0xcc, 0x22, 0x22},
                                           Kind{"anim.gif", 20, 80, 12, 50, 0x88, 0x44, 0xcc},
                                           Kind{"UPPER.TIF", 50, 101, 24, 50, 0x00, 0xaa, 0xaa}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "alpha.png" becomes "alpha_png".
                           std::string n = info.param.file;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(ThumbTest, ClearKeepsTheNameAndReloadReadsItAgain) {
  auto t = make({.background = "light", .appconfStrFilename = "imFgFilename"});
  next_file = (fixtures() / "alpha.png").string();
  t->load();
  // The transparent left half took the light background and stays transparent.
  const uint8_t* left = received[0]->px(10, 10);
  // The colour has turned white while the alpha is still 0, which is the rule for a light
  // background.
  EXPECT_EQ((std::vector<int>{left[0], left[1], left[2], left[3]}), (std::vector<int>{255, 255, 255, 0}));
  t->clear();
  ASSERT_EQ(received.size(), 2u);
  // The owner is told of the clearing by a null picture.
  EXPECT_FALSE(received[1]);
  EXPECT_EQ(size_line(*t), "Size: - [pixels]");
  // Clear passes no file name to set_im(), and that is what lets the following reload work without
  // a dialog.
  EXPECT_EQ(appconf::qri().attr("imFgFilename").as_text(), next_file);
  t->reload();
  EXPECT_EQ(dialogs.size(), 1u) << "Reload reads the stored file without a dialog";
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[2]->width, 100);
  // One update each for the load, the clear and the reload.
  EXPECT_EQ(updates, 3);
}

TEST_F(ThumbTest, ReloadWithoutNameOpensTheDialog) {
  auto t = make({.appconfStrFilename = "imBgFilename"});
  next_file.clear();
  // With no stored name reload() falls back to load(). The empty answer cancels the dialog, so
  // nothing reaches the owner.
  t->reload();
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(received.empty());
}

// The file is copied to a folder of its own, so the test can delete and damage it without touching
// the shared fixtures.
TEST_F(ThumbTest, ReloadOfAMissingOrDamagedFileReportsAndKeepsThePicture) {
  fs::path dir = testkit::temp_folder();
  fs::create_directories(dir);
  fs::copy_file(fixtures() / "palette.png", dir / "a.png", fs::copy_options::overwrite_existing);
  auto t = make({.appconfStrFilename = "imOlFilename"});
  next_file = (dir / "a.png").string();
  t->load();
  fs::remove(dir / "a.png");
  t->reload();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Path/File not found:\n" + next_file);
  // The load counted 1 and the failed reload 2. The old size is still shown because reading fails
  // before set_im() is reached.
  EXPECT_EQ(updates, 2) << "the owner is told even so";
  EXPECT_EQ(size_line(*t), "Size: 40 x 60 [pixels]");
  // A damaged file is there: its own error is shown, not "not found".
  fs::copy_file(fixtures() / "damaged.png", dir / "a.png");
  t->reload();
  ASSERT_EQ(errors.size(), 2u);
  // Finding the prefix at position 0 means that the text starts with it; the rest of the message
  // depends on the reader.
  EXPECT_EQ(errors[1].rfind("IOError: ", 0), 0u) << errors[1];
  EXPECT_EQ(errors[1].find("not found"), std::string::npos);
  EXPECT_EQ(size_line(*t), "Size: 40 x 60 [pixels]");
  fs::remove_all(dir);
}

// Unlike reload(), load() lets the error out to its caller. The flag must be down again even so,
// or the thumbnail would refuse each later click.
TEST_F(ThumbTest, LoadErrorLeavesEverythingAsItWas) {
  auto t = make({.appconfStrFilename = "imOlFilename"});
  next_file = (fixtures() / "damaged.png").string();
  EXPECT_THROW(t->load(), tools::IOError);
  EXPECT_FALSE(t->loading);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(updates, 0);
  // The name is stored after a successful read, so the setting still holds none.
  EXPECT_TRUE(appconf::qri().attr("imOlFilename").is_none());
}

TEST_F(ThumbTest, AThumbnailWithoutSettingNameKeepsTheFileItself) {
  auto t = make({.labelText = "QR-Image (B/W)"});
  next_file = (fixtures() / "photo.jpg").string();
  t->load();  // the locked settings would refuse a write under no name
  // Without a setting name the widget's own field supplies the name, and the reload that follows
  // relies on it: it opens no second dialog.
  EXPECT_EQ(t->stored_filename(), next_file);
  t->reload();
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(ThumbTest, ASecondLoadWhileTheDialogIsUpReturnsAtOnce) {
  auto t = make({.appconfStrFilename = "imOlFilename"});
  int inner = 0;
  // This dialog calls load() from inside itself. The flag must turn that call away; otherwise it
  // would open the dialog again and the calls would never end. A count of 1 shows that it did.
  ThumbStrip::open_dialog() = [&](const tk::FileDialogOptions&) {
    ++inner;
    t->load();  // as a click handled while the dialog runs its own loop
    return std::string();
  };
  t->load();
  EXPECT_EQ(inner, 1);
  EXPECT_FALSE(t->loading);
}

TEST_F(ThumbTest, SizeWarningColoursTheSizeLine) {
  auto t = make();
  t->size_warn(true);
  EXPECT_EQ(t->labelInfoSize->label->cget("foreground"), "red");
  t->size_warn(false);
  // The cleared warning leaves an empty colour and not a fixed one, so the style decides again.
  EXPECT_EQ(t->labelInfoSize->label->cget("foreground"), "");
}

// Tk's own dialog, as a user meets it on X11, where its patterns are
// case-sensitive: it lists the pictures of every letter case and long form
// (and nothing else), and the one typed in opens.
TEST_F(ThumbTest, TheDialogListsPicturesOfEveryLetterCaseAndOpensThem) {
  // The test types real key strokes into the window, so it fails at once with a clear reason where
  // the tool is absent.
  ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
  // SetUp() put the recorder in place of the dialog; this brings the real one back.
  ThumbStrip::open_dialog() = [](const tk::FileDialogOptions& o) { return tk::get_open_file(o); };
  // The new thumbnail has no folder of its own yet, so the dialog starts in the one the project
  // names.
  appconf::prj().set_attr("path", fixtures().string());
  auto t = make({.appconfStrFilename = "imOlFilename"});
  // These are the names Tk's own script dialog gives its window and its file list, so the test
  // depends on how that dialog is built.
  const std::string dialog = ".__tk_filedialog", icons = dialog + ".contents.icons";
  std::vector<std::string> listed;
  // Once the dialog lists the folder: what it lists, then the name typed.
  auto timedOut = answer_dialog(
      [&](const std::string&) {
        const int n = std::stoi(tk::call(icons, "index", "end"));
        for (int i = 0; i < n; ++i) listed.push_back(tk::call(icons, "get", std::to_string(i)));
        // The focus is forced into the name field, and the update lets it take effect before the
        // keys are sent; they go to whichever window has the focus.
        tk::call("focus", "-force", dialog + ".contents.f2.ent");
        tk::update();
        testkit::run("xdotool type --delay 10 PHOTO.JPG && xdotool key Return");
      },
      [&](const std::string& d) {
        // The window alone is not enough: the list is filled a little later, and reading it too
        // early would find it empty.
        return d == dialog && tk::call("info", "commands", icons) != "" && tk::call(icons, "index", "end") != "0";
      });
  // The answer had to be arranged beforehand, because load() does not return until the dialog has
  // closed.
  t->load();
  EXPECT_FALSE(*timedOut) << "the dialog did not take the keys";
  std::vector<std::string> pictures;
  // The expected list comes from the folder itself. Text files are left out, as the dialog must
  // not show them under these patterns.
  for (auto& e : fs::directory_iterator(fixtures()))
    if (e.path().extension() != ".txt") pictures.push_back(e.path().filename().string());
  // Both lists are sorted because neither the folder nor the dialog promises the other's order.
  std::sort(pictures.begin(), pictures.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, pictures);
  for (const char* name : {"PHOTO.JPG", "scan.jpeg", "SCAN.JPEG", "LOGO.PNG", "page.tiff", "PAGE.TIFF", "ANIM.GIF"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  EXPECT_EQ(appconf::qri().attr("imOlFilename").as_text(), (fixtures() / "PHOTO.JPG").string());
  EXPECT_EQ(size_line(*t), "Size: 64 x 32 [pixels]");
}

// Every kind under its other names opens as under its usual one.
TEST_F(ThumbTest, CapitalAndLongFileNamesOpen) {
  struct Case {
    const char* name;
    int w, h;
  } cases[] = {{"PHOTO.JPG", 64, 32}, {"scan.jpeg", 24, 12}, {"SCAN.JPEG", 12, 24}, {"LOGO.PNG", 20, 20},
               {"page.tiff", 30, 30}, {"PAGE.TIFF", 30, 30}, {"ANIM.GIF", 20, 80}};
  for (const auto& c : cases) {
    imaging::Picture p = thumbstrip::read_picture_file((fixtures() / c.name).string());
    EXPECT_EQ(std::make_pair(p.width, p.height), std::make_pair(c.w, c.h)) << c.name;
  }
}
