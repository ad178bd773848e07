// A console reporter that remembers each benchmark's median time over its
// repetitions (the machine is shared, single runs are noisy), so that a
// program can print, after the run, how each measured function compares with
// the floor it was run beside.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexobench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate &&
                r.aggregate_name == "median")
                ns_[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Prints measured/floor for each pair whose two names both ran.
    void print_ratios(const std::vector<std::pair<std::string, std::string>> &pairs) const {
        std::printf("\n%-44s %12s %12s %8s\n", "measured vs floor (medians)", "measured", "floor",
                    "ratio");
        for (const auto &[m, f] : pairs) {
            auto a = ns_.find(m), b = ns_.find(f);
            if (a == ns_.end() || b == ns_.end())
                continue;
            std::printf("%-44s %12.3f %12.3f %8.2f\n", m.c_str(), a->second, b->second,
                        a->second / b->second);
        }
    }

  private:
    std::map<std::string, double> ns_;
};

} // namespace vexobench
