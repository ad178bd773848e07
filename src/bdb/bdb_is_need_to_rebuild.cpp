/*
 * Compares the stored sync-time marker with the expected value; any difference, older or newer,
 * gives 1, an unreadable marker -1.
 */
#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

int VLIBCBdbIsNeedToRebuild(BdbHandle *handle, int expected) {
    if (!handle) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    int v;
    if (!vlibc::bdb::marker_int(handle, vlibc::bdb::kSyncTimeKey, vlibc::bdb::kSyncTimeKeyLength,
                                &v, VLIBC_SOURCE))
        return -1;
    return v != expected ? 1 : 0;
}
