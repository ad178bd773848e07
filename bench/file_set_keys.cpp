// VLIBCFileSetKeys with 100 and 1,000 keys on a 50,000-line file, against
// its floor: the same bytes written through mkstemp + write + fsync +
// rename + a directory fsync, on the disk file system (VEXO_BENCH_DIR,
// default /var/tmp) and on tmpfs (/dev/shm).  One rewrite whatever the
// number of keys: the per-key cost must not grow with it.
#include "ratio_report.hpp"
#include "scratch_file.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vexobench::disk_base;
using vexobench::Place;

constexpr int kLines = 50000;

// Every 50th line (or every 5th, for 10,000 keys) is a key that is set.
std::string text(int keys, const char *value) {
    std::string s;
    const int step = kLines / keys;
    for (int i = 0; i < kLines; ++i)
        s += "setting_" + std::to_string(i) + "=\"" +
             (i % step == 0 ? std::string(value) : "value " + std::to_string(i * 7)) + "\"\n";
    return s;
}

SzHash *wanted(int keys, const char *value) {
    SzHash *h = VLIBCSzHashAlloc(0);
    const int step = kLines / keys;
    for (int i = 0; i < kLines; i += step)
        VLIBCSzHashSetValue(&h, ("setting_" + std::to_string(i)).c_str(), value);
    return h;
}

void set_keys(benchmark::State &state, const char *base, int keys) {
    Place p(base, "big.conf");
    p.put(text(keys, "aaaa"));
    const char *values[] = {"aaaa", "bbbb"};
    int v = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SzHash *h = wanted(keys, values[v ^= 1]);
        state.ResumeTiming();
        if (VLIBCFileSetKeys(p.file.c_str(), h, nullptr, "%s=\"%s\"\n") != keys)
            state.SkipWithError("VLIBCFileSetKeys failed");
        state.PauseTiming();
        VLIBCSzHashFree(h);
        state.ResumeTiming();
    }
    // Verified once: the file is exactly what the floor writes.
    if (p.get() != text(keys, values[v]))
        state.SkipWithError("rewritten file differs");
}

void floor_replace(benchmark::State &state, const char *base, int keys) {
    Place p(base, "big.conf");
    const std::string bytes = text(keys, "bbbb");
    p.put(bytes);
    int dir = open(p.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        if (!vexobench::floor_rewrite(p.file, dir, bytes))
            state.SkipWithError("floor failed");
    }
    close(dir);
}

BENCHMARK_CAPTURE(set_keys, disk_100, disk_base(), 100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(set_keys, disk_1000, disk_base(), 1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(set_keys, disk_10000, disk_base(), 10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(floor_replace, disk, disk_base(), 1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(set_keys, tmpfs_100, "/dev/shm", 100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(set_keys, tmpfs_1000, "/dev/shm", 1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(set_keys, tmpfs_10000, "/dev/shm", 10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(floor_replace, tmpfs, "/dev/shm", 1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

// Goal: within 1.5x of the floor with 1,000 keys, and no dearer with 10,000.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"set_keys/disk_100", "floor_replace/disk"},
                           {"set_keys/disk_1000", "floor_replace/disk"},
                           {"set_keys/disk_10000", "floor_replace/disk"},
                           {"set_keys/tmpfs_100", "floor_replace/tmpfs"},
                           {"set_keys/tmpfs_1000", "floor_replace/tmpfs"},
                           {"set_keys/tmpfs_10000", "floor_replace/tmpfs"}});
    benchmark::Shutdown();
    return 0;
}
