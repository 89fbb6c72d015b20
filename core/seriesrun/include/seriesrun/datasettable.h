// The data sets of one series: one row per code, read from the first sheet of
// a spreadsheet file or handed over directly. A table that exists has passed
// all its input checks (batch input errors otherwise, naming the sheet row).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/value.h"

namespace seriesrun {

// One data set: column key to text.
using DataSet = std::map<std::string, std::string>;

// Anything a run can take its data sets from, one by one: next() hands out
// the data set at the current position and advances, nullptr at the end.
class DataSets {
 public:
  virtual ~DataSets() = default;
  virtual DataSet* next() = 0;
};

// A plain sequence of data sets as a one-pass cursor (for previews and tests).
class DataSetList : public DataSets {
 public:
  explicit DataSetList(std::vector<DataSet> sets) : sets_(std::move(sets)) {}
  DataSet* next() override { return pos_ < sets_.size() ? &sets_[pos_++] : nullptr; }

 private:
  std::vector<DataSet> sets_;
  size_t pos_ = 0;
};

class DataSetTable : public DataSets {
 public:
  // headers: the expected column keys (contactcard's DATA_COLUMNS or
  // VCARD_COLUMNS). Rows come from testData when given, else from the first
  // sheet of xlFilename. Raises the batch input errors; errors of the
  // spreadsheet reader pass through unchanged.
  DataSetTable(std::vector<std::string> headers, std::optional<std::string> xlFilename = std::nullopt,
               std::optional<std::vector<tools::Map>> testData = std::nullopt);

  std::vector<std::string> headers;
  std::vector<DataSet> rows;
  int n = 0;
  int i = 0;
  bool isVCard = false;
  uint64_t dataHash = 0;

  int size() const { return n; }
  // The table is its own cursor: the row at `i` (the table's own row, not a
  // copy), then `i` grows; nullptr once `i` reached `n`, until reset().
  DataSet* next() override;
  void reset() { i = 0; }
  // Row `index`, 0 to n - 1 (IndexError beyond); the position stays.
  DataSet& get_row(int index);

  // True when two rows have the same `header` value ignoring letter case;
  // with `extension` (when given and not empty) the values compared are the
  // names the writer makes of them (written_file_name), so "card" and
  // "card.PNG" (written "card.png" and "card.PNG.png") are no duplicates.
  // KeyError for a header the rows lack.
  bool has_duplicates(const std::string& header, const std::optional<std::string>& extension = std::nullopt) const;
  static const std::vector<std::string>& default_extensions();  // ".png", ".tif"
  bool has_duplicate_filenames(const std::vector<std::string>& extensions = default_extensions()) const;
  // The sheet rows (the header row is 1, so the first data set is row 2) whose
  // file name, compared as has_duplicates compares it with `extension`, is
  // that of an earlier row: the rows whose file replaces an earlier row's.
  std::vector<int> duplicate_filename_rows(const std::string& extension) const;

  // The file-name cleaning rule: every "http://", then every "https://" removed,
  // then every "/" and "\" replaced by PATH_SEPARATOR_SUBSTITUTE.
  static std::string clean_filename(std::string name);

 private:
  // Rows as read, before they become text: the construction steps below turn
  // them into `rows` in this order.
  std::vector<tools::Map> raw_;
  void normalize_rows();
  void check_header();
  void stringify_rows();
  void default_filenames();
  void clean_filenames();
  void validate_rows();
  std::string content_text(const DataSet& row) const;
};

// The name of the file written for `name`: `extension` appended unless the
// name ends with it in that letter case ("card.PNG" becomes "card.PNG.png").
std::string written_file_name(const std::string& name, const std::string& extension);

// The text form of a cell value: texts unchanged, integers in decimal,
// fractional numbers to 12 significant digits.
std::string cell_text(const tools::Value& v);

// Letter case folded for the comparisons of the table (header keys, file names).
std::string lower(const std::string& s);

}  // namespace seriesrun
