#include "seriesrun/datasettable.h"

#include <cstdio>
#include <cwctype>
#include <locale>
#include <set>

#include "seriesrun/errors.h"
#include "seriesrun/columns.h"
#include "sheetread/sheetread.h"
#include "tools/text.h"

namespace seriesrun {

namespace {

// Text hash (FNV-1a) and integer mix (splitmix64 finaliser) of the fingerprint.
uint64_t text_hash(const std::string& s) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

std::string lower(const std::string& s) {
  bool ascii = true;
  for (unsigned char c : s) ascii = ascii && c < 0x80;
  if (ascii || !tools::is_valid_utf8(s)) {
    std::string out = s;
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  // Beyond ASCII through the C.UTF-8 case table (every letter that has a
  // single lower-case form), so "Über" and "über" count as the same name.
  static const std::ctype<wchar_t>* facet = []() -> const std::ctype<wchar_t>* {
    try {
      static const std::locale loc("C.UTF-8");
      return &std::use_facet<std::ctype<wchar_t>>(loc);
    } catch (const std::exception&) {
      return nullptr;
    }
  }();
  std::u32string u = tools::utf8_to_u32(s);
  for (char32_t& c : u) {
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    else if (facet && c >= 0x80) c = static_cast<char32_t>(facet->tolower(static_cast<wchar_t>(c)));
  }
  return tools::u32_to_utf8(u);
}

std::string cell_text(const tools::Value& v) {
  using tools::Kind;
  switch (v.kind()) {
    case Kind::Text: return v.as_text();
    case Kind::Bytes: return tools::make_unicode(v);
    case Kind::Int: return std::to_string(v.as_int());
    case Kind::Real: {
      // 12 significant digits, exponent form below 1e-4 and from 1e12 on;
      // a whole value keeps its ".0" as the number's text form shows it.
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.12g", v.as_real());
      std::string s = buf;
      if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
      return s;
    }
    default: return v.str();
  }
}

DataSetTable::DataSetTable(std::vector<std::string> headers_, std::optional<std::string> xlFilename,
                           std::optional<std::vector<tools::Map>> testData)
    : headers(std::move(headers_)) {
  if (testData) {
    raw_ = std::move(*testData);
  } else {
    if (!xlFilename) throw tools::TypeError("DataSetTable: no data file given");
    raw_ = sheetread::SheetReader(*xlFilename).get_all_rows();
  }
  n = static_cast<int>(raw_.size());
  if (n == 0) throw EmptyTableError("Data file is empty.");
  i = 0;
  normalize_rows();
  check_header();
  stringify_rows();
  default_filenames();
  clean_filenames();
  validate_rows();
}

void DataSetTable::normalize_rows() {
  for (auto& row : raw_) {
    tools::Map low;
    for (auto& [k, v] : row) low.emplace(lower(k), v);
    tools::Map out;
    for (auto& h : headers) {
      auto it = low.find(lower(h));
      if (it != low.end()) out[h] = it->second;
    }
    row = std::move(out);
  }
}

void DataSetTable::check_header() {
  for (auto& h : headers)
    if (!raw_.front().count(h))
      throw HeaderError("Data file header missing (" + h +
                        "). First row must contain fields as in template. (Maybe wrong batch type?)");
  isVCard = true;
  for (auto& h : headers)
    if (h == KEY_QRDATA) isVCard = false;
}

void DataSetTable::stringify_rows() {
  rows.clear();
  rows.reserve(raw_.size());
  for (auto& raw : raw_) {
    DataSet row;
    // Rows handed over directly may lack a header the first row had: the
    // checks below then judge the empty text.
    for (auto& h : headers) {
      auto it = raw.find(h);
      row[h] = it == raw.end() ? std::string() : cell_text(it->second);
    }
    rows.push_back(std::move(row));
  }
  raw_.clear();
}

void DataSetTable::default_filenames() {
  for (auto& row : rows) {
    std::string& name = row[KEY_FILENAME];
    if (!name.empty()) continue;
    if (isVCard) {
      auto it = row.find(KEY_EMAIL);
      if (it != row.end() && !it->second.empty()) name = it->second;
    } else {
      name = row[KEY_QRDATA];
    }
  }
}

std::string DataSetTable::clean_filename(std::string name) {
  name = tools::replace_all(name, "http://", "");
  name = tools::replace_all(name, "https://", "");
  name = tools::replace_all(name, "/", PATH_SEPARATOR_SUBSTITUTE);
  name = tools::replace_all(name, "\\", PATH_SEPARATOR_SUBSTITUTE);
  return name;
}

void DataSetTable::clean_filenames() {
  for (auto& row : rows) row[KEY_FILENAME] = clean_filename(row[KEY_FILENAME]);
}

std::string DataSetTable::content_text(const DataSet& row) const {
  if (!isVCard) return row.at(KEY_QRDATA);
  std::string text;
  for (auto& h : headers)
    if (h != KEY_FILENAME) text += row.at(h);
  return text;
}

void DataSetTable::validate_rows() {
  uint64_t fingerprint = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    const DataSet& row = rows[k];
    std::string rowNr = std::to_string(k + 2);
    const std::string& name = row.at(KEY_FILENAME);
    if (name.empty()) throw EmptyFilenameError("Filename missing: row " + rowNr);
    std::string content = content_text(row);
    if (content.empty())
      throw EmptyDataError(std::string(isVCard ? "vCard QR data missing:  row " : "QR data missing:  row ") + rowNr);
    // A NUL would cut the name short in the C file interface, so that this
    // row's file overwrites another one: refused like the other characters.
    if (tools::contains_any(name, FORBIDDEN_FILENAME_CHARS) || name.find('\0') != std::string::npos)
      throw BadFilenameError("Filename contains forbidden character(s): " + name + " Row: " + rowNr);
    // NUL between the two parts: it can't occur in a file name, so moving
    // text from the content into the name changes the fingerprint.
    fingerprint = mix(fingerprint + text_hash(content + '\0' + name));
  }
  dataHash = fingerprint;
}

DataSet* DataSetTable::next() {
  if (i >= n) return nullptr;
  return &rows[static_cast<size_t>(i++)];
}

DataSet& DataSetTable::get_row(int index) {
  if (index < 0 || index >= n) throw tools::IndexError("list index out of range");
  return rows[static_cast<size_t>(index)];
}

namespace {

// Positions (from 0) of the rows whose `header` value, in lower case and
// with `extension` completed as the writer completes it, an earlier row has.
std::vector<size_t> repeated_rows(const std::vector<DataSet>& rows, const std::string& header,
                                  const std::optional<std::string>& extension, bool firstOnly) {
  std::vector<size_t> out;
  std::set<std::string> seen;
  for (size_t k = 0; k < rows.size(); ++k) {
    auto it = rows[k].find(header);
    if (it == rows[k].end()) throw tools::KeyError(header);
    const std::string name = lower(extension && !extension->empty() ? written_file_name(it->second, *extension) : it->second);
    if (!seen.insert(name).second) {
      out.push_back(k);
      if (firstOnly) break;
    }
  }
  return out;
}

}  // namespace

bool DataSetTable::has_duplicates(const std::string& header, const std::optional<std::string>& extension) const {
  return !repeated_rows(rows, header, extension, true).empty();
}

std::vector<int> DataSetTable::duplicate_filename_rows(const std::string& extension) const {
  std::vector<int> sheetRows;
  for (size_t k : repeated_rows(rows, KEY_FILENAME, extension, false)) sheetRows.push_back(static_cast<int>(k) + 2);
  return sheetRows;
}

std::string written_file_name(const std::string& name, const std::string& extension) {
  return name.ends_with(extension) ? name : name + extension;
}

const std::vector<std::string>& DataSetTable::default_extensions() {
  static const std::vector<std::string> exts{".png", ".tif"};
  return exts;
}

bool DataSetTable::has_duplicate_filenames(const std::vector<std::string>& extensions) const {
  for (auto& ext : extensions)
    if (has_duplicates(KEY_FILENAME, ext)) return true;
  return false;
}

}  // namespace seriesrun
