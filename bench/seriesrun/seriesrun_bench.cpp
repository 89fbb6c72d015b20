// A 100-row sheet made into PNG files (with scan-back) and into CMYK TIFF
// files on the application's design document: codes per second, and the
// share of the time spent in the scan-back (reading each written file again
// and decoding it).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "appconf/appconf.h"
#include "seriesrun/columns.h"
#include "seriesrun/seriesrun.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void run_series(benchmark::State& state, bool tif) {
  appconf::new_project();
  fs::path dir = fs::temp_directory_path() / ("seriesrun_bench_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  seriesrun::set_design_document(nullptr);  // the application's own
  // Version 6, level M holds the sheet's web addresses; mask setting optA!.
  appconf::qr().set_attr("version", 6);
  appconf::qr().set_attr("ecl", 0);
  double scanSeconds = 0, totalSeconds = 0;
  long codes = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    seriesrun::DataSetTable table(seriesrun::DATA_COLUMNS, std::string(SERIES_BENCH_DIR) + "/rows100.xls");
    seriesrun::SeriesRun run(dir.string(), tif);
    table.reset();
    run.check(table);
    table.reset();
    for (seriesrun::DataSet* D; (D = table.next());) {
      // process_data_set in its steps, so that the scan-back is timed alone.
      std::string name = run.output_name(*D);
      run.data = run.get_data(*D);
      run._generate(run.data, true);
      run.filename = run.gen.export_file(name, tif);
      auto s0 = Clock::now();
      run._scan_check();
      scanSeconds += std::chrono::duration<double>(Clock::now() - s0).count();
      ++codes;
    }
    totalSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  fs::remove_all(dir);
  state.counters["codes_per_s"] = codes / totalSeconds;
  state.counters["scanback_share"] = scanSeconds / totalSeconds;
}

void BM_Series100_Png(benchmark::State& state) { run_series(state, false); }
void BM_Series100_CmykTiff(benchmark::State& state) { run_series(state, true); }

}  // namespace

BENCHMARK(BM_Series100_Png)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Series100_CmykTiff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
