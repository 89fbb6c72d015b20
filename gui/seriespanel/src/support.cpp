// The page's partners: the main window, the desktop opener and the dialogs.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "codedoc/document.h"
#include "seriespanel/page.h"
#include "tools/errors.h"
#include "widgetkit/panes.h"

extern char** environ;

namespace seriespanel {

namespace {

// The main window as the host registers it in the toolkit's registry; a
// partner that is not registered raises the registry's AttributeError.
class RegistryWindow : public MainWindow {
 public:
  static widgetkit::IContentPane& content() { return *widgetkit::lookup(widgetkit::roles::contentPane); }
  static widgetkit::IViewPane& pane(PictureArea a) {
    return *widgetkit::lookup(a == PictureArea::View ? widgetkit::roles::viewPane : widgetkit::roles::editArea);
  }
  void update_appconf() override { content().update_appconf(); }
  void update_gui() override { content().update_gui(); }
  void set_status_working(bool grab) override { content().set_status_working(grab); }
  void set_status_ok() override { content().set_status_ok(); }
  void warn_mask_pattern(bool flag) override { content().warn_mask_pattern(flag); }
  void generate_event(bool warnMaskPattern) override { content().generate_event(nullptr, warnMaskPattern); }
  // The editor's commit reads its one-line form, which drops one final "|":
  // a data text that ends in one gets a second, so it is stored as given.
  void update_data(const std::string& dataSymString) override {
    std::string text = dataSymString;
    if (text.ends_with('|')) text += '|';
    widgetkit::lookup(widgetkit::roles::recordSheet)->update_data(text);
  }
  void manage_from_background(PictureArea a, const imaging::PicturePtr& picture) override {
    pane(a).manage_from_background(picture);
  }
  void manage_after_background(PictureArea a) override { pane(a).manage_after_background(); }
  void block() override { widgetkit::guiMain().block(); }
  void unblock() override { widgetkit::guiMain().unblock(); }
  imaging::PicturePtr get_image_view_last() override { return codedoc::q().get_image_view({.last = true}); }
  imaging::PicturePtr get_image_edit_recycle() override { return codedoc::q().get_image_edit({.recycle = true}); }
};

std::shared_ptr<MainWindow>& window_slot() {
  static std::shared_ptr<MainWindow> w;
  return w;
}

std::shared_ptr<Opener>& opener_slot() {
  static std::shared_ptr<Opener> o;
  return o;
}

// Polls the opener's child without blocking; reports a failure once it ended.
void collect_child(pid_t pid, std::string program, std::string path, int pollMs) {
  int status = 0;
  pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == 0) {
    tk::after(pollMs, [=] { collect_child(pid, program, path, pollMs); });
    return;
  }
  if (r < 0) return;  // reaped elsewhere: nothing to tell
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (code != 0) widgetkit::error(SpawnOpener::failure_text(program, path, code));
}

}  // namespace

void set_main_window(std::shared_ptr<MainWindow> window) { window_slot() = std::move(window); }

MainWindow& main_window() {
  auto& w = window_slot();
  if (!w) w = std::make_shared<RegistryWindow>();
  return *w;
}

// --- opener ---------------------------------------------------------------------

SpawnOpener::SpawnOpener(std::string program_, int pollMs_) : program(std::move(program_)), pollMs(pollMs_) {}

std::string SpawnOpener::failure_text(const std::string& program, const std::string& path, int status) {
  return "Could not open " + path + " (" + program + " ended with exit status " + std::to_string(status) + ").";
}

void SpawnOpener::open(const std::string& absolutePath) {
  // The path is one argument of its own: no shell sees it, and being absolute
  // it cannot be taken for an option.
  std::string prog = program;
  std::string arg = absolutePath;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  int err = ::posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) throw tools::IOError(err, std::strerror(err), program);
  // Not waited for: without a desktop the opener may run the application in
  // the foreground until it is closed.
  tk::after(pollMs, [pid, p = program, a = absolutePath, ms = pollMs] { collect_child(pid, p, a, ms); });
}

void set_opener(std::shared_ptr<Opener> o) { opener_slot() = std::move(o); }

Opener& opener() {
  auto& o = opener_slot();
  if (!o) o = std::make_shared<SpawnOpener>();
  return *o;
}

void open_with_system(const std::string& filename) {
  opener().open(std::filesystem::absolute(filename).lexically_normal().string());
}

// --- dialogs --------------------------------------------------------------------------

namespace {
void use_tk_dialogs(Dialogs& d) {
  d.askopenfilename = [](const tk::FileDialogOptions& o) { return tk::get_open_file(o); };
  d.asksaveasfilename = [](const tk::FileDialogOptions& o) { return tk::get_save_file(o); };
  d.askdirectory = [](const tk::DirectoryDialogOptions& o) { return tk::choose_directory(o); };
}
}  // namespace

Dialogs& dialogs() {
  static Dialogs d = [] {
    Dialogs x;
    use_tk_dialogs(x);
    return x;
  }();
  return d;
}

void reset_dialogs() { use_tk_dialogs(dialogs()); }

}  // namespace seriespanel
