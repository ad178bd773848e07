/*
 * Changes one value by reading its whole section into a hash, setting the key there and writing
 * the section back. A read that returns less than 1 ends the call before anything is written.
 */
#include "file/file_impl.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

int VLIBCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                             const char *szValue, const char *szFormat) {
    if (VLIBC_ARG_FAILS(szFile, "((void *)0) != szFile") ||
        VLIBC_ARG_FAILS(szSection, "((void *)0) != szSection") ||
        VLIBC_ARG_FAILS(szKey, "((void *)0) != szKey") ||
        VLIBC_ARG_FAILS(szValue, "((void *)0) != szValue") ||
        VLIBC_ARG_FAILS(szFormat, "NULL != szFormat"))
        return -1;
    vlibc::file::OwnedHash hash{VLIBCSzHashAlloc(1024)};
    if (!hash.p || VLIBCFileGetSection(szFile, szSection, &hash.p) < 1)
        return -1;
    if (VLIBCSzHashSetValue(&hash.p, szKey, szValue) < 0)
        return -1;
    // The null is the new name; a result of 1 or more becomes 0.
    return VLIBCFileSetSection(szFile, szSection, nullptr, hash.p, szFormat) < 1 ? -1 : 0;
}
