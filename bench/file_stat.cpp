// VLIBCFileStat with the create time against a bare statx, and a caseless
// lookup of a 4-component path in directories of 1,000 entries each against
// a plain stat of the same path (no goal: the lookup scans every directory
// whose name is not given in its own case).
#include "ratio_report.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Tree {
    std::string root, exact, other_case;
    Tree() {
        const char *d = std::getenv("VEXO_BENCH_DIR");
        std::string tmpl = std::string(d && *d ? d : "/var/tmp") + "/vexobench.XXXXXX";
        if (!mkdtemp(tmpl.data()))
            std::exit(1);
        root = exact = other_case = tmpl;
        // Four levels; each directory holds 1,000 entries, the one followed
        // among them.
        for (int level = 0; level < 4; ++level) {
            for (int i = 0; i < 1000; ++i) {
                std::string name =
                    exact + "/Entry_" + std::to_string(level) + "_" + std::to_string(i);
                if (i == 777 && level < 3)
                    mkdir(name.c_str(), 0755);
                else
                    close(open(name.c_str(), O_CREAT | O_WRONLY, 0644));
            }
            exact += "/Entry_" + std::to_string(level) + "_777";
            other_case += "/ENTRY_" + std::to_string(level) + "_777";
        }
    }
    ~Tree() {
        std::string cmd = "rm -rf '" + root + "'";
        if (std::system(cmd.c_str()) != 0)
            std::perror("rm");
    }
};

Tree &tree() {
    static Tree t;
    return t;
}

void file_stat(benchmark::State &state) {
    ExtStat st;
    for (auto _ : state)
        if (VLIBCFileStat(tree().exact.c_str(), VEXOST_STD | VEXOST_CRTIME, &st) != 0)
            state.SkipWithError("VLIBCFileStat failed");
}

void floor_statx(benchmark::State &state) {
    struct statx sx;
    for (auto _ : state)
        if (statx(AT_FDCWD, tree().exact.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
            state.SkipWithError("statx failed");
}

void caseless_stat(benchmark::State &state) {
    ExtStat st;
    for (auto _ : state)
        if (VLIBCFileCaselessStat(tree().other_case.c_str(), VEXOST_STD, &st) != 0)
            state.SkipWithError("VLIBCFileCaselessStat failed");
    struct stat plain;
    if (stat(tree().exact.c_str(), &plain) != 0 || plain.st_ino != st.stStat.st_ino)
        state.SkipWithError("found another file");
}

void plain_stat(benchmark::State &state) {
    struct stat st;
    for (auto _ : state)
        if (stat(tree().exact.c_str(), &st) != 0)
            state.SkipWithError("stat failed");
}

BENCHMARK(file_stat)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(floor_statx)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(caseless_stat)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(plain_stat)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

// Goal: VLIBCFileStat within 1.3x of statx; the caseless ratio is reported.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"file_stat", "floor_statx"}, {"caseless_stat", "plain_stat"}});
    benchmark::Shutdown();
    return 0;
}
