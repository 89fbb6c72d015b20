// A desktop of the test's own for bin/glyphora: an Xvfb screen of a given
// size (testkit::XServer: a free display number, never reset), Debian's
// openbox managing it (with a taskbar strip kept free at the bottom where
// asked), and the program started on it. Every process is started here and
// ended and reaped here, by its id; every wait has a deadline. A program the
// server refused at its start is started again on the same server; one that
// does not come up is named, with its log, in `failure`. The program is only
// looked at through Tk's send (winfo questions, nothing that changes it) and
// driven with xdotool, as a user would.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/child.h"
#include "testkit/command.h"
#include "testkit/xserver.h"
#include "wmclose.h"
#include "xwm.h"

namespace app_test {

namespace desk_fs = std::filesystem;

class Glyphora;

// A child process, ended (SIGTERM, then SIGKILL after a while) and reaped
// when the object goes, with its whole process group; the kernel ends it
// should the test process die first (testkit::Child).
class Child {
 public:
  // Starts words[0] from PATH; extra is added to the environment; stdout
  // and stderr go to log (or /dev/null); keepFd stays open in the child.
  bool start(std::vector<std::string> words, const std::map<std::string, std::string>& extra = {},
             const std::string& log = "/dev/null", int keepFd = -1, const std::string& cwd = "") {
    (void)keepFd;  // inherited as it is: the caller opened it without FD_CLOEXEC
    testkit::ChildOptions o{.out = log, .err = log, .append = true, .cwd = cwd};
    for (auto& [k, v] : extra) o.env.push_back(k + "=" + v);
    child_ = testkit::Child(std::move(words), std::move(o));
    return child_.started() && child_.pid() > 0;
  }
  // Whether it still runs (reaps it once it has ended).
  bool running() { return child_.pid() > 0 && !child_.poll(); }
  // Waits up to ms for the end; true when it ended.
  bool wait(int ms) { return child_.wait(std::chrono::milliseconds(ms)).has_value(); }
  void stop() { child_.stop(); }
  int status() const { return child_.wait_status(); }  // as waitpid gave it
  pid_t pid() const { return child_.pid() > 0 ? child_.pid() : 0; }

 private:
  friend class Glyphora;  // starts it through the desktop's server
  testkit::Child child_;
};

// Polls until pred holds or ms have passed.
inline bool poll_until(const std::function<bool()>& pred, int ms = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A screen box.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
};

// Xvfb of the given size with openbox on it.
class Desktop {
 public:
  Desktop(int width, int height, int bottomMargin, const desk_fs::path& folder)
      : width(width), height(height), folder_(folder) {
    desk_fs::create_directories(folder_);
    // A server that fails itself (ends, or never answers) is replaced by a
    // fresh one after a pause; openbox refused at its start is tried again
    // on the same server (testkit::XServer::start_client).
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(2 * attempt));
      ready = try_start(bottomMargin);
      if (!ready && server_ && server_->ready() && server_->running()) break;  // the server was not at fault
    }
  }
  ~Desktop() {
    wm_.stop();
    server_.reset();
  }
  // A shell command's output with DISPLAY set to this desktop.
  std::string run(const std::string& cmd, int* status = nullptr) const {
    return testkit::command_output("DISPLAY=" + display + " timeout 30 " + cmd, status);
  }
  Box work_area() const {
    auto a = root_property(display, "_NET_WORKAREA");
    if (a.size() < 4) return {};
    return {static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3])};
  }
  bool wm_running() { return wm_.pid() > 0 && !wm_.poll(); }
  void xdo(const std::string& words) const {
    int status = 0;
    run("xdotool " + words, &status);
    EXPECT_EQ(status, 0) << "xdotool " << words;
  }
  // A screenshot of the whole screen.
  void shot(const desk_fs::path& png) const { run("import -window root '" + png.string() + "'"); }

  const int width, height;
  std::string display;
  bool ready = false;
  std::string failure;  // why it is not ready: the program that did not come up, and its log

 private:
  friend class Glyphora;

  // Xvfb, then openbox once the server answers; true when openbox publishes
  // the work area with the strip left out.
  bool try_start(int bottomMargin) {
    wm_.stop();
    server_.reset();
    server_ = std::make_unique<testkit::XServer>(width, height,
                                                 testkit::XServerOptions{.log = (folder_ / "xvfb.log").string()});
    if (!server_->ready()) {
      failure += server_->failure() + "\n";
      return false;
    }
    display = server_->display();
    setenv("DISPLAY", display.c_str(), 1);  // the test's own X helpers talk to this desktop
    // openbox with a strip of bottomMargin pixels kept free, as a taskbar keeps it.
    std::ifstream in("/etc/xdg/openbox/rc.xml");
    std::stringstream rc;
    rc << in.rdbuf();
    std::string text = rc.str();
    const std::string from = "<bottom>0</bottom>";
    if (auto p = text.find(from); p != std::string::npos)
      text.replace(p, from.size(), "<bottom>" + std::to_string(bottomMargin) + "</bottom>");
    const desk_fs::path config = folder_ / "rc.xml";
    std::ofstream(config) << text;
    const std::string log = (folder_ / "openbox.log").string();
    // Up once it publishes the work area with the strip left out.
    const std::string why = server_->start_client(
        wm_, {.name = "openbox",
              .argv = {"openbox", "--config-file", config.string()},
              .options = {.out = log, .err = log},
              .up = [&] {
                auto area = root_property(display, "_NET_WORKAREA");
                return area.size() >= 4 && area[3] == height - bottomMargin;
              },
              .deadline = std::chrono::seconds(60)});
    if (why.empty()) return true;
    failure += why + "\n";
    return false;
  }

  desk_fs::path folder_;
  std::unique_ptr<testkit::XServer> server_;
  testkit::Child wm_;
};

