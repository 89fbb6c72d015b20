#include "gsf_util.h"

#include <mutex>

#include "sheetio/sheetio.h"

namespace sheetio::detail {

void ensure_gsf() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

namespace {
void collect(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
  auto* m = static_cast<std::vector<std::string>*>(self);
  if (m->size() < 20) m->push_back(message ? message : "");
}
}  // namespace

LogCapture::LogCapture() {
  const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK & ~G_LOG_LEVEL_ERROR);
  for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:zip", "libgsf:utils", "GLib-GObject", "GLib"})
    handlers_.emplace_back(domain, g_log_set_handler(domain, levels, collect, &messages));
  handlers_.emplace_back(nullptr, g_log_set_handler(nullptr, levels, collect, &messages));
}

LogCapture::~LogCapture() {
  for (auto [domain, id] : handlers_) g_log_remove_handler(domain, id);
}

std::string take_error(GError* err, const std::string& fallback) {
  if (!err) return fallback;
  std::string m = err->message ? err->message : fallback;
  g_error_free(err);
  return m;
}

std::string read_all(GsfInput* in, const std::string& what, Budget& budget) {
  gsf_off_t size = gsf_input_size(in);
  if (size < 0 || static_cast<unsigned long long>(size) > kMaxStreamBytes)
    throw WorkbookError("The workbook part " + what + " is too large (" + std::to_string(size) + " bytes).");
  budget.take_bytes(static_cast<size_t>(size), what);
  std::string out(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < out.size()) {
    size_t chunk = std::min<size_t>(out.size() - done, 1u << 20);
    if (!gsf_input_read(in, chunk, reinterpret_cast<guint8*>(out.data() + done)))
      throw WorkbookError("The workbook part " + what + " can't be read (damaged file).");
    done += chunk;
  }
  return out;
}

GPtr<GsfInput> memory_input(const std::string& bytes) {
  return GPtr<GsfInput>(
      gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), static_cast<gsf_off_t>(bytes.size()), FALSE));
}

}  // namespace sheetio::detail
