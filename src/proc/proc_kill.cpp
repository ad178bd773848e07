#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_impl.hpp"

#include <algorithm>
#include <regex.h>
#include <signal.h>

namespace {

constexpr int kSlots = 256;

// Signals the matches that may be signalled; returns how many, or -1.
int signal_matches(const char *pattern, int sig, const vlibc::proc::NeverSignalled &never) {
    int pids[kSlots];
    int n = VLIBCPs(pattern, pids, kSlots);
    if (n < 0)
        return -1;
    n = std::min(n, kSlots);
    int sent = 0;
    for (int i = 0; i < n; ++i) {
        if (never.covers(pids[i]))
            continue;
        ::kill(pids[i], sig);
        ++sent;
    }
    return sent;
}

bool matches_every_line(const char *pattern) {
    regex_t re;
    if (regcomp(&re, pattern, REG_NOSUB) != 0)
        return false; // VLIBCPs refuses it
    bool all = vlibc::proc::matches_every_listing_line(re);
    regfree(&re);
    return all;
}

} // namespace

int VLIBCKill(const char *szPattern, int fForce) {
    if (!szPattern || matches_every_line(szPattern)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const vlibc::proc::NeverSignalled never(false);
    int first = signal_matches(szPattern, fForce ? SIGKILL : SIGTERM, never);
    if (first < 0)
        return -1;
    if (!fForce)
        ::usleep(100000);
    if (signal_matches(szPattern, SIGKILL, never) < 0)
        return -1;
    return first;
}
