/*
 * Ends the processes that match a pattern: a first signal, a short pause unless forced, then
 * SIGKILL for those that match in a second listing.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"

#include <algorithm>
#include <signal.h>

namespace {

constexpr int kSlots = 256;

int signal_matches(const char *pattern, int sig) {
    int pids[kSlots];
    int n = VLIBCPs(pattern, pids, kSlots);
    if (n < 0)
        return -1;
    // The reported count may exceed the slots, so the walk is held to the array.
    n = std::min(n, kSlots);
    for (int i = 0; i < n; ++i)
        if (pids[i] > 0)
            ::kill(pids[i], sig);
    return n;
}

} // namespace

int VLIBCKill(const char *szPattern, int fForce) {
    if (!szPattern) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    int first = signal_matches(szPattern, fForce ? SIGKILL : SIGTERM);
    if (first < 0)
        return -1;
    if (!fForce)
        ::usleep(100000);
    if (signal_matches(szPattern, SIGKILL) < 0)
        return -1;
    // The result is the number found by the first pass; the second only has to succeed.
    return first;
}
