// VLIBCFileLock(0x806, 0) + VLIBCFileUnlock(0x800) against a bare
// open + flock + unlock + close of the same lock file, and the directory
// check against the 29 stat calls that a check one file at a time makes.
// Uses the real "/tmp/lock/".
#include "ratio_report.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void lock_unlock(benchmark::State &state) {
    for (auto _ : state) {
        if (VLIBCFileLock(0x806, 0) != 0 || VLIBCFileUnlock(0x800) != 0)
            state.SkipWithError("lock failed");
    }
    if (rgslckList[0].fp || rgslckList[0].cRef)
        state.SkipWithError("lock still held");
}

void floor_open_flock_close(benchmark::State &state) {
    for (auto _ : state) {
        int fd = open("/tmp/lock/lock_vexoinfo", O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || flock(fd, LOCK_UN) != 0 || close(fd))
            state.SkipWithError("floor failed");
    }
}

void check_dir(benchmark::State &state) {
    for (auto _ : state)
        if (VLIBCILockCheckDir() != 0)
            state.SkipWithError("check failed");
}

void naive_29_stats(benchmark::State &state) {
    struct stat st;
    for (auto _ : state) {
        stat("/tmp/lock/", &st);
        for (const LockEntry *row = rgslckList; row->iLockBit; ++row)
            if (stat(row->szPath, &st) != 0 || !S_ISREG(st.st_mode))
                state.SkipWithError("missing lock file");
    }
}

BENCHMARK(lock_unlock)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(floor_open_flock_close)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(check_dir)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(naive_29_stats)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    if (VLIBCILockCheckDir() != 0) {
        std::fprintf(stderr, "cannot make /tmp/lock\n");
        return 1;
    }
    // The lock directory of a running system was made long ago; the check
    // trusts a directory only once its last change is two seconds old.
    struct stat st;
    if (stat("/tmp/lock", &st) == 0 && time(nullptr) - st.st_ctime < 3)
        sleep(3);
    // Goal: within 3x of the bare cycle.
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(
        {{"lock_unlock", "floor_open_flock_close"}, {"check_dir", "naive_29_stats"}});
    benchmark::Shutdown();
    return 0;
}
