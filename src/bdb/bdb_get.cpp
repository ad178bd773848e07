/*
 * Looks up one key and hands the value out through VLIBCDBTCopyOut. An absent key and a failed
 * read both return -1 and differ only in the error code set.
 */
#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>

int VLIBCBdbGet(BdbHandle *handle, const void *key, size_t keyLength, void **value,
                size_t *valueSize) {
    if (!handle || !handle->db || !key || keyLength == 0 || !value || !valueSize) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    DBT k{const_cast<void *>(key), keyLength}, v{};
    int r = handle->db->get(handle->db, &k, &v, 0);
    if (r < 0) {
        const int err = errno;
        VLIBC_LOG(LOG_ERR, "errno=%d/%m, db->get failed.", err);
        errno = err; // the error state keeps the call's errno, not syslog's
        VLIBC_ERR(vlibc::bdb::errno_code(err, false, ERR_BDB_GET_FAILED));
        return -1;
    }
    // A positive result is the db library's answer for an absent key, not an I/O failure, so errno
    // is not consulted.
    if (r > 0) {
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return -1;
    }
    return VLIBCDBTCopyOut(&v, value, valueSize, 1);
}
