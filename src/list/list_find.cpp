/*
 * Finds an exact match: a byte-ordered list is searched by halving, an unsorted one is scanned
 * past its blank slots, and a caselessly sorted one is refused.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstring>

int VLIBCSzListFind(const SzList *list, const char *string) {
    if (!list || !string || list->fMode == vlibc::list::kCaseless) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (list->fMode == vlibc::list::kByteOrder) {
        // An empty list passes -1 as the highest index, which the search answers with -1.
        const int r = VLIBCSzListFindIndex(list, list->nItem - 1, 0, string, 0);
        return r < 0 ? -1 : r;
    }
    char *const *s = vlibc::list::slots(list);
    for (int i = 0; i < list->nItem; ++i)
        if (s[i] != list->pszEmpty && std::strcmp(s[i], string) == 0)
            return i;
    return -1;
}
