/*
 * Tells whether argv[0] of a process equals or contains a text: 1 or 0, or -1 when the parameters
 * are bad, memory runs out or the file cannot be opened.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_impl.hpp"

#include <cerrno>
#include <cstdio>
#include <string>

int VLIBCProcCmdlineHasStr(unsigned int pid, int fExact, const char *szText) {
    if (!szText) {
        VLIBC_LOG(LOG_ERR, "bad parameters");
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    std::string argv0;
    bool ended = false;
    if (vlibc::proc::read_argv0(pid, &argv0, &ended) != 0) {
        if (errno == ENOMEM) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        VLIBC_LOG(LOG_ERR, "Failed to fopen [/proc/%u/cmdline]. err=%m", pid);
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // Nothing was read, not even a NUL, as for a kernel thread; that counts as no match, not as a
    // failure.
    if (!ended && argv0.empty()) {
        VLIBC_LOG(LOG_ERR, "Failed to getline. err=%m");
        return 0;
    }
    // For "/usr/sbin/sshd" and the text "sshd", the exact test gives 0 and the search 1.
    if (fExact)
        return argv0 == szText ? 1 : 0;
    return argv0.find(szText) != argv0.npos ? 1 : 0;
}
