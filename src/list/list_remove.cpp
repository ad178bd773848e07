/*
 * Takes one item's pointer out of the slot array and hands it back. Shift and pop pass the first
 * and last index, so an empty list fails in the removal's own range check.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstring>

char *VLIBCSzListRemove(SzList *list, int index) {
    if (!list || list->nItem <= 0 || index < 0 || index >= list->nItem) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    char **s = vlibc::list::slots(list);
    char *taken = s[index];
    std::memmove(s + index, s + index + 1,
                 static_cast<std::size_t>(list->nItem - index - 1) * vlibc::list::kSlot);
    --list->nItem;
    // Only the slot is regained; the string's bytes are not counted as free.
    list->nFree += vlibc::list::kSlot;
    return taken;
}

char *VLIBCSzListShift(SzList *list) {
    if (!list) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    return VLIBCSzListRemove(list, 0);
}

char *VLIBCSzListPop(SzList *list) {
    if (!list) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    return VLIBCSzListRemove(list, list->nItem - 1);
}
