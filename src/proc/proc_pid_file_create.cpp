#include <vexocore/proc.h>

#include "internal/write_all.hpp"
#include "proc/proc_impl.hpp"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int VLIBCProcPidFileCreate(const char *szPath) {
    if (!szPath)
        return -1;
    int fd = vlibc::proc::open_guarded(szPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return -1;
    char text[16];
    int n = std::snprintf(text, sizeof text, "%u\n", static_cast<unsigned>(::getpid()));
    bool ok = vlibc::write_all(fd, text, static_cast<std::size_t>(n));
    return ::close(fd) == 0 && ok ? 0 : -1;
}
