/*
 * Reads the int stored under the deprecated key through a temporary buffer.
 */
#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

int VLIBCBdbDeprecatedGet(BdbHandle *handle) {
    if (!handle) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    void *raw = nullptr;
    size_t size = 0;
    int r = VLIBCBdbGet(handle, vlibc::bdb::kDeprecatedKey, vlibc::bdb::kDeprecatedKeyLength, &raw,
                        &size);
    // Takes ownership before r is checked, so that a failed get releases its buffer too.
    vlibc::UniqueMalloc<void> value(raw);
    if (r != 0)
        return -1;
    // value_int reads sizeof(int) bytes whatever the record's length.
    if (size < sizeof(int)) {
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    return vlibc::bdb::value_int(raw);
}
