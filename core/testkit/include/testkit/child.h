// Programs a test starts and must not leave behind (an X server, xdotool,
// bin/glyphora): started without a shell in a process group of their own,
// waited for with a limit, and ended with their whole group when the Child
// goes. Should the test process die first (a crash, CTest's timeout), the
// kernel kills the child with it, so nothing holds CTest's output pipe.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testkit {

struct ChildOptions {
  std::string out = "/dev/null";  // standard output: this file, made or emptied
  std::string err = "/dev/null";  // standard error
  std::vector<std::string> env = {};  // "NAME=value": put in place of the test's own NAME
  std::vector<int> closeFds = {};     // descriptors of the test the child must not hold
  bool append = false;                // add to out and err instead of emptying them
  std::string cwd = "";               // the child's working folder ("": the test's)
};

// The exit status of a wait status; 128 + the signal for a killed process.
inline int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

class Child {
 public:
  Child() = default;
  // Starts argv[0] (looked up on PATH) with the words after it; standard
  // input is /dev/null. started() tells whether it could be run.
  explicit Child(std::vector<std::string> argv, ChildOptions o = {}) { start(std::move(argv), std::move(o)); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& c) noexcept { *this = std::move(c); }
  Child& operator=(Child&& c) noexcept {
    if (this != &c) {
      stop();
      pid_ = std::exchange(c.pid_, -1);
      status_ = std::exchange(c.status_, std::nullopt);
      raw_ = c.raw_;
      error_ = c.error_;
    }
    return *this;
  }
  ~Child() { stop(); }

  bool started() const { return pid_ > 0 || status_.has_value(); }
  pid_t pid() const { return pid_; }
  int start_error() const { return error_; }  // errno of a program that could not be run
  int wait_status() const { return raw_; }    // as waitpid gave it, once collected

  // The exit status once the child has ended (collected then); nullopt while it runs.
  std::optional<int> poll() {
    if (pid_ <= 0) return status_;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      status_ = -1;  // collected elsewhere: its id may be another's now
      pid_ = -1;
      return status_;
    }
    if (info.si_pid != pid_) return status_;  // still running
    // Ended: what it left in its group goes too, while the unreaped child
    // still holds the group's id (no other group can have it yet).
    ::kill(-pid_, SIGKILL);
    int status = 0;
    status_ = ::waitpid(pid_, &status, 0) == pid_ ? exit_code(status) : -1;
    raw_ = status;
    pid_ = -1;
    return status_;
  }

  // Waits at most `limit` for the end, running `idle` meanwhile (the event
  // loop of a GUI test, so that the child's input reaches its windows).
  // nullopt when the child still runs then.
  std::optional<int> wait(std::chrono::milliseconds limit, const std::function<void()>& idle = {}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!poll() && pid_ > 0 && std::chrono::steady_clock::now() < end) {
      if (idle) idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (idle) idle();
    return status_;
  }

  // Ends the child and its group (SIGTERM, after five seconds SIGKILL) and
  // collects it; its exit status.
  int stop() {
    if (pid_ <= 0) return status_.value_or(-1);
    if (poll()) return *status_;
    ::kill(-pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    siginfo_t info{};
    // WNOWAIT: the child stays a zombie, so its id (the group's) is not reused yet.
    while (std::chrono::steady_clock::now() < end) {
      info.si_pid = 0;
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        pid_ = -1;  // collected elsewhere
        return *(status_ = -1);
      }
      if (info.si_pid == pid_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(-pid_, SIGKILL);
    int status = 0;
    status_ = ::waitpid(pid_, &status, 0) == pid_ ? exit_code(status) : -1;
    raw_ = status;
    pid_ = -1;
    return *status_;
  }

 private:
  void start(std::vector<std::string> argv, ChildOptions o) {
    // Everything the child needs is made before fork: after it, in a process
    // that may have threads, only async-signal-safe calls are allowed.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      bool replaced = false;
      for (auto& s : o.env)
        if (entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0) replaced = true;
      if (!replaced) env.push_back(std::move(entry));
    }
    for (auto& s : o.env) env.push_back(s);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int report[2];  // the child writes exec's errno here; closed on success
    if (::pipe2(report, O_CLOEXEC) != 0) {
      error_ = errno;
      return;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
      error_ = errno;
      ::close(report[0]);
      ::close(report[1]);
      return;
    }
    if (pid == 0) {
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);  // the test ended before prctl
      ::close(report[0]);
      for (int fd : o.closeFds) ::close(fd);
      const int mode = O_WRONLY | O_CREAT | (o.append ? O_APPEND : O_TRUNC);
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open(o.out.c_str(), mode, 0644);
      int err = o.err == o.out ? out : ::open(o.err.c_str(), mode, 0644);
      if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
          (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0)) {
        int e = errno;
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
      }
      ::execvpe(args[0], args.data(), envp.data());
      int e = errno;
      (void)!::write(report[1], &e, sizeof e);
      ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here: the group exists before stop() may signal it
    ::close(report[1]);
    int e = 0;
    ssize_t n;
    while ((n = ::read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    pid_ = pid;
    if (n == static_cast<ssize_t>(sizeof e)) {
      error_ = e;
      int status = 0;
      ::waitpid(pid, &status, 0);
      pid_ = -1;
    }
  }
  pid_t pid_ = -1;
  std::optional<int> status_;
  int raw_ = -1;
  int error_ = 0;
};

// Runs a program and waits for it, at most `limit` (then it is ended);
// its exit status, -1 when it had to be ended or could not be started.
inline int run_program(std::vector<std::string> argv, std::chrono::milliseconds limit = std::chrono::seconds(120),
                       const std::function<void()>& idle = {}, ChildOptions o = {}) {
  Child c(std::move(argv), std::move(o));
  if (!c.started()) return -1;
  if (auto status = c.wait(limit, idle)) return *status;
  c.stop();
  return -1;
}

}  // namespace testkit
