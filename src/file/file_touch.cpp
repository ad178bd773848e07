#include "internal/target_open.hpp"
#include "internal/vlibc.hpp"

#include <vexocore/file.h>

namespace {

// A creation loses the name only to another creator: a few tries suffice.
constexpr int kTries = 4;

// Makes an empty regular file at the name by the target rules: never
// through a link planted there, never on a FIFO or a device; an existing
// file is not truncated.  True when a regular file is there afterwards.
bool make_empty(const char *path) {
    vlibc::TargetDir dir;
    if (!dir.open(path))
        return false;
    for (int i = 0; i < kTries; ++i) {
        vlibc::UniqueFd fd;
        struct stat st;
        switch (dir.open_target(vlibc::TargetAccess::kRead, &fd, &st)) {
        case vlibc::TargetStatus::kOpened:
            return true;
        case vlibc::TargetStatus::kMissing:
            break;
        default:
            return false;
        }
        switch (vlibc::create_target(dir, "", 0, 0666)) {
        case vlibc::TargetCreate::kCreated:
        case vlibc::TargetCreate::kNotDurable: // there, if not yet durable
            return true;
        case vlibc::TargetCreate::kExists:
            continue;
        default:
            return false;
        }
    }
    return false;
}

} // namespace

int VLIBCFileTouch(const char *szPath) {
    if (!szPath) {
        VLIBC_LOG(LOG_ERR, "Bad parameters");
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCFileExist(szPath))
        return 0;
    if (!make_empty(szPath)) {
        VLIBC_LOG(LOG_ERR, "file exist: %s, errno=%m", szPath);
        return -1;
    }
    return 0;
}
