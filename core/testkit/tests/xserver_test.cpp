// A test X server takes every client, however busy the machine, and a
// program started on it is tried again only when the server refused it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/child.h"
#include "testkit/tempdir.h"
#include "testkit/xserver.h"

#include <X11/Xlib.h>  // last: it defines None, True, Status, ...

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// The number of times the text occurs in the file.
int count_in(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int n = 0;
  for (size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + 1)) ++n;
  return n;
}

class XServerTest : public testkit::TempDirTest {};

// A server that reset whenever its last client left would refuse some of
// these connections on a busy machine: each one is its only client.
TEST_F(XServerTest, AFreshServerTakesEveryClientInARowWhileTheMachineIsBusy) {
  std::vector<testkit::Child> busy;
  for (int i = 0; i < 30; ++i) busy.emplace_back(std::vector<std::string>{"timeout", "120", "sh", "-c", "while :; do :; done"});
  pid_t pid = 0;
  std::string display;
  {
    testkit::XServer server(640, 480, {.log = file("xvfb.log")});
    ASSERT_TRUE(server.ready()) << server.failure();
    pid = server.pid();
    display = server.display();
    int refused = 0;
    const auto start = clock_type::now();
    for (int i = 0; i < 300; ++i) {
      Display* d = XOpenDisplay(display.c_str());
      if (!d) {
        ++refused;
        continue;
      }
      XCloseDisplay(d);
    }
    EXPECT_EQ(refused, 0) << "of 300 connections to " << display << " in "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count()
                          << " ms";
    EXPECT_TRUE(testkit::display_answers(display));
  }
  busy.clear();
  EXPECT_FALSE(alive(pid));  // the server went with its object
  EXPECT_FALSE(testkit::display_answers(display, 2s));
}

// Programs started on the server: a refusal in the log of an attempt that
// ended is tried again; any other early end, or no start within the
// deadline, fails at once with the program's name and its log.
struct ClientCase {
  const char* what;
  const char* script;  // $n: the number of this attempt
  bool comesUp;
  int starts;                     // attempts it takes (0: as many as the deadline allows)
  std::vector<std::string> said;  // in the failure
};

void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.what; }

class XClientTest : public XServerTest, public ::testing::WithParamInterface<ClientCase> {};

TEST_P(XClientTest, StartsAgainOnlyWhenRefused) {
  const ClientCase& c = GetParam();
  testkit::XServer server(320, 240, {.log = file("xvfb.log")});
  ASSERT_TRUE(server.ready()) << server.failure();
  const std::string count = file("count"), log = file("client.log"), pidFile = file("pid");
  testkit::Child child;
  const auto start = clock_type::now();
  const std::string failure = server.start_client(
      child, {.name = "fakeclient",
              .argv = {"/bin/sh", "-c",
                       std::string("echo $$ > \"$2\"; echo x >> \"$1\"; n=$(wc -l < \"$1\"); ") + c.script, "sh",
                       count, pidFile},
              .options = {.out = log, .err = log},
              .up = [&] { return count_in(count, "x") >= 3 && count_in(log, "up on " + server.display()) == 1; },
              .deadline = 3s});
  EXPECT_LT(clock_type::now() - start, 20s);
  const int starts = count_in(count, "x");
  if (c.starts) EXPECT_EQ(starts, c.starts);
  else EXPECT_GT(starts, 2);
  EXPECT_EQ(count_in(log, "--- fakeclient on " + server.display() + ", start "), starts);
  pid_t last = 0;
  std::ifstream(pidFile) >> last;
  ASSERT_GT(last, 0);
  if (c.comesUp) {
    EXPECT_EQ(failure, "");
    EXPECT_EQ(child.pid(), last);
    EXPECT_TRUE(alive(last));
    return;
  }
  EXPECT_FALSE(alive(last));  // not left running
  for (const auto& s : c.said) EXPECT_NE(failure.find(s), std::string::npos) << s << " in: " << failure;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XClientTest,
    ::testing::Values(
        ClientCase{"RefusedTwiceThenUp",
                   "if [ $n -lt 3 ]; then echo \"cannot start Tk: couldn't connect to display \\\"$DISPLAY\\\"\" >&2; "
                   "exit 1; fi; echo \"up on $DISPLAY\"; exec sleep 300",
                   true, 3, {}},
        ClientCase{"EndedOtherwise", "echo 'fault of its own' >&2; exit 3", false, 1,
                   {"fakeclient ended on :", "exit status 3", "fault of its own", "client.log"}},
        ClientCase{"AlwaysRefused", "echo 'Failed to open the display from the DISPLAY environment variable.'; exit 1",
                   false, 0, {"fakeclient could not connect to :", "refused", "Failed to open the display"}},
        ClientCase{"NeverUp", "echo 'waiting'; exec sleep 300", false, 1,
                   {"fakeclient did not come up on :", "within 3 s", "waiting"}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
