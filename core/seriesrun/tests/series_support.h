// What the series tests do alike: a folder of the test's own and a design
// document reset, rows run as the batch panel runs them, the text a vCard
// row's code must hold.
#pragma once

#include <string>
#include <vector>

#include "appconf/appconf.h"
#include "contactcard/contactcard.h"
#include "seriesrun/datasettable.h"
#include "seriesrun/seriesrun.h"
#include "testkit/tempdir.h"
#include "tools/errors.h"

namespace seriesrun_test {

// The output folder does not exist at the start: the run makes it.
class SeriesTest : public testkit::TempDirTest {
 protected:
  SeriesTest() : TempDirTest(false) {}
  void SetUp() override {
    appconf::new_project();
    TempDirTest::SetUp();
  }
};

// Every data set of the table after the check, each failure recorded as
// "ClassName: message Row: N" with the sheet's row number; the rows after a
// failure still run.
inline std::vector<std::string> process_all(seriesrun::DataSetTable& table, seriesrun::SeriesRun& run) {
  table.reset();
  std::vector<std::string> errors;
  int k = 0;
  for (seriesrun::DataSet* D; (D = table.next()); ++k) {
    try {
      run.process_data_set(*D);
    } catch (const std::exception& e) {
      errors.push_back(tools::exc_info(e) + " Row: " + std::to_string(k + 2));
    }
  }
  return errors;
}

// The row's contact fields as the contact-card unit writes them, without the
// final line ends.
inline std::string vcard_text(const seriesrun::DataSet& D) {
  std::string text = contactcard::dumps(contactcard::clean_record(tools::Map(D.begin(), D.end())));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace seriesrun_test
