/*
 * Returns the number of live keys; a null set gives -1 and an error.
 */
#include "hash/hashset_impl.hpp"

int VLIBCSzHashSetItemNum(const SzHashSet *set) {
    if (!set) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return set->nPair;
}
