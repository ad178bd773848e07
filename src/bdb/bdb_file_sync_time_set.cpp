/*
 * Records a file's current modification time under the marker prefix plus its path, for
 * VLIBCBdbFileIsChanged to compare later. A failed check returns before the write, so the earlier
 * record stays.
 */
#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

int VLIBCBdbFileSyncTimeSet(BdbHandle *handle, const char *path) {
    if (VLIBC_ARG_FAILS(nullptr != handle, "((void *)0) != pDb") ||
        VLIBC_ARG_FAILS(nullptr != path, "NULL != szFileName"))
        return -1;
    const std::size_t len = std::strlen(path);
    // sizeof counts the prefix's NUL, 17 in all, so the longest path accepted is 239 bytes and
    // snprintf below cannot truncate.
    if (len + sizeof vlibc::bdb::kFileSyncPrefix > vlibc::bdb::kFileKeyMax) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0 || st.st_nlink == 0) {
        VLIBC_ERR(ERR_STAT_FAILED);
        return -1;
    }
    char key[vlibc::bdb::kFileKeyMax];
    int n = std::snprintf(key, sizeof key, "%s%s", vlibc::bdb::kFileSyncPrefix, path);
    // The stored time is a 4-byte int, as in every existing database.
    const int mtime = static_cast<int>(st.st_mtime);
    return VLIBCBdbSet(handle, key, static_cast<size_t>(n) + 1, &mtime, sizeof mtime) == 0 ? 0 : -1;
}
