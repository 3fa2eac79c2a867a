// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Google Benchmark's console output, plus throughput ratios between two
// benchmarks of the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && Completed(run))
        seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
  }

  // Throughput of `ours` over that of `other`: above 1, ours is faster.
  void PrintRatio(const char* ours, const char* other) const {
    const auto a = seconds_.find(ours), b = seconds_.find(other);
    if (a == seconds_.end() || b == seconds_.end()) return;
    std::printf("%-24s vs %-24s %.2fx\n", ours, other, b->second / a->second);
  }

 private:
  // Whether the run went to the end: Google Benchmark 1.8 replaced
  // Run::error_occurred with Run::skipped, zero when the run was not skipped.
  template <typename R>
  static bool Completed(const R& run) {
    if constexpr (requires { run.skipped; })
      return !run.skipped;
    else
      return !run.error_occurred;
  }

  std::map<std::string, double> seconds_;
};
