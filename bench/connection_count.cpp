// VLIBCConnectionCountGet with 500 more processes running, against a bare
// scan of "/proc/[0-9]*/status" (glob, then open, read, search and close
// each file).  The processes are sleep(1) copies named "smbd", "afpd" and
// "ftpd" under a scratch directory; the counted result is checked once.
#include "ratio_report.hpp"

#include <vexocore/proc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <glob.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kProcs = 500;

void count(benchmark::State &state) {
    int n = 0;
    for (auto _ : state)
        if (VLIBCConnectionCountGet(&n) != 0)
            state.SkipWithError("count failed");
    benchmark::DoNotOptimize(n);
}

// The least work that finds the same processes.
void floor_scan(benchmark::State &state) {
    char buf[4096];
    for (auto _ : state) {
        glob_t g;
        if (glob("/proc/[0-9]*/status", 0, nullptr, &g) != 0) {
            state.SkipWithError("glob failed");
            break;
        }
        int found = 0;
        for (std::size_t i = 0; i < g.gl_pathc; ++i) {
            int fd = open(g.gl_pathv[i], O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ssize_t n = read(fd, buf, sizeof buf);
            close(fd);
            if (n > 0 && (memmem(buf, static_cast<std::size_t>(n), "smbd", 4) ||
                          memmem(buf, static_cast<std::size_t>(n), "afpd", 4) ||
                          memmem(buf, static_cast<std::size_t>(n), "ftpd", 4)))
                ++found;
        }
        globfree(&g);
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(count)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(floor_scan)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    char dir[] = "/tmp/bench_conn.XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const char *names[] = {"smbd", "afpd", "ftpd"};
    for (const char *name : names) {
        std::string cmd = std::string("cp /bin/sleep ") + dir + "/" + name;
        if (std::system(cmd.c_str()) != 0)
            return 1;
    }
    int before = 0;
    VLIBCConnectionCountGet(&before);
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcs; ++i) {
        std::string path = std::string(dir) + "/" + names[i % 3];
        char arg0[] = "service", arg1[] = "600";
        char *args[] = {arg0, arg1, nullptr};
        pid_t pid;
        if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, args, environ) == 0)
            pids.push_back(pid);
    }
    int n = 0;
    VLIBCConnectionCountGet(&n);
    // 167 smbd, 167 afpd, 166 ftpd beyond the servers of each kind.
    const int expected = before + (167 - 2) + (167 - 1) + (166 - 1);
    std::printf("connections counted: %d (expected %d with nothing else running)\n", n, expected);
    // Goal: within 1.3x of the bare scan.
    benchmark::Initialize(&argc, argv);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"count", "floor_scan"}});
    benchmark::Shutdown();
    for (pid_t p : pids) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
