// VLIBCPs beside two floors, in one interleaved run: a bare scan of /proc
// that reads each process's command line and matches the line with regexec
// (one file per process), and the same scan that also reads the name of each
// process without a command line, as the listing shows it ("[name]", two
// files per kernel thread).  Fifty sleeping processes are started first so
// that the listing has something to find; every side must find them all.
#include <vexocore/proc.h>

#include "ratio_report.hpp"

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <regex.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The escaped dot matches only a real dot. The pattern finds "/bin/sleep 31.5" once the NUL
// between the arguments has become a space.
const char kPattern[] = "sleep 31\\.5";
constexpr int kTargets = 50;

int bare_scan(const regex_t &re, bool names) {
    int found = 0;
    DIR *d = opendir("/proc");
    char buf[65536];
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        std::string path = std::string("/proc/") + e->d_name + "/cmdline";
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        int len = std::snprintf(buf, sizeof buf, "%s ", e->d_name);
        ssize_t n = read(fd, buf + len, sizeof buf - static_cast<std::size_t>(len) - 1);
        close(fd);
        if (n == 0 && names) { // a kernel thread: "[name]"
            path = std::string("/proc/") + e->d_name + "/comm";
            fd = open(path.c_str(), O_RDONLY);
            if (fd < 0)
                continue;
            buf[len++] = '[';
            n = read(fd, buf + len, 64);
            close(fd);
            if (n <= 0)
                continue;
            buf[len + n - 1] = ']';
        }
        if (n < 0)
            continue;
        for (ssize_t i = 0; i < n; ++i)
            if (buf[len + i] == '\0')
                buf[len + i] = ' ';
        buf[len + n] = '\0';
        found += regexec(&re, buf, 0, nullptr, 0) == 0;
    }
    closedir(d);
    return found;
}

void ps(benchmark::State &st) {
    int pids[kTargets];
    for (auto _ : st)
        if (VLIBCPs(kPattern, pids, kTargets) != kTargets)
            st.SkipWithError("VLIBCPs missed a process");
}

void floor_scan(benchmark::State &st, bool names) {
    regex_t re;
    regcomp(&re, kPattern, REG_NOSUB);
    for (auto _ : st)
        if (bare_scan(re, names) != kTargets)
            st.SkipWithError("scan missed a process");
    regfree(&re);
}

} // namespace

int main(int argc, char **argv) {
    // The sides take turns, so that the load of the shared machine falls on both.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    std::vector<pid_t> kids;
    for (int i = 0; i < kTargets; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sleep", "/bin/sleep", "31.5", static_cast<char *>(nullptr));
            _exit(127);
        }
        kids.push_back(pid);
    }
    usleep(200000);
    benchmark::RegisterBenchmark("VLIBCPs", ps)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("floor:proc_scan+regexec", floor_scan, false)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("floor:proc_scan+names+regexec", floor_scan, true)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    vexobench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(
        {{"VLIBCPs", "floor:proc_scan+regexec"}, {"VLIBCPs", "floor:proc_scan+names+regexec"}});
    for (pid_t k : kids) {
        kill(k, SIGKILL);
        waitpid(k, nullptr, 0);
    }
    benchmark::Shutdown();
}
