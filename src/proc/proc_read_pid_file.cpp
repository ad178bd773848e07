#include <vexocore/proc.h>

#include "internal/target_open.hpp"
#include "proc/proc_impl.hpp"

#include <cstdio>
#include <unistd.h>

int VLIBCReadPidFile(const char *szPath) {
    if (!szPath)
        return -1;
    vlibc::TargetDir dir;
    if (!dir.open(szPath))
        return -1;
    // Callers signal the pid read here: only a file that nobody but root or
    // the caller can have written is believed.
    vlibc::UniqueFd fd;
    struct stat st {};
    if (dir.open_target(vlibc::TargetAccess::kRead, &fd, &st, true) != vlibc::TargetStatus::kOpened)
        return -1;
    std::FILE *fp = ::fdopen(fd.get(), "r");
    if (!fp)
        return -1;
    fd.release();
    unsigned pid = 0;
    int got = std::fscanf(fp, "%u\n", &pid);
    std::fclose(fp);
    return got == 1 ? static_cast<int>(pid) : 0;
}
