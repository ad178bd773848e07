// vexocore kill [--force] PATTERN: ends the processes that match.
#include "command.hpp"

#include <vexocore/proc.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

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

int run(vexocli::Call &call) {
    const char *pattern = call.args[0];
    bool force = call.has("force");
    // The library's VLIBCKill would end this tool too: its command line
    // holds the pattern.  The same two passes, leaving it out.
    int first = signal_others(pattern, force ? SIGKILL : SIGTERM);
    if (first < 0)
        return vexocli::report_failure(pattern, "cannot search the processes");
    if (!force)
        ::usleep(100000);
    if (signal_others(pattern, SIGKILL) < 0)
        return vexocli::report_failure(pattern, "cannot search the processes");
    std::printf("%d\n", first);
    if (!first && call.verbose())
        vexocli::message(std::string("no process matches '") + pattern + "'");
    if (std::fflush(stdout) != 0)
        return vexocli::kExitFailed;
    return first ? vexocli::kExitOk : vexocli::kExitNo;
}

const vexocli::Command cmd({
    .name = "kill",
    .usage = {"[OPTION]... PATTERN"},
    .summary = "End the processes that \"vexocore ps PATTERN\" lists",
    .help = "Sends SIGTERM, then after 100 ms SIGKILL to those that still match; with\n"
            "--force SIGKILL at once.  This tool's own process is left out.  Prints\n"
            "how many processes were found.\n"
            "\n"
            "exit status: 0 one was found; 1 none was (said with -v); 2 failed or a\n"
            "usage error.\n",
    .options = {{"force", 0, nullptr, "send SIGKILL at once"}, vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .run = run,
});

} // namespace
