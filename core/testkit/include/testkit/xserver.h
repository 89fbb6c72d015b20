// An X server of a test's own (Xvfb) and the programs a test starts on it.
//
// The server never resets (-noreset): one that resets when its last client
// disconnects refuses a client that connects meanwhile, so a probe followed
// by a program's start would fail by chance on a busy machine. Every wait
// here has a deadline, the probe included (it speaks the X protocol's
// connection setup itself instead of blocking in Xlib), and every process
// is a testkit::Child.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testkit/child.h"

namespace testkit {

namespace xserver_detail {

using clock = std::chrono::steady_clock;

inline int ms_left(clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// A connected local socket to display number n (the abstract name first, as
// Xlib tries it, then the file), -1 when neither takes the connection in time.
inline int connect_local(const std::string& n, clock::time_point end) {
  const std::string path = "/tmp/.X11-unix/X" + n;
  for (bool abstract : {true, false}) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const size_t off = abstract ? 1 : 0;
    if (path.size() + off >= sizeof a.sun_path) return -1;
    std::memcpy(a.sun_path + off, path.data(), path.size());
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + off + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), len) == 0) return fd;
    if (errno == EAGAIN || errno == EINPROGRESS) {  // a full backlog: wait for room
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t el = sizeof err;
      if (::poll(&p, 1, ms_left(end)) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el) == 0 && err == 0)
        return fd;
    }
    ::close(fd);
  }
  return -1;
}

}  // namespace xserver_detail

// Whether the display (":N" or ":N.S", local) accepts a client now: the
// server answers a connection setup with success within `limit`. The
// connection is closed again.
inline bool display_answers(const std::string& display, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  namespace d = xserver_detail;
  const auto end = d::clock::now() + limit;
  if (display.size() < 2 || display[0] != ':') return false;
  const std::string n = display.substr(1, display.find('.') == std::string::npos ? std::string::npos
                                                                                   : display.find('.') - 1);
  if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return false;
  const int fd = d::connect_local(n, end);
  if (fd < 0) return false;
  // Byte order, protocol 11.0, no authorization.
  unsigned char setup[12] = {};
  setup[0] = std::endian::native == std::endian::little ? 'l' : 'B';
  const uint16_t major = 11;
  std::memcpy(setup + 2, &major, sizeof major);
  bool sent = false;
  for (size_t done = 0; !sent;) {
    const ssize_t w = ::send(fd, setup + done, sizeof setup - done, MSG_NOSIGNAL);
    if (w > 0 && (done += static_cast<size_t>(w)) == sizeof setup) sent = true;
    else if (w < 0 && errno != EAGAIN && errno != EINTR) break;
    else if (w <= 0) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, d::ms_left(end)) <= 0) break;
    }
  }
  // The reply's first byte: 0 failed, 1 success, 2 authenticate.
  unsigned char status = 0;
  bool got = false;
  while (sent && !got) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, d::ms_left(end));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    const ssize_t n = ::recv(fd, &status, 1, 0);
    if (n == 1) got = true;
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
  }
  ::close(fd);
  return got && status == 1;
}

// The last `limit` bytes of a file, "" when it cannot be read.
inline std::string file_tail(const std::string& path, std::streamoff limit = 4000) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "";
  const std::streamoff size = in.tellg();
  in.seekg(size > limit ? size - limit : 0);
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return size > limit ? "..." + out : out;
}

// A program started on an X server (a window manager, the program under test).
struct XClient {
  std::string name;               // named in the failure ("openbox")
  std::vector<std::string> argv;  // argv[0] looked up on PATH
  ChildOptions options = {};      // DISPLAY is set to the server's; out and err: its log, added to
  std::function<bool()> up;       // holds once it has come up
  std::chrono::milliseconds deadline = std::chrono::seconds(60);
  // What it writes when the server refuses it: an attempt that ended with one
  // of these in its log is started again, against the same server.
  std::vector<std::string> refusals = {"couldn't connect to display", "Failed to open the display",
                                       "Can't open display", "cannot open display", "unable to open X server"};
};

struct XServerOptions {
  std::string log = "/dev/null";  // the server's output, made or emptied
  std::chrono::milliseconds deadline = std::chrono::seconds(60);  // to come up and answer a client
};

