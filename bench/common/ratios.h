// Ratio lines after a benchmark run: each case runs as "<case>/<ours>" and
// "<case>/<peer>", and the collector keeps the time per iteration of both.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        ns[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations) * 1e9;
    ConsoleReporter::ReportRuns(runs);
  }

  // The heading, then one line a case: both times and ours / peer. A case
  // one of whose runs failed or did not run is left out.
  void print_ratios(const char* heading, const std::vector<std::string>& cases, const std::string& ours,
                    const std::string& peer) const {
    std::printf("\n%s\n", heading);
    size_t width = 0;
    for (const auto& c : cases) width = std::max(width, c.size());
    for (const auto& c : cases) {
      auto a = ns.find(c + "/" + ours), b = ns.find(c + "/" + peer);
      if (a == ns.end() || b == ns.end()) continue;
      std::printf("  %-*s %10.0f ns vs %10.0f ns: %.2fx\n", static_cast<int>(width + 2), c.c_str(), a->second,
                  b->second, a->second / b->second);
    }
  }
};

// Runs ours and then peer, rounds times, and returns the median time of each
// in milliseconds: interleaved, both sides meet the same machine load.
template <class A, class B>
std::pair<double, double> interleaved_medians(int rounds, A&& ours, B&& peer) {
  std::vector<double> a, b;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    ours();
    auto t1 = std::chrono::steady_clock::now();
    peer();
    auto t2 = std::chrono::steady_clock::now();
    a.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    b.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return {median(a), median(b)};
}

}  // namespace benchratio
