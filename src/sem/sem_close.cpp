/*
 * Takes one handle off the set's open count and removes the set when none is left.
 */
#include <vexocore/sem.h>

#include "sem/sem_impl.hpp"

void VLIBCSemClose(int handle) {
    if (handle < 0)
        return;
    // Held to the end, so that no open can count itself between the zero check and the removal.
    vlibc::sem::CriticalSection cs;
    if (!cs.entered())
        return;
    if (vlibc::sem::op(handle, vlibc::sem::kCount, -1, 0) != 0)
        return;
    if (::semctl(handle, vlibc::sem::kCount, GETVAL) == 0)
        ::semctl(handle, 0, IPC_RMID);
}
