/*
 * Sends SIGTERM to the pids in a comma-separated list and returns how many items the list had,
 * whether or not they could be signalled.
 */
#include <vexocore/list.h>
#include <vexocore/proc.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"
#include "proc/proc_conn_impl.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

namespace {

// The field as atoi reads it, when that is a pid (above 0); else 0.
pid_t pid_of(const char *field) {
    errno = 0;
    long v = std::strtol(field, nullptr, 10);
    // Zero and negative values must not reach kill, where they address process groups or every
    // process. "12ab" reads as 12, "x" as 0.
    return errno || v <= 0 || v > INT_MAX ? 0 : static_cast<pid_t>(v);
}

} // namespace

int VLIBCDelConnOfSmb(const char *szList) {
    if (!szList) {
        VLIBC_LOG_CALL(LOG_ERR, VLIBC_SOURCE, "Bad Parameter");
        return -1;
    }
    vlibc::conn::UniqueList guard(VLIBCSzListAlloc(1024));
    if (!guard) {
        VLIBC_LOG_CALL(LOG_ERR, VLIBC_SOURCE, "memory allocation failed");
        return -1;
    }
    // The split may replace the list, so the guard gives up ownership for the call and takes back
    // whatever pointer results.
    SzList *list = guard.release();
    int n = VLIBCStrSep(szList, ",", &list);
    guard.reset(list);
    if (n < 0) {
        VLIBC_LOG_CALL(LOG_ERR, VLIBC_SOURCE, "VLIBCStrSep failed");
        return -1;
    }
    // The result of kill is ignored: a process that has already ended is no error.
    for (int i = 0; i < list->nItem; ++i)
        if (pid_t pid = pid_of(list->pszItem[i]))
            ::kill(pid, SIGTERM);
    return list->nItem;
}
