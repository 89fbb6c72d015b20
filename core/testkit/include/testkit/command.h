// Output of the command-line tools the tests use as independent readers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testkit {

// Standard output of a shell command (binary safe), whatever its exit status.
// The command text is the test's own: paths in it are its temporary ones.
inline std::string command_output(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) {
    if (status) *status = -1;
    return out;
  }
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  int rc = ::pclose(f);
  if (status) *status = rc;
  return out;
}

// Standard output of a command; empty when it fails.
inline std::string run(const std::string& cmd) {
  int status = 0;
  std::string out = command_output(cmd, &status);
  return status == 0 ? out : std::string();
}

// Whether a tool (a name on PATH or a full path) is there to run.
inline bool have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The data bytes zbarimg finds in a file (binary: no guessed character set),
// without the line feed it ends every symbol with; "" when it finds no code.
inline std::string zbarimg(const std::filesystem::path& file) {
  std::string out = command_output("zbarimg -q --raw -Sqrcode.binary '" + file.string() + "' 2>/dev/null");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace testkit
