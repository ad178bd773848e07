/*
 * Stores the flag under the deprecated key as the raw bytes of an int, the form
 * VLIBCBdbDeprecatedGet reads back.
 */
#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

int VLIBCBdbDeprecatedSet(BdbHandle *handle, int flag) {
    if (!handle) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return VLIBCBdbSet(handle, vlibc::bdb::kDeprecatedKey, vlibc::bdb::kDeprecatedKeyLength, &flag,
                       sizeof flag) == 0
               ? 0
               : -1;
}
