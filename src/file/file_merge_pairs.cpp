/*
 * Writes the pairs of a hash into a file with one VLIBCFileSetKeyValue call per key, stopping at
 * the first call that fails.
 */
#include <vexocore/file.h>
#include <vexocore/hash.h>

#include "file/file_impl.hpp"

int VLIBCFileMergePairs(const char *szFile, SzHash *pHash, const char *szFormat) {
    if (!szFile || !pHash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::file::OwnedList keys{VLIBCSzListAlloc(1024)};
    if (!keys.p) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    // A count of 0 is a failure as well, so an empty hash ends here with the file untouched.
    if (VLIBCSzHashEnumKey(pHash, &keys.p) <= 0) {
        VLIBC_ERR(ERR_OP_FAILURE);
        return -1;
    }
    for (int i = 0; i < keys.p->nItem; ++i) {
        const char *key = keys.p->pszItem[i];
        if (VLIBCFileSetKeyValue(szFile, key, VLIBCSzHashGetValue(pHash, key), szFormat) < 0) {
            VLIBC_ERR(ERR_WRITE_FAILED);
            return -1;
        }
    }
    return 0;
}
