/*
 * Parses one key=value text and appends the trimmed key, then the trimmed value, to the list.
 */
#include <vexocore/list.h>
#include <vexocore/string.h>

#include "string/string_impl.hpp"

#include <cstring>

int VLIBCStrSepPair(const char *szText, SzList **ppList) {
    if (!szText || !ppList || !*ppList) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueMalloc<char> copy = vlibc::str::copy_text(szText, VLIBC_SOURCE);
    if (!copy)
        return -1;
    char *value = copy.get();
    // Only the first '=' cuts, so "a=b=c" gives "a" and "b=c"; without one, strsep sets value to
    // null.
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
    VLIBCStrTrimSpace(value, nullptr);
    return VLIBCSzListPush(ppList, value) < 0 ? -1 : 0;
}
