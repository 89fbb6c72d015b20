// A fresh folder for the running test, removed when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testkit {

// The folder's name holds the process id and the test's name: CTest runs every
// case in a process of its own, several at a time.
inline std::filesystem::path temp_folder() {
  std::string name = "gly_" + std::to_string(::getpid());
  if (auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    name += std::string("_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';  // parameterised tests are named "Case/0"
  return std::filesystem::temp_directory_path() / name;
}

// Base fixture: `dir` is empty at the start of every test. Made with
// create = false, the folder does not exist yet (for code that must make it).
class TempDirTest : public ::testing::Test {
 protected:
  explicit TempDirTest(bool create = true) : create_(create) {}
  void SetUp() override {
    dir = temp_folder();
    std::filesystem::remove_all(dir);
    if (create_) std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }

  std::filesystem::path dir;

 private:
  bool create_;
};

}  // namespace testkit
