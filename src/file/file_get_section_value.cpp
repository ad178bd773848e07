/*
 * Looks up one key by loading its section into a temporary hash; returns 0 with the value copied
 * out, or -1.
 */
#include "file/file_impl.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstdio>

int VLIBCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                             char *szValue, int cbValue) {
    if (VLIBC_ARG_FAILS(szFile, "((void *)0) != szFile") ||
        VLIBC_ARG_FAILS(szSection, "((void *)0) != szSection") ||
        VLIBC_ARG_FAILS(szKey, "((void *)0) != szKey") ||
        VLIBC_ARG_FAILS(szValue, "((void *)0) != szValue") ||
        VLIBC_ARG_FAILS(0 < cbValue, "0 < cbValue"))
        return -1;
    vlibc::file::OwnedHash hash{VLIBCSzHashAlloc(1024)};
    if (!hash.p)
        return -1;
    // An empty section and an unreadable file end here too, under the same error code.
    if (VLIBCFileGetSection(szFile, szSection, &hash.p) < 1) {
        VLIBC_ERR(ERR_SECTION_NOT_FOUND);
        return -1;
    }
    const char *value = VLIBCSzHashGetValue(hash.p, szKey);
    if (!value) {
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return -1;
    }
    // A long value is cut and still succeeds: "enabled" in 4 bytes becomes "ena".
    std::snprintf(szValue, static_cast<std::size_t>(cbValue), "%s", value);
    return 0;
}
