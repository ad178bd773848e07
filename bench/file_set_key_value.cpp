// VLIBCFileSetKeyValue on a 500-line settings file, against its floor: the
// same bytes written through mkstemp + write + fsync + rename + fsync of the
// directory (what a rewrite that survives a power loss needs at least), on
// the disk file system (VEXO_BENCH_DIR, default /var/tmp) and on tmpfs
// (/dev/shm).
#include "ratio_report.hpp"

#include <vexocore/file.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

struct Place {
    std::string dir;
    std::string file;
};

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

Place make_place(const char *base) {
    std::string tmpl = std::string(base) + "/vexobench.XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        std::perror(base);
        std::exit(1);
    }
    Place p{tmpl, tmpl + "/vexoinfo.conf"};
    std::string text = settings_text("5000");
    FILE *f = std::fopen(p.file.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
}

void remove_place(const Place &p) {
    std::string cmd = "rm -rf '" + p.dir + "'";
    if (std::system(cmd.c_str()) != 0)
        std::perror("rm");
}

const char *disk_base() {
    const char *d = std::getenv("VEXO_BENCH_DIR");
    return d && *d ? d : "/var/tmp";
}

void set_key_value(benchmark::State &state, const char *base) {
    Place p = make_place(base);
    const char *values[] = {"5001", "5002"};
    int i = 0;
    for (auto _ : state) {
        if (VLIBCFileSetKeyValue(p.file.c_str(), "surveillance_port", values[i ^= 1],
                                 "%s=\"%s\"\n") != 1)
            state.SkipWithError("VLIBCFileSetKeyValue failed");
    }
    // Verified once: the file is exactly what the floor writes.
    FILE *f = std::fopen(p.file.c_str(), "r");
    std::string got(64 * 1024, '\0');
    got.resize(std::fread(got.data(), 1, got.size(), f));
    std::fclose(f);
    if (got != settings_text(values[i]))
        state.SkipWithError("rewritten file differs");
    remove_place(p);
}

// The floor's rewrite: a new copy, synced, renamed over the file, and the
// directory synced (its descriptor opened once, outside the timing).
bool floor_rewrite(const Place &p, int dirfd, const std::string &text) {
    char name[4096];
    std::snprintf(name, sizeof name, "%s.XXXXXX", p.file.c_str());
    int fd = mkstemp(name);
    return fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
           fsync(fd) == 0 && close(fd) == 0 && rename(name, p.file.c_str()) == 0 &&
           fsync(dirfd) == 0;
}

void floor_replace(benchmark::State &state, const char *base) {
    Place p = make_place(base);
    std::string text = settings_text("5001");
    int dirfd = open(p.dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (auto _ : state) {
        if (!floor_rewrite(p, dirfd, text))
            state.SkipWithError("floor failed");
    }
    close(dirfd);
    remove_place(p);
}

// Both in turn, within the same moments: on a busy machine the ratio of the
// separate runs above moves with the load; this one much less.
void paired(benchmark::State &state, const char *base) {
    Place p = make_place(base), f = make_place(base);
    std::string text = settings_text("5001");
    const char *values[] = {"5001", "5002"};
    int dirfd = open(f.dir.c_str(), O_RDONLY | O_DIRECTORY);
    double ours = 0, floor = 0;
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (VLIBCFileSetKeyValue(p.file.c_str(), "surveillance_port", values[i ^= 1],
                                 "%s=\"%s\"\n") != 1)
            state.SkipWithError("VLIBCFileSetKeyValue failed");
        auto t1 = std::chrono::steady_clock::now();
        if (!floor_rewrite(f, dirfd, text))
            state.SkipWithError("floor failed");
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        floor += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    state.counters["set_us"] = ours / static_cast<double>(state.iterations());
    state.counters["floor_us"] = floor / static_cast<double>(state.iterations());
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    close(dirfd);
    remove_place(p);
    remove_place(f);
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
