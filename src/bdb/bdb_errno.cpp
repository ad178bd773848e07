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

} // namespace vlibc::bdb
