#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

BdbHandle *VLIBCBdbOpen(const char *path, int flags, int duplicates) {
    // A flag the db library refuses gives the same EINVAL as a malformed
    // file: refuse it here, before the file could be taken for malformed.
    if (!path || !*path || (static_cast<unsigned>(flags) & ~vlibc::db185::kOpenFlags) != 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    auto *h = static_cast<BdbHandle *>(std::calloc(1, sizeof(BdbHandle)));
    if (!h) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    BTREEINFO info{};
    info.flags = vlibc::db185::kDup;
    h->db = dbopen(path, flags, 0666, DB_BTREE, duplicates == 1 ? &info : nullptr);
    if (h->db) {
        // The descriptor the db library opened, not the path: a name swapped
        // for a link since the open must not get the mode.
        if (geteuid() == 0 && fchmod(h->db->fd(h->db), 0666) != 0)
            VLIBC_LOG(LOG_ERR, "errno=%d/%m, chmod failed.", errno);
        h->cursorType = BDB_CURSOR_NEXT;
        return h;
    }
    const int err = errno;
    std::free(h);
    switch (err) {
    case EACCES:
        VLIBC_ERR(ERR_ACCESS_DENIED);
        break;
    case ENOENT:
        VLIBC_ERR(ERR_FILE_NOT_FOUND);
        break;
    case ENOSPC:
        VLIBC_ERR(ERR_NOT_ENOUGH_SPACE);
        break;
    case EINVAL:
        VLIBC_ERR(ERR_BDB_FORMAT);
        unlink(path);
        VLIBC_LOG(LOG_ERR, "[%s] format error, remove it.", path);
        break;
    default:
        VLIBC_ERR(ERR_OPEN_FAILED);
        errno = err;
        VLIBC_LOG(LOG_NOTICE, "errno=%d/%m, dbopen failed.", err);
        break;
    }
    errno = err;
    return nullptr;
}
