/*
 * Removes one registration of the calling process from the shared registry, holding the registry
 * lock from the search to the removal. The result is -2 when the caller has no such entry and -1
 * when the registry cannot be used.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_registry_impl.hpp"

#include <unistd.h>

int VLIBCOperationUnregister(int iOpId) {
    int budget = 2000;
    vlibc::proc::RegistrySession s(&budget, false);
    switch (s.status()) {
    case vlibc::proc::RegistrySession::kOpen:
        break;
    case vlibc::proc::RegistrySession::kLockTimedOut:
    case vlibc::proc::RegistrySession::kLockFailed:
        return -1;
    case vlibc::proc::RegistrySession::kNoSegment:
    case vlibc::proc::RegistrySession::kSegmentFailed:
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    pid_t me = ::getpid();
    for (int i = 0; i < s.count(); ++i) {
        if (s.get()->entries[i].opId == iOpId && s.get()->entries[i].pid == me) {
            // Stops at the first match, so an id registered twice by this process needs two calls.
            s.remove(i);
            return 0;
        }
    }
    VLIBC_ERR(ERR_OP_UNREGISTERED);
    return -2;
}
