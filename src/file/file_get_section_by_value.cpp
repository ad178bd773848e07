/*
 * Finds the first listed section with a key of the given value, ignoring case, by listing the
 * sections and loading them one by one into a reused hash. It returns 1 with the names copied out
 * where buffers were given, and 0 when nothing matches or the listing fails.
 */
#include "file/file_impl.hpp"

#include <vexocore/file.h>
#include <vexocore/hash.h>

#include <cstdio>
#include <strings.h>

int VLIBCFileGetSectionByValue(const char *szFile, const char *szValue, char *szSection,
                               int cbSection, char *szKey, int cbKey) {
    if (VLIBC_ARG_FAILS(szFile, "((void *)0) != szFile") ||
        VLIBC_ARG_FAILS(szValue, "NULL != szValue"))
        return -1;
    vlibc::file::OwnedList sections{VLIBCSzListAlloc(1024)}, keys{VLIBCSzListAlloc(1024)};
    vlibc::file::OwnedHash hash{VLIBCSzHashAlloc(1024)};
    if (!sections.p || !keys.p || !hash.p) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (VLIBCFileEnumSection(szFile, &sections.p) <= 0)
        return 0;
    for (int s = 0; s < sections.p->nItem; ++s) {
        const char *name = sections.p->pszItem[s];
        // VLIBCFileGetSection adds to the hash, so pairs left from the previous section would be
        // reported under this name.
        VLIBCHashRemoveAll(hash.p);
        if (VLIBCFileGetSection(szFile, name, &hash.p) <= 0)
            continue;
        VLIBCSzListRemoveAll(keys.p);
        VLIBCSzHashEnumKey(hash.p, &keys.p);
        for (int k = 0; k < keys.p->nItem; ++k) {
            const char *key = keys.p->pszItem[k];
            const char *value = VLIBCSzHashGetValue(hash.p, key);
            // An empty stored value does not match, even when szValue is empty.
            if (!value || !*value || strcasecmp(value, szValue) != 0)
                continue;
            if (szSection && cbSection > 0)
                std::snprintf(szSection, static_cast<std::size_t>(cbSection), "%s", name);
            if (szKey && cbKey > 0)
                std::snprintf(szKey, static_cast<std::size_t>(cbKey), "%s", key);
            return 1;
        }
    }
    return 0;
}
