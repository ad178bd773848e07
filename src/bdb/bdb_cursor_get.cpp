#include <vexocore/bdb.h>

#include "bdb/bdb_engine.hpp"
#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>

namespace {

unsigned seq_flag(int type) {
    namespace f = vlibc::bdb;
    switch (type) {
    case BDB_CURSOR_SET:
        return f::kCursor;
    case BDB_CURSOR_FIRST:
        return f::kFirst;
    case BDB_CURSOR_LAST:
        return f::kLast;
    case BDB_CURSOR_PREV:
        return f::kPrev;
    default:
        return f::kNext;
    }
}

} // namespace

int VLIBCBdbCursorGet(BdbHandle *handle, int skip, void **key, size_t *keySize, void **value,
                      size_t *valueSize) {
    if (!handle || !handle->db || !key || !keySize || !value || !valueSize) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    DB *db = handle->db;
    for (;;) {
        DBT k{}, v{};
        // The key to look for is the caller's copy, never a pointer that the
        // db library handed out: it may point into a page that moves.
        if (handle->cursorType == BDB_CURSOR_SET && VLIBCDBTSet(&k, *key, *keySize) != 0)
            return -1;
        int r = db->seq(db, &k, &v, seq_flag(handle->cursorType));
        if (r < 0) {
            const int err = errno;
            VLIBC_LOG(LOG_ERR, "errno=%d/%m, db->seq failed.", err);
            errno = err; // the error state keeps the call's errno, not syslog's
            VLIBC_ERR(vlibc::bdb::errno_code(err, false, ERR_BDB_GET_FAILED));
            return -1;
        }
        if (r > 0) {
            VLIBC_ERR(ERR_BDB_END_OF_RECORDS);
            return -1;
        }
        if (VLIBCDBTCopyOut(&k, key, keySize, 0) != 0 ||
            VLIBCDBTCopyOut(&v, value, valueSize, 1) != 0)
            return -1;
        if (skip != 1 || k.size == 0 || static_cast<const char *>(k.data)[0] != '#')
            return 0;
        // Passing over a marker goes on in the walk's direction.  A search
        // (type 1) that lands on one goes on forward: searching again would
        // find the same marker for ever.
        if (handle->cursorType == BDB_CURSOR_FIRST || handle->cursorType == BDB_CURSOR_SET)
            handle->cursorType = BDB_CURSOR_NEXT;
        else if (handle->cursorType == BDB_CURSOR_LAST)
            handle->cursorType = BDB_CURSOR_PREV;
    }
}
