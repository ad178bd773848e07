/*
 * Stores the sync time under its key as the raw bytes of an int, in the machine's own byte order.
 */
#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

int VLIBCBdbConfSyncTimeSet(BdbHandle *handle, int time) {
    if (!handle) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return VLIBCBdbSet(handle, vlibc::bdb::kSyncTimeKey, vlibc::bdb::kSyncTimeKeyLength, &time,
                       sizeof time) == 0
               ? 0
               : -1;
}
