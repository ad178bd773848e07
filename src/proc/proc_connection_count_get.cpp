/*
 * Estimates the number of open file-service connections by counting server processes in /proc by
 * name. The names are sorted into three groups, and the processes taken as the servers themselves
 * are subtracted from each group before they are summed. Processes that vanish during the walk are
 * skipped.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_conn_impl.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <glob.h>

namespace {

// Frees the glob's list on scope exit.
struct GlobList {
    // Zeroed so that globfree has nothing to free when glob fails early.
    glob_t g{};
    ~GlobList() { globfree(&g); }
};

// The pid in "/proc/PID/status", or 0 when it does not parse.
unsigned pid_of(const char *path) {
    const char *digits = path + sizeof "/proc/" - 1;
    char *end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(digits, &end, 10);
    // For "/proc/123/status" the digits start at offset 6, v becomes 123 and end points at
    // "/status"; other trailing text is refused.
    if (errno || end == digits || std::strcmp(end, "/status") != 0 || v == 0 || v > UINT_MAX)
        return 0;
    return static_cast<unsigned>(v);
}

// Never below 0, so a service that is not running cannot lower the total of the others.
int above(int n, int servers) {
    return n > servers ? n - servers : 0;
}

} // namespace

int VLIBCConnectionCountGet(int *pnCount) {
    GlobList list;
    if (glob("/proc/[0-9]*/status", 0, nullptr, &list.g) != 0) {
        syslog(LOG_ERR, "%s (%d) Failed to glob.\n", VLIBC_SOURCE, __LINE__);
        return -1;
    }
    int windows = 0, apple = 0, ftp = 0;
    char name[384];
    for (std::size_t i = 0; i < list.g.gl_pathc; ++i) {
        const char *path = list.g.gl_pathv[i];
        if (!vlibc::conn::read_process_name(path, name, sizeof name))
            continue; // ended meanwhile
        // The first match wins, so a process is counted in one group at most.
        if (std::strstr(name, "smbd")) {
            ++windows;
        } else if (std::strstr(name, "afpd")) {
            ++apple;
        } else if (std::strstr(name, "ftpd")) {
            ++ftp;
        } else if (std::strstr(name, "sshd")) {
            // An SSH session counts when it runs the internal SFTP server.
            unsigned pid = pid_of(path);
            if (!pid)
                VLIBC_LOG(LOG_ERR, "Bad parameters: [%s].", path);
            else if (vlibc::conn::argv0_holds(pid, "internal-sftp") == 1)
                ++ftp;
        }
    }
    // Five smbd, one afpd and two ftpd processes give 3 + 0 + 1 = 4. A null pnCount is accepted
    // and the count dropped.
    if (pnCount)
        *pnCount = above(windows, 2) + above(apple, 1) + above(ftp, 1);
    return 0;
}
