// VLIBCFileSetKeyValue on a 500-line settings file, against its floor: the
// same bytes written through mkstemp + write + fsync + rename + fsync of the
// directory (what a rewrite that survives a power loss needs at least), on
// the disk file system (VEXO_BENCH_DIR, default /var/tmp) and on tmpfs
// (/dev/shm).
#include "ratio_report.hpp"
#include "scratch_file.hpp"

#include <vexocore/file.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using vexobench::disk_base;
using vexobench::Place;

std::string settings_text(const char *value) {
    std::string s = "# system settings\n";
    for (int i = 0; i < 500; ++i) {
        if (i == 250)
            s += std::string("surveillance_port=\"") + value + "\"\n";
        else
            s += "setting_" + std::to_string(i) + "=\"value of setting " + std::to_string(i * 7) +
                 "\"\n";
    }
    return s;
}

// A scratch settings file with the port at 5000.
struct Settings : Place {
    explicit Settings(const char *base) : Place(base, "vexoinfo.conf") {
        put(settings_text("5000"));
    }
};

void set_key_value(benchmark::State &state, const char *base) {
    Settings p(base);
    const char *values[] = {"5001", "5002"};
    int i = 0;
    for (auto _ : state) {
        if (VLIBCFileSetKeyValue(p.file.c_str(), "surveillance_port", values[i ^= 1],
                                 "%s=\"%s\"\n") != 1)
            state.SkipWithError("VLIBCFileSetKeyValue failed");
    }
    // Verified once: the file is exactly what the floor writes.
    if (p.get() != settings_text(values[i]))
        state.SkipWithError("rewritten file differs");
}

void floor_replace(benchmark::State &state, const char *base) {
    Settings p(base);
    std::string text = settings_text("5001");
    int dirfd = open(p.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        if (!vexobench::floor_rewrite(p.file, dirfd, text))
            state.SkipWithError("floor failed");
    }
    close(dirfd);
}

// Both in turn, within the same moments: on a busy machine the ratio of the
// separate runs above moves with the load; this one much less.
void paired(benchmark::State &state, const char *base) {
    Settings p(base), f(base);
    std::string text = settings_text("5001");
    const char *values[] = {"5001", "5002"};
    int dirfd = open(f.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    double ours = 0, floor = 0;
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (VLIBCFileSetKeyValue(p.file.c_str(), "surveillance_port", values[i ^= 1],
                                 "%s=\"%s\"\n") != 1)
            state.SkipWithError("VLIBCFileSetKeyValue failed");
        auto t1 = std::chrono::steady_clock::now();
        if (!vexobench::floor_rewrite(f.file, dirfd, text))
            state.SkipWithError("floor failed");
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        floor += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    state.counters["set_us"] = ours / static_cast<double>(state.iterations());
    state.counters["floor_us"] = floor / static_cast<double>(state.iterations());
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    close(dirfd);
}

BENCHMARK_CAPTURE(set_key_value, disk, disk_base())
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(floor_replace, disk, disk_base())
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(set_key_value, tmpfs, "/dev/shm")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(floor_replace, tmpfs, "/dev/shm")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(paired, disk, disk_base())
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(paired, tmpfs, "/dev/shm")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

// Goals: within 1.1x of the floor on disk, 1.5x on tmpfs.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"set_key_value/disk", "floor_replace/disk"},
                           {"set_key_value/tmpfs", "floor_replace/tmpfs"}});
    benchmark::Shutdown();
    return 0;
}
