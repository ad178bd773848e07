/*
 * Probes with signal 0, where EPERM still proves that the process exists.
 */
#include <vexocore/proc.h>

#include <cerrno>
#include <signal.h>

int VLIBCProcAlive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM ? 1 : 0;
}
