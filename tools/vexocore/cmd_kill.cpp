#include "command.hpp"

#include <vexocore/proc.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char kUsage[] = "usage: vexocore kill [--force] PATTERN";
const char kHelp[] =
    "Ends every process that \"vexocore ps PATTERN\" lists (this tool's own process\n"
    "left out): SIGTERM, then after 100 ms SIGKILL to those that still match; with\n"
    "--force SIGKILL at once.  Prints how many were found; exits 0 when one was, 1\n"
    "when none was, 2 on failure.\n";

constexpr int kSlots = 256;

// Signals the matches but this process; returns how many, or -1.
int signal_others(const char *pattern, int sig) {
    int pids[kSlots];
    int n = VLIBCPs(pattern, pids, kSlots);
    if (n < 0)
        return -1;
    int sent = 0;
    for (int k = 0; k < n && k < kSlots; ++k) {
        if (pids[k] > 0 && pids[k] != getpid()) {
            ::kill(pids[k], sig);
            ++sent;
        }
    }
    return sent;
}

int main_kill(int argc, char **argv) {
    bool force = false;
    const char *pattern = nullptr;
    int r = vexocli::parse_args(argc, argv, &pattern, 1, kUsage, kHelp, [&](int &i) {
        if (std::strcmp(argv[i], "--force"))
            return static_cast<int>(vexocli::kNotAnOption);
        force = true;
        return static_cast<int>(vexocli::kOptionTaken);
    });
    if (r >= 0)
        return r;
    // The library's VLIBCKill would end this tool too: its command line
    // holds the pattern.  The same two passes, leaving it out.
    int first = signal_others(pattern, force ? SIGKILL : SIGTERM);
    if (first < 0)
        return vexocli::fail(pattern);
    if (!force)
        ::usleep(100000);
    if (signal_others(pattern, SIGKILL) < 0)
        return vexocli::fail(pattern);
    std::printf("%d\n", first);
    return first ? vexocli::kExitOk : vexocli::kExitNo;
}

const vexocli::Command cmd("kill", "kill [--force] PATTERN  end the processes that match",
                           &main_kill);

} // namespace
