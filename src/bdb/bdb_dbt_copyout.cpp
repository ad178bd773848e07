/*
 * Copies an entry into the caller's growable buffer, either plain or by way of VLIBCDBTEncode.
 */
#include <vexocore/bdb.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstring>

int VLIBCDBTCopyOut(const DBT *dbt, void **buffer, size_t *size, int unscramble) {
    if (!dbt || !buffer || !size) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCCheckAndRealloc(buffer, size, dbt->size) != 0) {
        VLIBC_LOG(LOG_ERR, "VLIBCCheckAndRealloc failed. vexoerr=0x%04X",
                  static_cast<unsigned>(VLIBCErrGet()));
        return -1;
    }
    // VLIBCDBTEncode reads *size as the room in the buffer and sets it to the entry's length
    // itself.
    if (unscramble)
        return VLIBCDBTEncode(dbt, *buffer, size);
    std::memcpy(*buffer, dbt->data, dbt->size);
    *size = dbt->size;
    return 0;
}
