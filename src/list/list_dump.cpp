/*
 * Prints a list's address, each slot with its string, and then the header fields to standard
 * output. The list must not be null, and the result is that of the last printf alone.
 */
#include "list/list_impl.hpp"

#include <cstdio>

int VLIBCISzListDump(const SzList *list) {
    std::printf("%p start address \n", static_cast<const void *>(list));
    char *const *s = vlibc::list::slots(list);
    for (int i = 0; i < list->nItem; ++i)
        std::printf("%p ,%p pszItem[%i]=%s\n", static_cast<void *>(s[i]),
                    static_cast<const void *>(&s[i]), i, s[i]);
    return std::printf("nSize =%i \t nItem =%i \t nFree =%i \t fMode =%i \t EndofFree=%p\n",
                       list->nSize, list->nItem, list->nFree, list->fMode,
                       static_cast<void *>(list->EndofFree));
}
