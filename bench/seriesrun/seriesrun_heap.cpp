// The heap in use over a long batch run: the 100 rows of rows100.xls made
// again and again into PNG files by SeriesRun::process_data_set (generated,
// written, read back, scanned), as one batch run of N rows makes them, on
// the application's own design document. Prints malloc's bytes in use
// (mallinfo2: the arena's and the mapped blocks) after the check and after
// given numbers of rows. A measurement, not a timed test: argument 1 is the
// number of rows (default 30000), the checkpoints are 1000, 3000, 10000,
// 30000 and the last row.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "appconf/appconf.h"
#include "imaging/memory.h"
#include "seriesrun/columns.h"
#include "seriesrun/datasettable.h"
#include "seriesrun/seriesrun.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  imaging::keep_picture_memory();  // as the program sets its heap at start-up
  const long rows = argc > 1 ? std::atol(argv[1]) : 30000;
  appconf::new_project();
  seriesrun::set_design_document(nullptr);
  appconf::qr().set_attr("version", 6);
  appconf::qr().set_attr("ecl", 0);
  const fs::path dir = fs::temp_directory_path() / ("seriesrun_heap_" + std::to_string(::getpid()));
  seriesrun::DataSetTable table(seriesrun::DATA_COLUMNS, std::string(SERIES_BENCH_DIR) + "/rows100.xls");
  seriesrun::SeriesRun run(dir.string(), false);
  table.reset();
  run.check(table);
  auto report = [](const char* when, long n) {
    const struct mallinfo2 m = mallinfo2();
    std::printf("%-12s %6ld rows: heap in use %8.3f MB (arena %.3f MB, mapped %.3f MB)\n", when, n,
                static_cast<double>(m.uordblks + m.hblkhd) / 1e6, static_cast<double>(m.uordblks) / 1e6,
                static_cast<double>(m.hblkhd) / 1e6);
    std::fflush(stdout);
  };
  report("after check", 0);
  const std::set<long> marks = {100, 1000, 3000, 10000, 30000, rows};
  long failed = 0;
  for (long n = 0; n < rows;) {
    table.reset();
    for (seriesrun::DataSet* D; n < rows && (D = table.next());) {
      try {
        run.process_data_set(*D);
      } catch (const std::exception& e) {
        if (++failed <= 3) std::fprintf(stderr, "row %ld: %s\n", n, e.what());
      }
      ++n;
      if (marks.count(n)) report("after", n);
    }
  }
  std::printf("%ld rows, %ld failed\n", rows, failed);
  fs::remove_all(dir);
  return failed == 0 ? 0 : 1;
}
