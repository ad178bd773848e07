/*
 * The control semaphore: a mutual-exclusion lock shared by cooperating
 * processes, built on a System V semaphore set named by an IPC key that the
 * callers agree on.
 *
 * The set has two semaphores: 0 is the lock (1 free, 0 held), 1 counts the
 * open handles over all processes.  A handle is the set's identifier from
 * semget; every handle of 0 or more is valid (the first set of a fresh IPC
 * namespace has the identifier 0).  Opening, initialising, counting and
 * removing are serialised between processes by an exclusive flock on the
 * control file "/tmp/sem_control", which is created when missing (mode 0666
 * less the umask), never removed, and never opened through a symbolic link
 * or as anything but a regular file owned by root or the caller.  Anyone may
 * open it and hold its lock, so open and close wait for the lock at most 10
 * seconds (then errno ETIMEDOUT).  The last close removes the set.
 *
 * The set is 0666, as every cooperating process must reach it: another
 * local user can change its values (let two holders in, or set the count),
 * which this design cannot prevent; it can never make a caller wait for
 * ever in open or close.
 *
 * Lock and unlock carry SEM_UNDO, so the kernel frees the lock of a process
 * that dies holding it.  The lock is not recursive: a second lock by the
 * holder waits for ever, and an unlock by a process that does not hold it
 * lets two holders in.  A process that exits without closing leaves its count
 * in semaphore 1 (the count has no undo), and the set then outlives its users.
 *
 * These functions set no error code of error.h: they report failure through
 * their result and errno.
 */
#ifndef VEXOCORE_SEM_H
#define VEXOCORE_SEM_H

#include <vexocore/defs.h>

#include <sys/ipc.h> /* key_t */

VLIBC_BEGIN_DECLS

/*
 * Opens the set of key, creating it with the lock free when it is new, and
 * counts one more open handle.  Returns the handle, or -1: the control file
 * cannot be opened or locked (LOG_ERR "enter critical section fail: %m";
 * errno EISDIR for a directory, EINVAL for anything else that is not a
 * regular file, EPERM for one owned by another user, ETIMEDOUT when its lock
 * stayed held for 10 seconds), or errno from
 * semget, from the initialisation of a new set (the set stays) or from the
 * count.
 */
VLIBC_API int VLIBCSemOpen(key_t key);

/*
 * Counts one handle less, and removes the set when none is left.  A negative
 * handle does nothing; so does a failure to enter the control file's critical
 * section (LOG_ERR "enter critical section fail: %m").  Each handle must be
 * closed once: a close while the count is already 0 does nothing but a
 * LOG_ERR line, without waiting.
 */
VLIBC_API void VLIBCSemClose(int handle);

/*
 * Takes the lock, waiting until it is free.  Returns 0, or -1: errno EINVAL
 * for a negative handle (no system call), else errno from semop (EIDRM or
 * EINVAL for a removed set, EINTR when a signal interrupted the wait).
 */
VLIBC_API int VLIBCSemLock(int handle);

/*
 * Takes the lock when it is free.  Returns 0, or -1: errno EAGAIN when it is
 * held, EINVAL for a negative handle (no system call), else errno from semop.
 */
VLIBC_API int VLIBCSemTryLock(int handle);

/*
 * Gives the lock back.  Returns 0, or -1: errno EINVAL for a negative handle
 * (no system call), else errno from semop.
 */
VLIBC_API int VLIBCSemUnlock(int handle);

VLIBC_END_DECLS

#endif
