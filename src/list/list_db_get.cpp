/*
 * Loads a list from a database: db_key builds the upper-cased key, VLIBCBdbGet fetches the record,
 * and VLIBCListDBUnpack checks it and rebuilds the block. The caller owns the resulting list.
 */
#include <vexocore/bdb.h>
#include <vexocore/list.h>

#include "internal/vlibc.hpp"
#include "list/list_impl.hpp"

#include <climits>

SzList *VLIBCListDBGet1(BdbHandle *handle, const char *key, int prefix) {
    if (!handle || !key) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    std::size_t keyLength = 0;
    vlibc::UniqueMalloc<char> dbKey(
        vlibc::list::db_key(key, prefix != 0, &keyLength, VLIBC_SOURCE));
    if (!dbKey)
        return nullptr;
    void *raw = nullptr;
    size_t size = 0;
    int r = VLIBCBdbGet(handle, dbKey.get(), keyLength, &raw, &size);
    // Ownership is taken before r is tested, so a buffer left in raw is freed on the failure path
    // too.
    vlibc::UniqueMalloc<void> data(raw);
    if (r != 0)
        return nullptr;
    if (size > INT_MAX) {
        VLIBC_ERR(ERR_BDB_FORMAT);
        return nullptr;
    }
    return VLIBCListDBUnpack(data.get(), static_cast<int>(size));
}

SzList *VLIBCListDBGet(BdbHandle *handle, const char *key) {
    return VLIBCListDBGet1(handle, key, 1);
}
