/*
 * Finds a string without regard to case: a caselessly sorted list is searched by halving, an
 * unsorted one is scanned past its blank slots, and a byte-ordered one is refused.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

int VLIBCSzListCaseFind(const SzList *list, const char *string) {
    if (!list || !string || list->fMode == vlibc::list::kByteOrder) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (list->fMode == vlibc::list::kCaseless) {
        const int r = VLIBCSzListFindIndex(list, list->nItem - 1, 0, string, 1);
        // A miss arrives as the complement of an insertion point, which is reduced to -1 here.
        return r < 0 ? -1 : r;
    }
    char *const *s = vlibc::list::slots(list);
    for (int i = 0; i < list->nItem; ++i)
        if (s[i] != list->pszEmpty && VLIBCUnicodeUTF8StrCaseCmp(s[i], string) == 0)
            return i;
    return -1;
}