// The start of every question script sent to the program through Tk's
// send: the script's own window hidden, and procs that only ask (winfo and
// cget answers, never a change of the program's state).
inline constexpr const char* kQueryProcs = R"TCL(
wm withdraw .
proc ask {args} { return [send -- tk {*}$args] }
# The widgets under w, depth first, whose text is text.
proc walk {w text} {
  set out {}
  foreach c [ask winfo children $w] {
    if {![catch {ask $c cget -text} t] && $t eq $text} { lappend out $c }
    set out [concat $out [walk $c $text]]
  }
  return $out
}
proc boxof {w} { return [list [ask winfo rootx $w] [ask winfo rooty $w] [ask winfo width $w] [ask winfo height $w]] }
# The part of the screen the ancestors of w leave visible.
proc visible {w} {
  set l 0; set t 0; set r 100000; set b 100000
  for {set p [ask winfo parent $w]} {$p ne ""} {set p [ask winfo parent $p]} {
    lassign [boxof $p] px py pw ph
    set l [expr {max($l,$px)}]; set t [expr {max($t,$py)}]
    set r [expr {min($r,$px+$pw)}]; set b [expr {min($b,$py+$ph)}]
  }
  return "$l $t [expr {$r-$l}] [expr {$b-$t}]"
}
)TCL";

// bin/glyphora on a desktop.
class Glyphora {
 public:
  Glyphora(Desktop& desk, const std::string& binary, const std::string& mode, const desk_fs::path& folder)
      : desk_(desk), folder_(folder) {
    desk_fs::create_directories(folder_ / "home");
    writeQuery();
    if (!desk_.server_) {
      failure = "no desktop to start it on";
      return;
    }
    const std::string log = (folder_ / "glyphora.log").string();
    // Up once its main window is mapped and answers.
    failure = desk_.server_->start_client(
        prog_.child_, {.name = "bin/glyphora",
                       .argv = {binary, "--mode", mode},
                       .options = {.out = log,
                                   .err = log,
                                   .env = {"HOME=" + (folder_ / "home").string()},
                                   .cwd = folder_.string()},
                       .up = [&] {
                         std::string id = desk_.run("xdotool search --name '^Glyphora$'");
                         if (id.empty()) return false;
                         window = std::stoul(id.substr(0, id.find('\n')));
                         return ask("ismapped .") == "1";
                       },
                       .deadline = std::chrono::seconds(60)});
    ready = failure.empty();
  }
  ~Glyphora() { close(); }
  // Closes the window as the window manager does (WM_DELETE_WINDOW) and
  // waits for the program's end; true when it exited with status 0.
  bool close() {
    if (prog_.running() && window) send_wm_delete_window(window);
    const bool ended = prog_.wait(60000);
    prog_.stop();
    return ended && WIFEXITED(prog_.status()) && WEXITSTATUS(prog_.status()) == 0;
  }
  // The answer of the running program to "winfo WORDS" (or to another
  // read-only question of query.tcl), "" when it cannot be asked.
  std::string ask(const std::string& words) const {
    std::string out = desk_.run("wish '" + (folder_ / "query.tcl").string() + "' " + words + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  Box box(const std::string& path) const {
    std::istringstream in(ask("box " + path));
    Box b;
    in >> b.x >> b.y >> b.w >> b.h;
    return b;
  }
  // The button with this text a click would reach (the one on top where
  // several have it), with the part of the screen its ancestors leave visible.
  struct Seen {
    std::string path;
    Box box, visible;
    bool inside() const {
      return !path.empty() && box.x >= visible.x && box.y >= visible.y && box.right() <= visible.right() &&
             box.bottom() <= visible.bottom() && box.w > 0 && box.h > 0;
    }
  };
  Seen button(const std::string& text) const {
    std::istringstream in(ask("button '" + text + "'"));
    Seen s;
    in >> s.path >> s.box.x >> s.box.y >> s.box.w >> s.box.h >> s.visible.x >> s.visible.y >> s.visible.w >>
        s.visible.h;
    if (s.path == "none") s.path.clear();
    return s;
  }
  void click(const Box& b) const {
    desk_.xdo("mousemove " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2) + " click 1");
  }
  bool running() { return prog_.running(); }
  Child& process() { return prog_; }

  bool ready = false;
  std::string failure;  // why it is not ready: what it did, and its log
  unsigned long window = 0;

 private:
  void writeQuery() {
    // Questions only: winfo and cget answers, never a change of state.
    std::ofstream(folder_ / "query.tcl") << kQueryProcs << R"TCL(
# The first widget, depth first, whose text begins with prefix ("" when none).
proc first {w prefix} {
  foreach c [ask winfo children $w] {
    if {![catch {ask $c cget -text} t] && [string first $prefix $t] == 0} { return $c }
    set f [first $c $prefix]
    if {$f ne ""} { return $f }
  }
  return ""
}
set what [lindex $argv 0]
if {$what eq "box"} {
  puts [boxof [lindex $argv 1]]
} elseif {$what eq "button"} {
  set res "none"
  foreach b [walk . [lindex $argv 1]] {
    if {![ask winfo ismapped $b]} continue
    lassign [boxof $b] x y w h
    if {[ask winfo containing [expr {$x + $w/2}] [expr {$y + $h/2}]] ne $b} continue
    set res "$b $x $y $w $h [visible $b]"
  }
  puts $res
} elseif {$what eq "textof"} {
  # The whole text of the first widget whose text begins with the words given.
  set w [first . [lindex $argv 1]]
  if {$w ne ""} { puts -nonewline [ask $w cget -text] }
} elseif {$what eq "colourof"} {
  puts [ask [lindex $argv 1] cget -foreground]
} elseif {$what eq "pathof"} {
  puts [first . [lindex $argv 1]]
} elseif {$what eq "listed"} {
  # The names Tk's open dialog lists, one a line.
  set icons .__tk_filedialog.contents.icons
  set n [ask $icons index end]
  for {set i 0} {$i < $n} {incr i} { puts [ask $icons get $i] }
} elseif {$what eq "minsize"} {
  puts [ask wm minsize .]
} elseif {$what eq "find"} {
  puts [lindex [walk . [lindex $argv 1]] 0]
} elseif {$what eq "scrollbar"} {
  # The scrollbar beside the nearest scrolled canvas around the widget.
  set res "0 0 0 0"
  for {set p [lindex $argv 1]} {$p ne ""} {set p [ask winfo parent $p]} {
    if {[ask winfo class $p] ne "Canvas"} continue
    foreach c [ask winfo children [ask winfo parent $p]] {
      if {[ask winfo class $c] eq "TScrollbar" && [ask winfo ismapped $c]} { set res [boxof $c] }
    }
    if {$res ne "0 0 0 0"} break
  }
  puts $res
} else {
  puts [ask winfo {*}$argv]
}
exit
)TCL";
  }
  Desktop& desk_;
  desk_fs::path folder_;
  Child prog_;
};

