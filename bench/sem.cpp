// VLIBCSemLock + VLIBCSemUnlock, uncontended, against two bare semop calls
// with SEM_UNDO on a set of its own.  Uses the real "/tmp/sem_control" and
// the IPC space it runs in: run it in private namespaces, e.g.
// `unshare --ipc --mount --fork sh -c 'mount -t tmpfs t /tmp && bench_sem'`.
#include "ratio_report.hpp"

#include <vexocore/sem.h>

#include <cstdio>
#include <sys/ipc.h>
#include <sys/sem.h>

namespace {

int g_handle = -1, g_floor_set = -1;

void lock_unlock(benchmark::State &state) {
    for (auto _ : state)
        if (VLIBCSemLock(g_handle) != 0 || VLIBCSemUnlock(g_handle) != 0)
            state.SkipWithError("lock failed");
    if (semctl(g_handle, 0, GETVAL) != 1)
        state.SkipWithError("lock left held");
}

void floor_two_semops(benchmark::State &state) {
    struct sembuf down = {0, -1, SEM_UNDO}, up = {0, 1, SEM_UNDO};
    for (auto _ : state)
        if (semop(g_floor_set, &down, 1) != 0 || semop(g_floor_set, &up, 1) != 0)
            state.SkipWithError("semop failed");
}

BENCHMARK(lock_unlock)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(floor_two_semops)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    g_handle = VLIBCSemOpen(0x5e3c);
    g_floor_set = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    unsigned short one[1] = {1};
    if (g_handle < 0 || g_floor_set < 0 || semctl(g_floor_set, 0, SETALL, one) != 0) {
        std::perror("semaphore set");
        return 1;
    }
    // Goal: within 1.2x of the bare calls.
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"lock_unlock", "floor_two_semops"}});
    benchmark::Shutdown();
    VLIBCSemClose(g_handle);
    semctl(g_floor_set, 0, IPC_RMID);
    return 0;
}
