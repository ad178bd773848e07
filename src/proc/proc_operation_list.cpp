/*
 * Copies the live entries of the shared operation registry to the caller and drops those of dead
 * processes on the way, all under the registry lock.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_registry_impl.hpp"

int VLIBCOperationList(OpEntry *pEntries, int nCapacity) {
    if (nCapacity < 0 || (!pEntries && nCapacity > 0)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    int budget = 2000;
    vlibc::proc::RegistrySession s(&budget, false);
    switch (s.status()) {
    case vlibc::proc::RegistrySession::kOpen:
        break;
    case vlibc::proc::RegistrySession::kNoSegment:
        return 0; // nothing was ever registered
    case vlibc::proc::RegistrySession::kLockTimedOut:
    case vlibc::proc::RegistrySession::kLockFailed:
        return -1;
    case vlibc::proc::RegistrySession::kSegmentFailed:
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int n = 0;
    // No increment here: remove(i) puts the last entry into slot i, which must then be checked
    // too.
    for (int i = 0; i < s.count();) {
        const auto &e = s.get()->entries[i];
        if (!vlibc::proc::registry_pid_alive(e.pid)) {
            s.remove(i);
            continue;
        }
        // Counting goes on past the capacity: with 5 live entries and room for 2, two are written
        // and 5 is returned.
        if (n < nCapacity)
            pEntries[n] = {e.opId, e.pid};
        ++n;
        ++i;
    }
    return n;
}
