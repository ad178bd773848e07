#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "platform/platform_proc_scan.hpp"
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

// Whether pid is a process of the service whose name holds key that root
// runs, or a child of one: the services start as root, and each serves a
// client in a child that runs as the client's user.  Anybody can name a
// process "smbd"; only root can start one as root.
bool of_root_service(pid_t pid, const char *key) {
    vlibc::platform::ProcStatus st{};
    if (!vlibc::platform::read_proc_status(pid, &st))
        return false;
    if (st.ruid == 0)
        return true;
    vlibc::platform::ProcStatus parent{};
    char name[64];
    return st.ppid > 0 && vlibc::platform::read_proc_status(st.ppid, &parent) && parent.ruid == 0 &&
           vlibc::platform::read_proc_name(st.ppid, name, sizeof name) >= 0 &&
           std::strstr(name, key);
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
        unsigned pid = pid_of(path);
        if (std::strstr(name, "smbd")) {
            windows += of_root_service(static_cast<pid_t>(pid), "smbd");
        } else if (std::strstr(name, "afpd")) {
            apple += of_root_service(static_cast<pid_t>(pid), "afpd");
        } else if (std::strstr(name, "ftpd")) {
            ftp += of_root_service(static_cast<pid_t>(pid), "ftpd");
        } else if (std::strstr(name, "sshd")) {
            // An SSH session counts when it runs the internal SFTP server.
            if (!pid)
                VLIBC_LOG(LOG_ERR, "Bad parameters: [%s].", path);
            else if (vlibc::conn::argv0_holds(pid, "internal-sftp") == 1)
                ftp += of_root_service(static_cast<pid_t>(pid), "sshd");
        }
    }
    if (pnCount)
        *pnCount = above(windows, 2) + above(apple, 1) + above(ftp, 1);
    return 0;
}
