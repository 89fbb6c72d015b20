/*
 * Reads whole files and replaces them by way of a temporary. write_file_atomic hands a writer to
 * write_atomic_with, which picks the temporary name, runs the writer and renames the result over
 * the target. If the writer throws or the rename fails, it tries to remove the temporary and
 * passes the error on.
 */
#include "tools/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <fcntl.h>

#include "tools/errors.h"

namespace tools {

namespace {
IOError os_error(int err, const std::string& path) { return IOError(err, std::strerror(err), path); }

// Staying in the target's folder keeps the rename within one file system. For "a.txt" the name is
// ".a.txt." plus 16 hex digits and ".tmp".
std::string temp_name_for(const std::string& path) {
  std::filesystem::path p(path);
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
  std::filesystem::path dir = p.parent_path();
  std::string name = "." + p.filename().string() + suffix;
  return (dir / name).string();
}
}  // namespace

std::string read_file(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw os_error(errno, path);
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // errno is read before fclose, which may change it.
  int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (err) throw os_error(err, path);
  return out;
}

void write_atomic_with(const std::string& path, const std::function<void(const std::string&)>& write) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw os_error(EISDIR, path);
  std::string tmp = temp_name_for(path);
  try {
    write(tmp);
  } catch (...) {
    std::remove(tmp.c_str());
    throw;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    std::remove(tmp.c_str());
    throw os_error(err, path);
  }
}

void write_file_atomic(const std::string& path, const std::string& bytes) {
  write_atomic_with(path, [&](const std::string& tmp) {
    // O_EXCL makes the open fail rather than reuse an existing file.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      int err = errno;
      throw os_error(err, path);  // the user named `path`, not the temporary
    }
    size_t done = 0;
    while (done < bytes.size()) {
      // A write may take fewer bytes than asked: if 4 of 10 go out, the next call offers the
      // remaining 6.
      ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        throw os_error(err, path);
      }
      done += static_cast<size_t>(w);
    }
    // Syncing before the rename means the target name is not switched to data still unsynced. The
    // descriptor is closed even when the sync fails, and the sync's errno then takes precedence.
    int rcSync = ::fsync(fd);
    int errSync = errno;
    int rcClose = ::close(fd);
    if (rcSync != 0 || rcClose != 0) throw os_error(rcSync != 0 ? errSync : errno, path);
  });
}

}  // namespace tools
