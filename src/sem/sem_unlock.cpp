/*
 * Frees the lock by adding 1 to its semaphore.
 */
#include <vexocore/sem.h>

#include "sem/sem_impl.hpp"

int VLIBCSemUnlock(int handle) {
    if (vlibc::sem::refused(handle))
        return -1;
    // SEM_UNDO makes the kernel take this step back at process exit, which balances a lock taken
    // with the same flag.
    return vlibc::sem::op(handle, vlibc::sem::kLock, 1, SEM_UNDO);
}
