// Pairs stored from strings that the hash itself holds: after
// VLIBCHashRemoveAll the old values stay readable and lie in the bytes the
// next pairs are stored in.
#include <vexocore/hash.h>

#include "support/test_support.hpp"

#include <string>

namespace {

TEST(HashAlias, ValuesKeptAcrossRemoveAllAreStoredWhole) {
    struct Case {
        const char *what;
        bool as_key; // the old value becomes the key rather than the value
        const char *other;
    } cases[] = {
        {"value under a longer key", false, "longer-key"},
        {"value under a short key", false, "k"},
        {"value as a key", true, "a-rather-long-value"},
    };
    for (const Case &c : cases) {
        SzHash *h = VLIBCSzHashAlloc(0);
        ASSERT_NE(h, nullptr);
        ASSERT_GE(VLIBCSzHashSetValue(&h, "k", "value-of-k"), 0);
        const char *v = VLIBCSzHashGetValue(h, "k");
        VLIBCHashRemoveAll(h);
        const std::string old = v; // still readable, as promised
        EXPECT_EQ(old, "value-of-k") << c.what;
        if (c.as_key) {
            ASSERT_GE(VLIBCSzHashSetValue(&h, v, c.other), 0) << c.what;
            EXPECT_STREQ(VLIBCSzHashGetValue(h, "value-of-k"), c.other) << c.what;
        } else {
            ASSERT_GE(VLIBCSzHashSetValue(&h, c.other, v), 0) << c.what;
            EXPECT_STREQ(VLIBCSzHashGetValue(h, c.other), "value-of-k") << c.what;
        }
        EXPECT_EQ(VLIBCSzHashGetLength(h), 1);
        VLIBCSzHashFree(h);
    }
}

} // namespace
