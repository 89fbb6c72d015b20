#include "tk/wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "internal.h"

namespace tk {

Wakeup::Wakeup(std::function<void()> fn) : fn_(std::move(fn)) {
  interp();
  fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd_ < 0) throw tools::IOError(errno, std::strerror(errno));
  Tcl_CreateFileHandler(fd_, TCL_READABLE, &Wakeup::on_readable, this);
}

Wakeup::~Wakeup() {
  Tcl_DeleteFileHandler(fd_);
  ::close(fd_);
}

void Wakeup::notify() noexcept {
  const std::uint64_t one = 1;
  // A full counter (never in practice) still leaves the fd readable.
  [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

void Wakeup::on_readable(void* self, int) {
  auto* w = static_cast<Wakeup*>(self);
  std::uint64_t count = 0;
  if (::read(w->fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return;  // read by an earlier run
  detail::CallbackScope scope;
  Tcl_Interp* ip = interp();
  if (detail::guarded(ip, [&] {
        if (w->fn_) w->fn_();
        return TCL_OK;
      }) != TCL_OK)
    Tcl_BackgroundException(ip, TCL_ERROR);
}

}  // namespace tk
