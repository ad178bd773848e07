/*
 * Rewrites a section through VLIBCIFileModifySection; only the hash is checked here, the other
 * arguments go on as given.
 */
#include <vexocore/file.h>

#include "internal/vlibc.hpp"

int VLIBCFileSetSection(const char *szFile, const char *szSection, const char *szNewName,
                        SzHash *pHash, const char *szFormat) {
    if (!pHash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return VLIBCIFileModifySection(szFile, szSection, szNewName, pHash, 1, szFormat);
}
