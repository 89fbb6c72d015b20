#include "seriesrun/seriesrun.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "appconf/appconf.h"
#include "contactcard/contactcard.h"
#include "seriesrun/columns.h"
#include "tools/errors.h"
#include "tools/text.h"

namespace seriesrun {

namespace fs = std::filesystem;

namespace {

// White space at both ends removed, as the decoded and the expected texts
// are compared (bytes: ASCII white space only).
std::string strip(const std::string& s) {
  const char* ws = " \t\n\r\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

int mask_setting() { return static_cast<int>(appconf::qr().attr("maskPattern").as_int()); }
void set_mask_setting(int v) { appconf::qr().set_attr("maskPattern", v); }

// Device and inode of an existing file, nullopt when there is none.
std::optional<std::pair<uint64_t, uint64_t>> file_identity(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return std::pair<uint64_t, uint64_t>(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
}

// Writes the user's mask setting back however the trial ends.
class MaskRestore {
 public:
  explicit MaskRestore(int value) : value_(value) {}
  ~MaskRestore() { set_mask_setting(value_); }
  MaskRestore(const MaskRestore&) = delete;
  MaskRestore& operator=(const MaskRestore&) = delete;

 private:
  int value_;
};

}  // namespace

void ensure_folder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder, ec))) return;
  fs::create_directories(folder, ec);
  if (ec) throw tools::IOError(ec.value(), ec.message(), folder);
}

// --- data sources --------------------------------------------------------------

std::string DataSource::get_data(const DataSet& D) {
  auto it = D.find(KEY_QRDATA);
  if (it == D.end()) throw tools::KeyError(KEY_QRDATA);
  data = it->second;
  return data;
}

std::string DataSource::clean_record(const std::string& data_, DesignDocument& doc) const {
  // Stripped after the cleaning as well: white space that only the cleaning
  // brings to an end (before a terminator, say) is gone from the stripped
  // scan result too, and would fail every such data set.
  return strip(doc.get_cleaned_dataSymString(strip(data_)));
}

std::pair<int, std::string> DataSource::longest_index(DataSets& dataSets) {
  int best = -1;
  std::string longest;
  long long bestLength = -1;
  int i = 0;
  for (DataSet* D; (D = dataSets.next()) != nullptr; ++i) {
    std::string text = get_data(*D);
    // Length in characters, as the data text is measured.
    auto length = static_cast<long long>(tools::is_valid_utf8(text) ? tools::utf8_length(text) : text.size());
    if (length > bestLength) {
      bestLength = length;
      longest = std::move(text);
      best = i;
    }
  }
  return {best, longest};
}

std::string VCardSource::get_data(const DataSet& D) {
  tools::Map record;
  for (auto& [k, v] : D) record[k] = v;
  std::string text = strip(contactcard::dumps(contactcard::clean_record(record)));
  const std::string& esc = appconf::prj().attr("escapeSymbol").as_text();
  if (!esc.empty()) {
    std::string doubled;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(esc, pos)) != std::string::npos; pos = hit + esc.size())
      doubled.append(text, pos, hit - pos).append(esc).append(esc);
    doubled.append(text, pos, std::string::npos);
    text = std::move(doubled);
  }
  data = text;
  return data;
}

// --- series runs ---------------------------------------------------------------

SeriesRun::SeriesRun(std::string folder_, bool tif_, DesignDocument& doc)
    : folder((ensure_folder(folder_), std::move(folder_))),
      extension(tif_ ? ".tif" : ".png"),
      tif(tif_),
      gen(doc),
      qrI(&doc) {}

