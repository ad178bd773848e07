/*
 * Reads back the modification time recorded for a path, under the key VLIBCBdbFileSyncTimeSet
 * builds. On -1 the caller's *time is left untouched.
 */
#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cstdio>
#include <cstring>

int VLIBCBdbFileSyncTimeGet(BdbHandle *handle, const char *path, int *time) {
    if (VLIBC_ARG_FAILS(nullptr != handle, "((void *)0) != pDb") ||
        VLIBC_ARG_FAILS(nullptr != path, "((void *)0) != szFileName") ||
        VLIBC_ARG_FAILS(nullptr != time, "NULL != ptimeSync"))
        return -1;
    char key[vlibc::bdb::kFileKeyMax];
    int n = std::snprintf(key, sizeof key, "%s%s", vlibc::bdb::kFileSyncPrefix, path);
    // The key includes its NUL: "/etc/a" gives 16 + 6 + 1 = 23 bytes.
    const size_t keyLength =
        n < static_cast<int>(sizeof key) ? static_cast<size_t>(n) + 1 : sizeof key;
    vlibc::UniqueMalloc<void> value;
    void *raw = nullptr;
    size_t size = 0;
    int r = VLIBCBdbGet(handle, key, keyLength, &raw, &size);
    // Owned before r is checked, so every return below releases the buffer.
    value.reset(raw);
    if (r != 0)
        return -1;
    if (size != sizeof(int)) {
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    *time = vlibc::bdb::value_int(raw);
    return 0;
}
