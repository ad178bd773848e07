/*
 * Returns a bounds-checked item as a pointer into the list's own block, not a copy.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

char *VLIBCSzListGet(const SzList *list, int index) {
    if (!list || index < 0 || index >= list->nItem) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    return vlibc::list::slots(list)[index];
}
