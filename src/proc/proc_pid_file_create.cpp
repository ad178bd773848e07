#include <vexocore/proc.h>

#include "internal/target_open.hpp"
#include "internal/write_all.hpp"
#include "proc/proc_impl.hpp"

#include <cstdio>
#include <unistd.h>

int VLIBCProcPidFileCreate(const char *szPath) {
    if (!szPath)
        return -1;
    vlibc::TargetDir dir;
    if (!dir.open(szPath))
        return -1;
    char text[16];
    auto len = static_cast<std::size_t>(
        std::snprintf(text, sizeof text, "%u\n", static_cast<unsigned>(::getpid())));
    // Readers act on the pid (they signal it), so they take only a file that
    // nobody else may write: a new one gets no write bits for group and
    // others, whatever the umask.
    for (int round = 0; round < 3; ++round) {
        vlibc::UniqueFd fd;
        struct stat st {};
        switch (dir.open_target(vlibc::TargetAccess::kWrite, &fd, &st)) {
        case vlibc::TargetStatus::kOpened: {
            if (!vlibc::proc::owned_by_root_or_caller(st) || ::ftruncate(fd.get(), 0) != 0)
                return -1;
            bool ok = vlibc::write_all(fd.get(), text, len);
            return ::close(fd.release()) == 0 && ok ? 0 : -1;
        }
        case vlibc::TargetStatus::kMissing:
            switch (vlibc::create_target(dir, text, len, 0644)) {
            case vlibc::TargetCreate::kCreated:
            case vlibc::TargetCreate::kNotDurable: // in place; it need not outlive a power loss
                return 0;
            case vlibc::TargetCreate::kExists:
                continue;
            default:
                return -1;
            }
        default:
            return -1;
        }
    }
    return -1;
}
