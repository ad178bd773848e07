/*
 * Returns fMode as stored, or -1 with the error set for null.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

int VLIBCSzListSorted(const SzList *list) {
    if (!list) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return list->fMode;
}
