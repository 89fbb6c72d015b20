// Output of the command-line tools the tests use as independent readers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace testkit {

// Standard output of a shell command (binary safe), whatever its exit status
// (a wait status, as from system(); -1 when it had to be ended). The command
// text is the test's own: paths in it are its temporary ones. It runs in a
// process group of its own and never for longer than `limit`: then the group
// is ended. Whatever it left running in its group when it ended goes too, so
// nothing outlives the call or holds the test's output.
inline std::string command_output(const std::string& cmd, int* status = nullptr,
                                  std::chrono::milliseconds limit = std::chrono::seconds(180)) {
  std::string out;
  if (status) *status = -1;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return out;
  const pid_t parent = ::getpid();
  const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return out;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(fds[1], 1) < 0) ::_exit(127);
    ::execv("/bin/sh", const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::close(fds[1]);
  const auto end = std::chrono::steady_clock::now() + limit;
  char buf[65536];
  bool ended = false, eof = false, timedOut = false;
  for (;;) {
    siginfo_t info{};
    if (!ended && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      ended = true;  // what is still in the pipe is read below without waiting
    bool got = false;
    if (!eof) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, ended ? 0 : 20) > 0) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0)
          out.append(buf, static_cast<size_t>(n)), got = true;
        else if (n == 0 || errno != EINTR)
          eof = true;
      }
    } else if (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Once the shell has ended, a process it left may hold the pipe: only
    // what is there already is read.
    if (ended && !got) break;
    if (std::chrono::steady_clock::now() >= end) {
      timedOut = !ended;
      break;
    }
  }
  ::close(fds[0]);
  // While the shell is unreaped, its id names only its group.
  ::kill(-pid, SIGKILL);
  int rc = 0;
  const bool reaped = ::waitpid(pid, &rc, 0) == pid;
  if (timedOut) std::fprintf(stderr, "testkit: ended after %lld s: %s\n",
                             static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()),
                             cmd.c_str());
  if (status) *status = reaped && !timedOut ? rc : -1;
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
  int status = 0;
  command_output("command -v " + tool + " >/dev/null 2>&1", &status);
  return status == 0;
}

// The exit status of a shell command as system() gives it, the command
// bounded as in command_output; its output goes to the test's own.
inline int shell(const std::string& cmd, std::chrono::milliseconds limit = std::chrono::seconds(180)) {
  int status = 0;
  std::fputs(command_output(cmd, &status, limit).c_str(), stdout);
  return status;
}

// The data bytes zbarimg finds in a file (binary: no guessed character set),
// without the line feed it ends every symbol with; "" when it finds no code.
inline std::string zbarimg(const std::filesystem::path& file) {
  std::string out = command_output("zbarimg -q --raw -Sqrcode.binary '" + file.string() + "' 2>/dev/null");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace testkit
