/*
 * Splits a key=value text and pushes the trimmed key, then the trimmed value, onto the list. An
 * empty key or a missing '=' fails before the list is touched.
 */
#include <vexocore/list.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstdlib>
#include <cstring>

int VLIBCStrSepPair(const char *szText, SzList **ppList) {
    if (!szText || !ppList || !*ppList) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const std::size_t len = std::strlen(szText);
    vlibc::UniqueMalloc<char> copy(static_cast<char *>(std::malloc(len + 1)));
    if (!copy) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::memcpy(copy.get(), szText, len + 1);
    char *value = copy.get();
    // Only the first '=' splits: "a=b=c" gives "a" and "b=c". Without one, value becomes null.
    char *key = strsep(&value, "=");
    if (VLIBCStrTrimSpace(key, nullptr) == 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (!value) { // no '='
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCSzListPush(ppList, key) < 0)
        return -1;
    // Unlike the key, the value may be empty.
    VLIBCStrTrimSpace(value, nullptr);
    return VLIBCSzListPush(ppList, value) < 0 ? -1 : 0;
}
