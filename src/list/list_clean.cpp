/*
 * Drops blank slots in place, keeping item order; only slot bytes return to nFree, as the strings
 * do not move.
 */
#include "list/list_impl.hpp"

void VLIBCSzListClean(SzList *list) {
    char **s = vlibc::list::slots(list);
    int kept = 0;
    for (int i = 0; i < list->nItem; ++i)
        if (s[i] != list->pszEmpty)
            s[kept++] = s[i];
    list->nFree += (list->nItem - kept) * vlibc::list::kSlot;
    list->nItem = kept;
}
