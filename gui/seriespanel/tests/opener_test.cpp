// Opening with the desktop: the opener program is started without a shell
// and without waiting, and its exit is collected by a Tk timer. A stub
// program stands in for xdg-open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>

#include <filesystem>
#include <fstream>

#include "page_support.h"

using namespace seriespanel_test;
namespace fs = std::filesystem;

namespace {

class Opening : public PageTest {
 protected:
  // A stub that records its process id in `pid`, then its arguments, one a
  // line, in `args`; waits until `go` exists and exits with the status given.
  // It never waits for more than about a minute, nor once its folder is gone.
  std::string stub(int status) {
    std::string path = file("opener" + std::to_string(status) + ".sh");
    std::ofstream(path) << "#!/bin/sh\n"
                        << "echo $$ > '" << file("pid") << ".tmp'\n"
                        << "mv '" << file("pid") << ".tmp' '" << file("pid") << "'\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << file("args") << ".tmp'\n"
                        << "mv '" << file("args") << ".tmp' '" << file("args") << "'\n"
                        << "i=0\n"
                        << "while [ ! -e '" << file("go") << "' ] && [ -d '" << dir.string()
                        << "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done\n"
                        << "exit " << status << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  // The process id of the stub that wrote `args` last; remembered, so that
  // the test's end makes sure it is gone.
  pid_t started() {
    pid_t pid = std::stoi(read("pid"));
    stubs.push_back(pid);
    return pid;
  }
  // Whether the child has ended and its exit has been collected (by the
  // opener's timer): waitid without WNOWAIT's reaping then knows no such child.
  static bool collected(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
  }
  // No stub outlives its test: each is let go and collected by the opener
  // (or ended here, which fails the test) before the folder is removed.
  void TearDown() override {
    std::ofstream(file("go")) << "";
    for (pid_t pid : stubs)
      if (!wait_for([&] { return collected(pid); })) {
        ADD_FAILURE() << "the opener did not collect its child " << pid;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    PageTest::TearDown();
  }
  std::vector<pid_t> stubs;
  std::string read(const std::string& name) {
    std::ifstream in(file(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace

TEST_F(Opening, TheOpenerRunsAloneWithThePathAsItsOnlyArgument) {
  for (int status : {0, 3}) {
    SCOPED_TRACE(status);
    errors.clear();
    fs::remove(file("go"));
    fs::remove(file("args"));
    seriespanel::set_opener(std::make_shared<seriespanel::SpawnOpener>(stub(status), 10));
    // A name a shell would act on reaches the program unchanged.
    std::string target = file("a b; $(touch pwned) 'q'.xls");
    std::ofstream(target) << "x";
    seriespanel::open_with_system(target);
    // open() returned while the program still waits for `go`: it was not waited for.
    ASSERT_TRUE(wait_for([&] { return fs::exists(file("args")); }));
    pid_t pid = started();
    EXPECT_EQ(read("args"), target + "\n");
    EXPECT_FALSE(collected(pid));
    EXPECT_TRUE(errors.empty());
    std::ofstream(file("go")) << "";
    if (status == 0) {
      // The timer collects the child; a success shows nothing.
      ASSERT_TRUE(wait_for([&] { return collected(pid); }));
      tk::update();
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_TRUE(wait_for([&] { return !errors.empty(); }));
      EXPECT_EQ(errors, std::vector<std::string>{
                            seriespanel::SpawnOpener::failure_text(stub(status), target, 3)});
    }
    EXPECT_FALSE(fs::exists(file("pwned")));
  }
}

TEST_F(Opening, RelativePathsAreMadeAbsolute) {
  seriespanel::set_opener(std::make_shared<seriespanel::SpawnOpener>(stub(0), 10));
  std::ofstream(file("go")) << "";
  fs::path old = fs::current_path();
  fs::current_path(dir);
  seriespanel::open_with_system("-rf");  // not an option once absolute
  fs::current_path(old);
  ASSERT_TRUE(wait_for([&] { return fs::exists(file("args")); }));
  pid_t pid = started();
  EXPECT_EQ(read("args"), (dir / "-rf").string() + "\n");
  EXPECT_TRUE(wait_for([&] { return collected(pid); }));
}

TEST_F(Opening, AnOpenerThatCannotStartIsAnErrorOfTheCall) {
  seriespanel::set_opener(std::make_shared<seriespanel::SpawnOpener>("glyphora-no-such-opener"));
  try {
    seriespanel::open_with_system(dir.string());
    FAIL() << "no error";
  } catch (const tools::IOError& e) {
    EXPECT_EQ(e.errnum, 2);
    EXPECT_EQ(tools::exc_info(e), "IOError: No such file or directory  glyphora-no-such-opener");
  }
}

TEST_F(Opening, TheFailureText) {
  EXPECT_EQ(seriespanel::SpawnOpener::failure_text("xdg-open", "/home/u/list.xls", 3),
            "Could not open /home/u/list.xls (xdg-open ended with exit status 3).");
}
