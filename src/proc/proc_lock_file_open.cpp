#include "internal/target_open.hpp"
#include "proc/proc_impl.hpp"

#include <cerrno>

namespace vlibc::proc {

int open_lock_file(const char *path) {
    TargetDir dir;
    if (!dir.open(path))
        return -1;
    // flock needs no write access, and reading leaves the in-place rules
    // (one link) out of it: the content is never used.  A file removed
    // between the creation and the open is made again, a few rounds.
    for (int round = 0; round < 3; ++round) {
        UniqueFd fd;
        struct stat st {};
        switch (dir.open_target(TargetAccess::kRead, &fd, &st)) {
        case TargetStatus::kOpened:
            if (!owned_by_root_or_caller(st)) {
                errno = EPERM;
                return -1;
            }
            return fd.release();
        case TargetStatus::kMissing:
            switch (create_target(dir, "", 0, 0644)) {
            case TargetCreate::kCreated:
            case TargetCreate::kExists:
            case TargetCreate::kNotDurable: // there: durability is no matter for a lock
                continue;
            default:
                return -1;
            }
        case TargetStatus::kDirectory:
            errno = EISDIR;
            return -1;
        default:
            return -1;
        }
    }
    errno = ENOENT;
    return -1;
}

} // namespace vlibc::proc
