// What a test starts ends with it: a program left running in the background
// neither outlives the helper nor holds its output; a program that does not
// end is ended at the limit.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

#include "testkit/child.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

class ChildTest : public testkit::TempDirTest {
 protected:
  // Whether a process of this id exists (a zombie counts).
  static bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }
  // The process id a shell wrote to the file, once it is there.
  pid_t pid_in(const std::string& name) {
    for (auto end = clock_type::now() + 30s; clock_type::now() < end;) {
      std::ifstream in(file(name));
      pid_t pid = 0;
      if (in >> pid && pid > 0) return pid;
      std::this_thread::sleep_for(10ms);
    }
    return 0;
  }
  static bool gone_within(pid_t pid, std::chrono::seconds limit) {
    for (auto end = clock_type::now() + limit; clock_type::now() < end && alive(pid);)
      std::this_thread::sleep_for(10ms);
    return !alive(pid);
  }
};

TEST_F(ChildTest, ACommandThatLeavesAProgramRunningReturnsAtOnceAndTakesItAlong) {
  const auto start = clock_type::now();
  int status = -2;
  const std::string out = testkit::command_output(
      "sleep 300 & echo $! > '" + file("pid") + "'; echo done", &status);
  EXPECT_LT(clock_type::now() - start, 60s);
  EXPECT_EQ(out, "done\n");
  EXPECT_EQ(status, 0);
  const pid_t left = pid_in("pid");
  ASSERT_GT(left, 0);
  EXPECT_TRUE(gone_within(left, 30s));
}

TEST_F(ChildTest, ACommandThatDoesNotEndIsEndedAtTheLimit) {
  int status = 0;
  const auto start = clock_type::now();
  const std::string out = testkit::command_output("echo $$ > '" + file("pid") + "'; exec sleep 300", &status, 1s);
  EXPECT_LT(clock_type::now() - start, 60s);
  EXPECT_EQ(status, -1);
  const pid_t pid = pid_in("pid");
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(alive(pid));  // ended and collected
}

TEST_F(ChildTest, AChildIsEndedWithItsGroupWhenItGoes) {
  pid_t pid = 0, left = 0;
  {
    testkit::Child c({"/bin/sh", "-c", "sleep 300 & echo $! > '" + file("pid") + "'; exec sleep 300"});
    ASSERT_TRUE(c.started());
    pid = c.pid();
    left = pid_in("pid");
    ASSERT_GT(left, 0);
    EXPECT_FALSE(c.wait(50ms));  // still running
  }
  EXPECT_FALSE(alive(pid));
  EXPECT_TRUE(gone_within(left, 30s));
}

TEST_F(ChildTest, ExitStatusEnvironmentAndOutput) {
  testkit::Child c({"/bin/sh", "-c", "echo \"$GLY_CHILD_TEST\"; exit 3"},
                   {.out = file("out"), .env = {"GLY_CHILD_TEST=given"}});
  ASSERT_TRUE(c.started());
  EXPECT_EQ(c.wait(60s), std::optional<int>(3));
  std::ifstream in(file("out"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "given\n");
  EXPECT_EQ(testkit::run_program({"/bin/sh", "-c", "exec sleep 300"}, 200ms), -1);
}

TEST_F(ChildTest, AProgramThatIsNotThereIsNotStarted) {
  testkit::Child c({"glyphora-no-such-program"});
  EXPECT_FALSE(c.started());
  EXPECT_EQ(c.start_error(), ENOENT);
  EXPECT_EQ(testkit::run_program({"glyphora-no-such-program"}), -1);
}

}  // namespace