// bin/glyphora as built beside the tests.
inline const std::string kBinary = std::string(GLY_BINARY_DIR) + "/bin/glyphora";

// What every desktop test does around its body: it needs its tools and a
// fresh folder of its own; at its end the program is closed by the window
// manager and has to exit with status 0, the desktop goes, and the folder
// is removed when the test passed (kept to be looked at when it failed).
class DesktopFixture : public ::testing::Test {
 protected:
  // Fatal when a tool is missing: call through ASSERT_NO_FATAL_FAILURE.
  void prepare(std::initializer_list<const char*> tools, const desk_fs::path& folder) {
    for (const char* tool : tools) ASSERT_TRUE(testkit::have(tool)) << tool << " is missing (scripts/deps.txt)";
    dir = folder;
    desk_fs::remove_all(dir);
    desk_fs::create_directories(dir);
  }
  // A desktop of w x h with a strip of bottomMargin kept free, and the
  // program on it in this mode, laid out (it generated and checked once).
  void start(int w, int h, int bottomMargin, const std::string& mode) {
    desk = std::make_unique<Desktop>(w, h, bottomMargin, dir / "x");
    ASSERT_TRUE(desk->ready) << "Xvfb with openbox did not come up: " << desk->failure;
    program = std::make_unique<Glyphora>(*desk, kBinary, mode, dir / "run");
    ASSERT_TRUE(program->ready) << "the main window did not appear: " << program->failure;
    ASSERT_TRUE(poll_until([&] { return !program->button("ok.").path.empty(); }, 60000));
  }
  // The file names of the pictures the program wrote to its output folder.
  std::set<std::string> outputs() const {
    std::set<std::string> out;
    std::error_code ec;
    for (auto& e : desk_fs::directory_iterator(dir / "run" / "home" / "glyr-output", ec))
      if (e.path().extension() == ".png") out.insert(e.path().filename().string());
    return out;
  }
  void close_program() {
    if (program && program->ready) {
      EXPECT_TRUE(program->close()) << "closed by the window manager: exit status 0";
    }
    program.reset();
  }
  void TearDown() override {
    close_program();
    desk.reset();
    if (!HasFailure()) desk_fs::remove_all(dir);
  }

  desk_fs::path dir;
  std::unique_ptr<Desktop> desk;
  std::unique_ptr<Glyphora> program;
};

}  // namespace app_test
