/*
 * Makes everything after the header free again; fMode stays as it was.
 */
#include "list/list_impl.hpp"

void VLIBCSzListRemoveAll(SzList *list) {
    if (!list)
        return;
    list->nItem = 0;
    list->EndofFree = reinterpret_cast<char *>(list) + list->nSize;
    list->nFree = list->nSize - vlibc::list::kHeader;
}