std::string SeriesRun::output_name(const DataSet& D) const {
  auto it = D.find(KEY_FILENAME);
  if (it == D.end()) throw tools::KeyError(KEY_FILENAME);
  const std::string& base = it->second;
  // The table has refused such names already; a data set from elsewhere must
  // not name a file outside the folder either (a separator or an absolute
  // name would), nor one the C file interface would cut short (NUL).
  if (base.find('/') != std::string::npos || base.find('\0') != std::string::npos)
    throw BadFilenameError("Filename contains forbidden character(s): " + base);
  // Joined as paths: an empty folder means the current one, not the root.
  // The name the file is written under (the exporter appends the same way).
  return written_file_name((fs::path(folder) / fs::path(base)).string(), extension);
}

void SeriesRun::process_data_set(const DataSet& D, bool allowFallback) {
  std::string name = output_name(D);
  data.clear();
  data = get_data(D);
  _generate(data, allowFallback);
  // Looked up before the write: the file written replaces the old one under
  // a new inode.
  bool replaces = false;
  if (auto before = file_identity(name)) replaces = written_.erase(*before) > 0;
  filename = gen.export_file(name, tif);
  if (replaces) ++replaced;
  if (auto now = file_identity(filename)) written_.insert(*now);
  _scan_check();
}

void SeriesRun::_scan_check() {
  imaging::PicturePtr picture = qrI->open_image_file(filename);
  scanResult = qrI->scan_pil(picture);
  std::string expected = clean_record(data);
  if (expected != strip(scanResult)) throw BatchScanCheckFailError("Scan result does not match expected data.");
  // The file must read as it is written too, not only shrunk to the scan size.
  if (expected != strip(qrI->scan_pil_full(picture)))
    throw BatchScanCheckFailError("Scan result does not match expected data.");
}

void SeriesRun::_generate(const std::string& data_, bool allowFallback) {
  _generate_with_fallback(data_, allowFallback);
}

void SeriesRun::_generate_with_fallback(const std::string& data_, bool allowFallback) {
  int margin = gen.generate(data_);
  if (allowFallback && margin < MIN_MARGIN && mask_setting() == appconf::MASK_SETTING_AUTO) {
    MaskRestore restore(appconf::MASK_SETTING_AUTO);
    set_mask_setting(appconf::MASK_OPT_A);
    margin = gen.generate(data_);
    if (margin < MIN_MARGIN) {
      set_mask_setting(appconf::MASK_OPT_B);
      margin = gen.generate(data_);
    }
  }
  if (allowFallback && margin < MIN_MARGIN && mask_setting() == appconf::MASK_OPT_A) {
    MaskRestore restore(appconf::MASK_OPT_A);
    set_mask_setting(appconf::MASK_OPT_B);
    margin = gen.generate(data_);
  }
  if (margin < MIN_MARGIN) throw BatchErrorCorrectionError(std::to_string(margin));
}

void SeriesRun::check(DataSets& dataSets) {
  auto [iBad, dataBad] = longest_index(dataSets);
  try {
    _generate(dataBad, true);
  } catch (tools::Exception& e) {
    e.iBad = iBad;
    e.dataBad = dataBad;
    throw;
  }
  try {
    _generate(dataBad, false);
  } catch (const BatchErrorCorrectionError&) {
    throw BatchRetryWarning("Close to error correction limit, generation may fail or be slow.");
  }
}

VCardSeriesRun::VCardSeriesRun(std::string folder_, bool tif_, DesignDocument& doc)
    : SeriesRun(std::move(folder_), tif_, doc) {}

void VCardSeriesRun::_generate(const std::string& data_, bool allowFallback) {
  // Without the fallback the same trials run, each under the user's setting
  // only, so that check() learns whether the series needs the fallback.
  std::string text = data_;
  for (int i = 0; i < GENERATE_TRIES; ++i) {
    try {
      _generate_with_fallback(text, allowFallback);
      if (i != 0) return;
    } catch (const BatchErrorCorrectionError&) {
      if (i == GENERATE_TRIES - 1) throw BatchErrorCorrectionError();
    } catch (const std::exception& e) {
      if (qrI->is_code_length_overflow(e)) qrI->raise_code_length_overflow();
      throw;
    }
    text += '\n';
  }
}

}  // namespace seriesrun
