// A hash for the tests of the key-value readers and writers: filled from
// pairs, read back as a map or as the lines the writers put.
#pragma once

#include <vexocore/hash.h>

#include <map>
#include <string>

namespace vexotest {

struct PairHash {
    SzHash *h = VLIBCSzHashAlloc(0);
    PairHash() = default;
    // pairs: any range of (key, value) pairs, in the order they are set.
    template <typename Pairs> explicit PairHash(const Pairs &pairs) {
        for (const auto &[k, v] : pairs)
            VLIBCSzHashSetValue(&h, k.c_str(), v.c_str());
    }
    ~PairHash() { VLIBCSzHashFree(h); }
    PairHash(const PairHash &) = delete;
    PairHash &operator=(const PairHash &) = delete;

    std::map<std::string, std::string> pairs() const {
        std::map<std::string, std::string> out;
        for (int i = 0; i < h->nBucket; ++i)
            if (h->rgBucket[i].pszKey)
                out[h->rgBucket[i].pszKey] = h->rgBucket[i].pszValue;
        return out;
    }
    // "key=value" lines in bucket order, as the writers put them.
    std::string lines(bool quoted = false) const {
        std::string out;
        for (int i = 0; i < h->nBucket; ++i)
            if (h->rgBucket[i].pszKey) {
                std::string v = h->rgBucket[i].pszValue;
                out += std::string(h->rgBucket[i].pszKey) + "=" + (quoted ? "\"" + v + "\"" : v) +
                       "\n";
            }
        return out;
    }
};

} // namespace vexotest
