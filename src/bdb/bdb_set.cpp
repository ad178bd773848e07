#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>
#include <cstdlib>

int VLIBCBdbSet(BdbHandle *handle, const void *key, size_t keyLength, const void *value,
                size_t valueLength) {
    if (!handle || !handle->db || !key || keyLength == 0 || !value || valueLength == 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // The scrambled copy: on the stack for the short values most records
    // hold.
    unsigned char small[256];
    vlibc::UniqueMalloc<void> heap;
    void *copy = small;
    if (valueLength > sizeof small) {
        heap.reset(std::calloc(valueLength, 1));
        if (!heap) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        copy = heap.get();
    }
    DBT plain{const_cast<void *>(value), valueLength};
    size_t size = valueLength;
    if (VLIBCDBTEncode(&plain, copy, &size) != 0)
        return -1;
    DB *db = handle->db;
    DBT k{const_cast<void *>(key), keyLength};
    // A marker holds one record, also in a database with duplicates.  Without
    // duplicates the put itself replaces it, so that a put that fails leaves
    // the old record.
    if (static_cast<const char *>(key)[0] == '#' && vlibc::bdb::tree_of(db)->dups() &&
        db->del(db, &k, 0) < 0) {
        VLIBC_LOG(LOG_ERR, "errno=%d/%m, db->del failed.", errno);
        return -1;
    }
    DBT v{copy, valueLength};
    int r = db->put(db, &k, &v, 0);
    if (r < 0) {
        const int err = errno;
        VLIBC_LOG(LOG_ERR, "errno=%d/%m, db->put failed.", err);
        errno = err; // the error state keeps the call's errno, not syslog's
        VLIBC_ERR(vlibc::bdb::errno_code(err, true, ERR_BDB_PUT_FAILED));
        return -1;
    }
    return r == 0 ? 0 : -1;
}
