// A main for benchmarks that compare a library call with its floor: runs
// the registered benchmarks, then prints each measured/floor ratio.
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
    // Keeps the mean time per iteration of each benchmark, or its median
    // when repetitions are asked for.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if ((r.run_type == Run::RT_Iteration && r.iterations > 0) || median)
                ns_[r.run_name.str()] =
                    r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond   ? 1e3
                                               : r.time_unit == benchmark::kMillisecond ? 1e6
                                                                                        : 1.0);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double ns(const std::string &name) const {
        auto it = ns_.find(name);
        return it == ns_.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, double> ns_;
};

// pairs: {measured benchmark name, floor benchmark name, goal ratio}
struct Ratio {
    const char *measured;
    const char *floor;
    double goal;
};

inline int run_with_ratios(int argc, char **argv, const std::vector<Ratio> &ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-44s %-36s %10s %10s %7s %6s\n", "measured", "floor", "ns", "floor ns", "ratio",
                "goal");
    for (const Ratio &r : ratios) {
        double m = reporter.ns(r.measured), f = reporter.ns(r.floor);
        if (m > 0 && f > 0)
            std::printf("%-44s %-36s %10.0f %10.0f %6.2fx %5.1fx %s\n", r.measured, r.floor, m, f,
                        m / f, r.goal, m / f <= r.goal ? "ok" : "OVER");
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace vexobench
