/*
 * Looks up the record under the sync-time key and turns every non-zero result of VLIBCBdbGet into
 * -1.
 */
#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cstring>

namespace vlibc::bdb {

// memcpy rather than a cast, since value need not be aligned for an int; sizeof(int) bytes must be
// readable.
int value_int(const void *value) noexcept {
    int v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

} // namespace vlibc::bdb

int VLIBCBdbConfSyncTimeGet(BdbHandle *handle, void **value) {
    if (!handle || !value) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    size_t size = 0;
    return VLIBCBdbGet(handle, vlibc::bdb::kSyncTimeKey, vlibc::bdb::kSyncTimeKeyLength, value,
                       &size) == 0
               ? 0
               : -1;
}
