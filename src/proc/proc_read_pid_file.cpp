#include <vexocore/proc.h>

#include "proc/proc_impl.hpp"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int VLIBCReadPidFile(const char *szPath) {
    if (!szPath)
        return -1;
    int fd = vlibc::proc::open_guarded(szPath, O_RDONLY, 0);
    if (fd < 0)
        return -1;
    std::FILE *fp = ::fdopen(fd, "r");
    if (!fp) {
        ::close(fd);
        return -1;
    }
    unsigned pid = 0;
    int got = std::fscanf(fp, "%u\n", &pid);
    std::fclose(fp);
    return got == 1 ? static_cast<int>(pid) : 0;
}
