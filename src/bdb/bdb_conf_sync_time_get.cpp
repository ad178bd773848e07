#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cstring>

namespace vlibc::bdb {

int value_int(const void *value) noexcept {
    int v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

bool marker_int(BdbHandle *handle, const char *key, std::size_t length, int *out,
                const char *source) noexcept {
    void *raw = nullptr;
    size_t size = 0;
    int r = VLIBCBdbGet(handle, key, length, &raw, &size);
    vlibc::UniqueMalloc<void> value(raw);
    if (r != 0)
        return false;
    if (size < sizeof(int)) {
        VLIBC_ERR_AS(ERR_READ_FAILED, source);
        return false;
    }
    *out = value_int(raw);
    return true;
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
