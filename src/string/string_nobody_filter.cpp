/*
 * Splits a comma-separated text into the caller's list, drops the entries equal to "nobody" and
 * returns how many items remain.
 */
#include <vexocore/list.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstring>

int VLIBCStrNobodyFilter(const char *text, SzList **list) {
    if (!list || !*list || !text) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (!*text)
        return 0;
    // VLIBCStrSep appends, so items already in the list would otherwise be filtered and counted
    // too.
    if ((*list)->nItem > 0)
        VLIBCSzListRemoveAll(*list);
    if (VLIBCStrSep(text, ",", list) < 0)
        return -1;
    // Only an item that is exactly "nobody" goes; " nobody" and "Nobody" stay.
    for (int i = (*list)->nItem - 1; i >= 0; --i)
        if (std::strcmp((*list)->pszItem[i], "nobody") == 0)
            VLIBCSzListRemove(*list, i);
    return (*list)->nItem;
}
