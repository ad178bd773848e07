#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_registry_impl.hpp"

namespace {

int transfer(int id, pid_t new_pid) {
    int budget = 2000;
    vlibc::proc::RegistrySession s(&budget, false);
    const int i = vlibc::proc::own_entry(s, id, VLIBC_SOURCE);
    if (i < 0)
        return i;
    s.get()->entries[i].pid = new_pid;
    return 0;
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
