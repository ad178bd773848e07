#include <vexocore/sem.h>

#include "sem/sem_impl.hpp"

#include <sys/ipc.h>

int VLIBCSemOpen(key_t key) {
    vlibc::sem::CriticalSection cs;
    if (!cs.entered())
        return -1;
    int handle = ::semget(key, 2, IPC_CREAT | 0666);
    if (handle < 0)
        return -1;
    // A set on which no semop was ever made is new: every open makes one, so
    // a set that was opened before is never set again.
    struct semid_ds ds;
    if (::semctl(handle, 0, IPC_STAT, &ds) == 0 && ds.sem_otime == 0) {
        unsigned short init[2] = {1, 0};
        if (::semctl(handle, 0, SETALL, init) != 0)
            return -1;
    }
    // An open that is not counted must not be handed out: its close would
    // take away another process's count, or wait for ever at 0.
    if (vlibc::sem::op(handle, vlibc::sem::kCount, 1, 0) != 0)
        return -1;
    return handle;
}
