#include <vexocore/sem.h>

#include "internal/vlibc.hpp"
#include "sem/sem_impl.hpp"

#include <cerrno>

void VLIBCSemClose(int handle) {
    if (handle < 0)
        return;
    vlibc::sem::CriticalSection cs;
    if (!cs.entered())
        return;
    // A count already at 0 (closed more often than opened, or set so by
    // another user of the 0666 set) must not hold the control file while
    // semop waits for a rise that may never come.
    if (vlibc::sem::op(handle, vlibc::sem::kCount, -1, IPC_NOWAIT) != 0) {
        if (errno == EAGAIN)
            VLIBC_LOG(LOG_ERR, "semaphore %d: closed with no open handle counted", handle);
        return;
    }
    if (::semctl(handle, vlibc::sem::kCount, GETVAL) == 0)
        ::semctl(handle, 0, IPC_RMID);
}
