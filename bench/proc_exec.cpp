// VLIBCExec("/bin/true") beside its floor, posix_spawn + waitpid of the same
// program, from a small caller and from one holding 256 MiB of touched
// memory (where a fork would copy the page tables first).
#include <vexocore/proc.h>

#include "ratio_report.hpp"

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

void exec_true(benchmark::State &st) {
    for (auto _ : st)
        if (VLIBCExec("/bin/true", nullptr, nullptr, nullptr, nullptr) != 0)
            st.SkipWithError("VLIBCExec failed");
}

void spawn_true(benchmark::State &st) {
    char *argv[] = {const_cast<char *>("/bin/true"), nullptr};
    for (auto _ : st) {
        pid_t pid;
        int status = 0;
        if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            st.SkipWithError("posix_spawn failed");
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    for (const char *size : {"small", "256MiB"}) {
        std::string tag = size;
        benchmark::RegisterBenchmark(("VLIBCExec/" + tag).c_str(), exec_true)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("floor:posix_spawn+waitpid/" + tag).c_str(), spawn_true)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    vexobench::RatioReporter reporter;
    // The small caller first, then the same after growing by 256 MiB.
    benchmark::RunSpecifiedBenchmarks(&reporter, "/small");
    const std::size_t big = 256u << 20;
    char *ballast = static_cast<char *>(std::malloc(big));
    std::memset(ballast, 1, big);
    benchmark::DoNotOptimize(ballast);
    benchmark::RunSpecifiedBenchmarks(&reporter, "/256MiB");
    reporter.print_ratios({{"VLIBCExec/small", "floor:posix_spawn+waitpid/small"},
                           {"VLIBCExec/256MiB", "floor:posix_spawn+waitpid/256MiB"}});
    std::free(ballast);
    benchmark::Shutdown();
}