// Xvfb with one screen of width × height × 24 on a display number it finds
// free (-displayfd), on its local socket only. Made once it answers a client
// or the deadline has passed: ready() tells which, failure() why not (with
// its log). The server ends with the object.
class XServer {
 public:
  XServer(int width, int height, XServerOptions o = {}) : log_(std::move(o.log)) { start(width, height, o.deadline); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ready() const { return ready_; }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& failure() const { return failure_; }
  bool running() { return server_.pid() > 0 && !server_.poll(); }
  pid_t pid() const { return server_.pid(); }
  void stop() { server_.stop(); }

  // Starts c on this server into `child` and waits until c.up holds. A start
  // the server refused (the attempt ended with one of c.refusals in its log)
  // is tried again until c.deadline. "" once it is up; otherwise which
  // program could not connect or come up, and its log. `child` is left
  // running only when the program is up.
  std::string start_client(Child& child, XClient c) {
    namespace d = xserver_detail;
    const auto end = d::clock::now() + c.deadline;
    const std::string seconds = std::to_string(c.deadline.count() / 1000) + " s";
    c.options.env.push_back("DISPLAY=" + display_);
    c.options.append = true;
    std::vector<std::string> logs;
    for (const auto& f : {c.options.out, c.options.err})
      if (f != "/dev/null" && (logs.empty() || logs[0] != f)) logs.push_back(f);
    auto with_log = [&](const std::string& what) {
      std::string out = what;
      for (const auto& f : logs) out += "; " + f + ":\n" + file_tail(f);
      return out;
    };
    if (!ready_) return c.name + " not started: " + failure_;
    if (!c.up) return c.name + " not started: no test of its start given";
    for (int attempt = 1;; ++attempt) {
      std::vector<std::streamoff> from;
      for (const auto& f : logs) {
        std::ofstream(f, std::ios::app) << "--- " << c.name << " on " << display_ << ", start " << attempt << " ---\n";
        std::ifstream in(f, std::ios::binary | std::ios::ate);
        from.push_back(in ? std::streamoff(in.tellg()) : 0);
      }
      child = Child(c.argv, c.options);
      if (!child.started()) return c.name + " could not be run: " + std::strerror(child.start_error());
      for (;;) {
        if (child.poll()) break;
        if (c.up()) {
          if (!child.poll()) return "";
          break;
        }
        if (!running()) {
          child.stop();
          return with_log("the X server " + display_ + " ended while " + c.name + " started" +
                          (log_ == "/dev/null" ? "" : "; " + log_ + ":\n" + file_tail(log_)));
        }
        if (d::clock::now() >= end) {
          child.stop();
          return with_log(c.name + " did not come up on " + display_ + " within " + seconds);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // Ended before it came up: refused, or a fault of its own.
      bool refused = false;
      for (size_t k = 0; k < logs.size(); ++k) {
        std::ifstream in(logs[k], std::ios::binary);
        in.seekg(from[k]);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& r : c.refusals) refused = refused || said.find(r) != std::string::npos;
      }
      const std::string status = std::to_string(child.poll().value_or(-1));
      if (!refused)
        return with_log(c.name + " ended on " + display_ + " before it came up (exit status " + status + ")");
      const auto pause = std::chrono::milliseconds(std::min(100 * attempt, 1000));
      if (d::clock::now() + pause >= end)
        return with_log(c.name + " could not connect to " + display_ + ": refused " + std::to_string(attempt) +
                        " times within " + seconds);
      std::this_thread::sleep_for(pause);
    }
  }

 private:
  void start(int width, int height, std::chrono::milliseconds deadline) {
    namespace d = xserver_detail;
    const auto end = d::clock::now() + deadline;
    auto fail = [&](const std::string& what) {
      failure_ = what + (log_ == "/dev/null" ? "" : "; " + log_ + ":\n" + file_tail(log_));
      server_.stop();
    };
    // Xvfb writes its display number to the pipe once it accepts clients,
    // and the pipe closes should it end first. Only the server holds the
    // writing end.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("no pipe: ") + std::strerror(errno));
    ::fcntl(fds[1], F_SETFD, 0);
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = Child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp",
                     "-noreset"},
                    {.out = log_, .err = log_, .closeFds = {fds[0]}});
    ::close(fds[1]);
    if (!server_.started()) {
      ::close(fds[0]);
      return fail(std::string("Xvfb could not be run: ") + std::strerror(server_.start_error()));
    }
    std::string number;
    bool whole = false, closed = false;
    while (!whole && !closed && d::clock::now() < end) {
      pollfd p{fds[0], POLLIN, 0};
      const int r = ::poll(&p, 1, std::min(d::ms_left(end), 100));
      if (r <= 0) continue;  // the deadline is looked at again
      char buf[32];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n > 0) {
        number.append(buf, static_cast<size_t>(n));
        whole = number.find('\n') != std::string::npos;
      } else if (n == 0 || errno != EINTR) {
        closed = true;
      }
    }
    ::close(fds[0]);
    if (!whole) {
      if (closed) {
        server_.wait(std::chrono::seconds(5));
        return fail("Xvfb ended before it gave a display number (exit status " +
                    std::to_string(server_.poll().value_or(-1)) + ")");
      }
      return fail("Xvfb gave no display number within " + std::to_string(deadline.count() / 1000) + " s");
    }
    number.resize(number.find('\n'));
    display_ = ":" + number;
    while (d::clock::now() < end) {
      if (!running())
        return fail("Xvfb " + display_ + " ended (exit status " + std::to_string(server_.poll().value_or(-1)) + ")");
      if (display_answers(display_, std::chrono::milliseconds(std::max(d::ms_left(end), 1)))) {
        ready_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    fail("Xvfb " + display_ + " did not answer within " + std::to_string(deadline.count() / 1000) + " s");
  }

  std::string log_;
  Child server_;
  std::string display_, failure_;
  bool ready_ = false;
};

}  // namespace testkit
