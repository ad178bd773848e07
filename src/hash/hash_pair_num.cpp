/*
 * Returns the live pair count; a null hash gives -1 and sets an error.
 */
#include "hash/hash_impl.hpp"

#include "internal/vlibc.hpp"

int VLIBCSzHashPairNum(const SzHash *hash) {
    if (!hash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return hash->nPair;
}
