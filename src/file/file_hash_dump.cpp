/*
 * Prints a hash's pairs to standard output by listing its keys and looking each one up; without
 * memory for the list it prints nothing.
 */
#include <vexocore/file.h>
#include <vexocore/hash.h>

#include "internal/vlibc.hpp"

#include <cstdio>

void VLIBCHashDump(SzHash *pHash) {
    SzList *keys = VLIBCSzListAlloc(2000);
    if (!keys)
        return;
    VLIBCSzHashEnumKey(pHash, &keys);
    for (int i = 0; i < keys->nItem; ++i)
        std::printf("%ith item: key=%s,value=%s\n", i, keys->pszItem[i],
                    VLIBCSzHashGetValue(pHash, keys->pszItem[i]));
    VLIBCSzListFree(keys);
}
