// Series runs: one code per data set of a table, written into one folder as
// PNG or CMYK TIFF, each written file opened again and decoded.
//
// The batch panel drives a run in this order: build a DataSetTable; make a
// SeriesRun (plain tables) or VCardSeriesRun (vCard tables) with the output
// folder and the TIFF flag; reset the table; check(table); reset the table;
// process_data_set for every row. The project's mask setting is changed only
// for fallback trials and is always restored.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "seriesrun/codemaker.h"
#include "seriesrun/datasettable.h"
#include "seriesrun/errors.h"

namespace seriesrun {

// Creates the folder with its missing parents, unless the text is empty or a
// file or folder of that name exists. Errors of the system: tools::IOError.
void ensure_folder(const std::string& folder);

// The data text of a plain data set: its "qrdata" column.
class DataSource {
 public:
  virtual ~DataSource() = default;

  std::string data;  // the data text of the current data set

  // Stores the data text of D in `data` and returns it (KeyError without "qrdata").
  virtual std::string get_data(const DataSet& D);
  // The text a reader should decode for the data text: the document's
  // cleaned form of `data_` stripped of white space at both ends.
  std::string clean_record(const std::string& data_, DesignDocument& doc) const;
  // The same on the application's registered document.
  std::string clean_record(const std::string& data_) const { return clean_record(data_, design_document()); }
  // Position (from 0) and data text of the data set with the longest data
  // text, the first of equal ones; (-1, "") for none. Consumes the cursor.
  std::pair<int, std::string> longest_index(DataSets& dataSets);
};

// The data text of a vCard data set: its contact fields as vCard 2.1 text,
// stripped, with every escape symbol of the project doubled.
class VCardSource : public virtual DataSource {
 public:
  std::string get_data(const DataSet& D) override;
};

class SeriesRun : public virtual DataSource {
 public:
  // Creates the folder (ensure_folder) before anything else. Without a
  // document: the application's registered one.
  SeriesRun(std::string folder, bool tif) : SeriesRun(std::move(folder), tif, design_document()) {}
  SeriesRun(std::string folder, bool tif, DesignDocument& doc);

  std::string folder;
  std::string extension;  // ".tif" or ".png"
  bool tif;
  CodeMaker gen;
  DesignDocument* qrI;  // not owned
  std::string filename;    // the file written for the current data set
  std::string scanResult;  // the text decoded from it
  // Data sets whose file took the place of a file this run had written for
  // an earlier data set (the same name, as the file system compares names).
  int replaced = 0;

  // Makes, writes and proves the code of D; raises on every failure.
  void process_data_set(const DataSet& D, bool allowFallback = true);
  // The trial of the longest data set, with and without the mask fallback;
  // writes no file. An error of the first trial leaves with iBad and dataBad
  // set; a failure of the second only is a BatchRetryWarning.
  void check(DataSets& dataSets);

  virtual void _generate(const std::string& data_, bool allowFallback);
  void _generate_with_fallback(const std::string& data_, bool allowFallback);
  void _scan_check();

  using DataSource::clean_record;
  // clean_record on the run's own document.
  std::string clean_record(const std::string& data_) const { return DataSource::clean_record(data_, *qrI); }

  // The output path of a data set: the folder joined with its file name, the
  // run's extension appended unless the name ends with it in any letter case.
  std::string output_name(const DataSet& D) const;

 private:
  // The files this run has written, by device and inode: a name the file
  // system folds to one of them (letter case on a FAT stick) is found too.
  std::set<std::pair<uint64_t, uint64_t>> written_;
};

class VCardSeriesRun : public SeriesRun, public VCardSource {
 public:
  VCardSeriesRun(std::string folder, bool tif) : VCardSeriesRun(std::move(folder), tif, design_document()) {}
  VCardSeriesRun(std::string folder, bool tif, DesignDocument& doc);
  std::string get_data(const DataSet& D) override { return VCardSource::get_data(D); }
  // GENERATE_TRIES trials, the second with a line feed appended to the text.
  void _generate(const std::string& data_, bool allowFallback) override;
};

}  // namespace seriesrun
