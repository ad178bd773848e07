// The open shared by VLIBCBdbOpen (which removes a file that is not a
// database, so that its owner rebuilds it) and VLIBCBdbOpenKeep (which
// leaves it).
#include "bdb/bdb_engine.hpp"
#include "bdb/bdb_impl.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vlibc::bdb {

BdbHandle *open_handle(const char *path, int flags, int duplicates, bool remove_invalid,
                       const char *source) {
    // A flag the engine refuses must not count as a malformed file: refused
    // here, before the file is touched.
    if (!path || !*path || (static_cast<unsigned>(flags) & ~kOpenFlags) != 0) {
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, source);
        return nullptr;
    }
    auto *h = static_cast<BdbHandle *>(std::calloc(1, sizeof(BdbHandle)));
    if (!h) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, source);
        return nullptr;
    }
    const char *why = "";
    bool removed = false;
    const OpenResult r =
        open_tree(path, flags, duplicates == 1, remove_invalid, &h->db, &why, &removed);
    if (r == OpenResult::kOpened) {
        // 0666 on the file actually opened, and only on root's own: never on
        // another user's file, whatever link led to it.
        const int fd = h->db->fd(h->db);
        struct stat st;
        if (geteuid() == 0 && fstat(fd, &st) == 0 && st.st_uid == 0 &&
            (st.st_mode & 07777) != 0666 && fchmod(fd, 0666) != 0)
            VLIBC_LOG_AS(LOG_ERR, source, "errno=%d/%m, chmod failed.", errno);
        h->cursorType = BDB_CURSOR_NEXT;
        return h;
    }
    const int err = r == OpenResult::kInvalid ? EINVAL : errno;
    std::free(h);
    errno = err;
    if (r == OpenResult::kInvalid) {
        VLIBC_ERR_AS(ERR_BDB_FORMAT, source);
        if (removed)
            VLIBC_LOG_AS(LOG_ERR, source, "[%s] format error, remove it.", path);
        else if (remove_invalid)
            VLIBC_LOG_AS(LOG_ERR, source, "[%s] format error (%s), kept: %m.", path, why);
        else
            VLIBC_LOG_AS(LOG_NOTICE, source, "[%s] format error (%s).", path, why);
    } else {
        const int code = open_errno_code(err);
        VLIBC_ERR_AS(code, source);
        if (code == ERR_OPEN_FAILED)
            VLIBC_LOG_AS(LOG_NOTICE, source, "errno=%d/%m, dbopen failed.", err);
    }
    errno = err;
    return nullptr;
}

} // namespace vlibc::bdb
