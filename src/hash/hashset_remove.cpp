#include "hash/hashset_impl.hpp"

int VLIBCSzHashSetRemove(SzHashSet *set, const char *key) {
    using namespace vlibc;
    if (!set || !key) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const int b = hash::get_look(set, hash::Key(key));
    if (b >= 0) {
        // The bucket keeps its marker: it is deleted, not empty.
        hash::buckets(set)[b].pszKey = nullptr;
        --set->nPair;
    }
    return 0;
}

void VLIBCSzHashSetRemoveAll(SzHashSet *set) {
    using namespace vlibc;
    if (!set)
        return;
    // Unlike a hash's, every bucket becomes empty, not deleted.
    const int cbData = set->cbData;
    const int nBucket = set->nBucket;
    std::memset(set, 0,
                hash::kHeader + sizeof(SzHashBucket) * static_cast<std::size_t>(nBucket) +
                    static_cast<std::size_t>(cbData));
    set->cbData = cbData;
    set->cbFree = cbData;
    set->nBucket = nBucket;
    set->pNextFree = hash::data_start(set);
}
