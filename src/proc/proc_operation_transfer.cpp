/*
 * Hands a registration of the calling process over to another pid by rewriting the entry in place,
 * under the registry lock. The public function checks the pid and logs failures; the helper does
 * the search.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_registry_impl.hpp"

#include <unistd.h>

namespace {

int transfer(int id, pid_t new_pid) {
    int budget = 2000;
    vlibc::proc::RegistrySession s(&budget, false);
    switch (s.status()) {
    case vlibc::proc::RegistrySession::kOpen:
        break;
    case vlibc::proc::RegistrySession::kLockTimedOut:
    case vlibc::proc::RegistrySession::kLockFailed:
        return -1;
    // With no segment there is nothing to transfer, so this is an error here, unlike in a listing.
    case vlibc::proc::RegistrySession::kNoSegment:
    case vlibc::proc::RegistrySession::kSegmentFailed:
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    pid_t me = ::getpid();
    for (int i = 0; i < s.count(); ++i) {
        auto &e = s.get()->entries[i];
        // Both id and pid must match: several processes may hold the same id, and only the
        // caller's own entry may move.
        if (e.opId == id && e.pid == me) {
            e.pid = new_pid;
            return 0;
        }
    }
    VLIBC_ERR(ERR_OP_UNREGISTERED);
    // -2 tells "not registered by this process" from the -1 of a lock or segment failure.
    return -2;
}

} // namespace

int VLIBCOperationTransfer(int iOpId, pid_t newPid) {
    if (newPid == 0 || newPid == -1) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        syslog(LOG_ERR, "%s(%d) transfer error", "VLIBCOperationTransfer", __LINE__);
        return -1;
    }
    int result = transfer(iOpId, newPid);
    if (result != 0)
        syslog(LOG_ERR, "%s(%d) transfer error", "VLIBCOperationTransfer", __LINE__);
    return result;
}
