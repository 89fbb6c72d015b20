// Whole-file reading and writing. Writes go to a temporary file in the target
// folder that is renamed into place, so a failed write never destroys an
// existing file.
#pragma once

#include <functional>
#include <string>

namespace tools {

// The file's bytes; IOError with errno and file name on failure.
std::string read_file(const std::string& path);
void write_file_atomic(const std::string& path, const std::string& bytes);
// For writers that need a FILE* or a path of their own: `write` fills the
// temporary path; it is renamed into place only when `write` returns normally.
void write_atomic_with(const std::string& path, const std::function<void(const std::string& tmpPath)>& write);

}  // namespace tools
