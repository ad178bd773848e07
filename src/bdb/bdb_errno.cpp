// The error code of a failed db(3) call, by errno.
#include "bdb/bdb_impl.hpp"

#include <vexocore/error.h>

#include <cerrno>

namespace vlibc::bdb {

int errno_code(int err, bool with_space, int fallback) noexcept {
    if (err == EIO)
        return ERR_DISK_IO_FAILED;
    if (err == EINTR)
        return ERR_INTERRUPTED;
    if (with_space && err == ENOSPC)
        return ERR_NOT_ENOUGH_SPACE;
    return fallback;
}

int open_errno_code(int err) noexcept {
    switch (err) {
    case EACCES:
        return ERR_ACCESS_DENIED;
    case ENOENT:
        return ERR_FILE_NOT_FOUND;
    case ENOSPC:
        return ERR_NOT_ENOUGH_SPACE;
    default:
        return ERR_OPEN_FAILED;
    }
}

} // namespace vlibc::bdb
