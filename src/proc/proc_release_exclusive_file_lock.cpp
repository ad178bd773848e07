/*
 * Gives up the lock by closing its descriptor; the result is close's own.
 */
#include <vexocore/proc.h>

#include <unistd.h>

int VLIBCReleaseExclusiveFileLock(int fd) {
    return ::close(fd);
}
