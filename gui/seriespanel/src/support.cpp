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

extern char** environ;

namespace seriespanel {

namespace {

// Until the host registers its panes, every partner is missing.
class AbsentWindow : public MainWindow {
 public:
  [[noreturn]] static void missing(const char* name) {
    throw tools::AttributeError(std::string("widgetkit has no attribute '") + name + "'");
  }
  void update_appconf() override { missing("contentPane"); }
  void update_gui() override { missing("contentPane"); }
  void set_status_working(bool) override { missing("contentPane"); }
  void set_status_ok() override { missing("contentPane"); }
  void warn_mask_pattern(bool) override { missing("contentPane"); }
  void generate_event(bool) override { missing("contentPane"); }
  void update_data(const std::string&) override { missing("recordSheet"); }
  void manage_from_background(PictureArea a, const imaging::PicturePtr&) override {
    missing(a == PictureArea::View ? "viewPane" : "editArea");
  }
  void manage_after_background(PictureArea a) override { missing(a == PictureArea::View ? "viewPane" : "editArea"); }
  void block() override { missing("guiMain"); }
  void unblock() override { missing("guiMain"); }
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
  if (!w) w = std::make_shared<AbsentWindow>();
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
