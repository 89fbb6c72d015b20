// What the fuzz targets share: the entry point, a file in memory for readers
// that take a path, and the rule for what counts as a finding.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// The input as a file that only this process sees (no disk, no name clash
// between parallel fuzzers); its path is valid while the object lives.
class MemFile {
 public:
  explicit MemFile(const std::string& bytes) : fd_(memfd_create("fuzz", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemFile() { ::close(fd_); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// Runs one input. The program's own errors are the expected way to refuse
// bad input; any other exception (std::out_of_range, std::bad_alloc, ...)
// escaping a reader is a finding, and so is a broken invariant.
template <class F>
int run(F&& f) {
  try {
    f();
  } catch (const tools::Exception&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "finding: %s escaped: %s\n", typeid(e).name(), e.what());
    std::abort();
  }
  return 0;
}

[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
