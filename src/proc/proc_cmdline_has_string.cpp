#include <vexocore/proc.h>

#include "internal/vlibc.hpp"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>

int VLIBCProcCmdlineHasStr(unsigned int pid, int fExact, const char *szText) {
    if (!szText) {
        syslog(LOG_ERR, "%s:%d bad parameters", VLIBC_SOURCE, __LINE__);
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/cmdline", pid);
    vlibc::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        syslog(LOG_ERR, "%s:%d Failed to fopen [%s]. err=%m", VLIBC_SOURCE, __LINE__, path);
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    // Only argv[0] is compared: read up to its NUL.
    std::string argv0;
    char buf[4096];
    ssize_t n;
    bool ended = false;
    while (!ended && (n = ::read(fd.get(), buf, sizeof buf)) > 0) {
        const void *nul = std::memchr(buf, '\0', static_cast<std::size_t>(n));
        std::size_t take = nul ? static_cast<const char *>(nul) - buf : static_cast<std::size_t>(n);
        argv0.append(buf, take);
        ended = nul != nullptr;
    }
    if (!ended && argv0.empty()) {
        syslog(LOG_ERR, "%s:%d Failed to getline. err=%m", VLIBC_SOURCE, __LINE__);
        return 0;
    }
    if (fExact)
        return argv0 == szText ? 1 : 0;
    return argv0.find(szText) != argv0.npos ? 1 : 0;
}
