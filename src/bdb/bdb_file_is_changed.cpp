#include <vexocore/bdb.h>

#include "internal/vlibc.hpp"

#include <cstdlib>
#include <sys/stat.h>

int VLIBCBdbFileIsChanged(BdbHandle *handle, const char *path, int tolerance) {
    if (VLIBC_ARG_FAILS(nullptr != handle, "((void *)0) != pDb") ||
        VLIBC_ARG_FAILS(nullptr != path, "NULL != szFileName"))
        return -1;
    struct stat st;
    if (stat(path, &st) != 0 || st.st_nlink == 0) {
        VLIBC_ERR(ERR_STAT_FAILED);
        return -1;
    }
    int stored = 0;
    if (VLIBCBdbFileSyncTimeGet(handle, path, &stored) != 0)
        return 1;
    // In 64 bits: the difference of two ints, or of a time past 2038 and
    // a stored int, does not fit an int.
    const long long diff =
        std::llabs(static_cast<long long>(static_cast<int>(st.st_mtime)) - stored);
    return diff > tolerance ? 1 : 0;
}
