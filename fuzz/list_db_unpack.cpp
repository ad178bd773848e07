// Feeds arbitrary bytes to the packed-list check and unpacker as a database
// record.  A refused record must have broken one of the record's rules (an
// independent check here); an accepted one must give a list that keeps the
// list's layout rules, reads every item inside the block, packs back to a
// record of the same items and grows like any list.  Any difference traps.
#include "fuzz_target.hpp"

#include <vexocore/error.h>
#include <vexocore/list.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            __builtin_trap();                                                                      \
    } while (0)

int64_t s32(const uint8_t *p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int64_t u32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The record's rules, written out once more.
bool valid(const uint8_t *r, size_t n) {
    if (n < 25)
        return false;
    const int64_t size = s32(r), items = s32(r + 4), mode = s32(r + 12), eof = u32(r + 16);
    if (size != static_cast<int64_t>(n) || (mode != 0 && mode != 1 && mode != 16) || items < 0 ||
        24 + 4 * items > eof || eof > size - 1 || u32(r + 20) != size - 1 || r[size - 1] != 0)
        return false;
    // Item strings (but blank slots) fit the storage together: they may not
    // share bytes.
    int64_t live = 0;
    for (int64_t i = 0; i < items; ++i) {
        const int64_t off = u32(r + 24 + 4 * i);
        if (off < eof || off > size - 1)
            return false;
        if (off != size - 1)
            live += static_cast<int64_t>(std::strlen(reinterpret_cast<const char *>(r) + off)) + 1;
    }
    return live <= size - eof;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16)
        return 0;
    // An exact-size copy, so that a read past the record is caught.
    std::vector<uint8_t> rec(data, data + size);
    SzList *l = VLIBCListDBUnpack(size ? rec.data() : nullptr, static_cast<int>(size));
    CHECK((l != nullptr) == valid(rec.data(), size));
    if (!l) {
        CHECK(VLIBCErrGet() == (size ? ERR_BDB_FORMAT : ERR_BAD_PARAMETERS));
        return 0;
    }
    const char *base = reinterpret_cast<const char *>(l), *end = base + l->nSize;
    CHECK(l->nSize >= static_cast<int>(size));
    CHECK(l->pszEmpty == end - 1 && *l->pszEmpty == 0);
    CHECK(l->nFree == l->EndofFree - reinterpret_cast<char *>(&l->pszItem[l->nItem]));
    CHECK(l->nFree >= 0);
    std::vector<std::string> items;
    for (int i = 0; i < l->nItem; ++i) {
        const char *p = l->pszItem[i];
        CHECK(p >= l->EndofFree && p < end);
        CHECK(std::memchr(p, 0, static_cast<size_t>(end - p)) != nullptr);
        CHECK(std::string(p) == std::string(reinterpret_cast<const char *>(rec.data()) +
                                            u32(rec.data() + 24 + 4 * i)));
        items.emplace_back(p);
    }
    void *again = VLIBCListDBPack(l, l->nSize);
    CHECK(again != nullptr);
    SzList *m = VLIBCListDBUnpack(again, l->nSize);
    CHECK(m != nullptr && m->nItem == l->nItem);
    for (int i = 0; i < m->nItem; ++i)
        CHECK(items[static_cast<size_t>(i)] == m->pszItem[i]);
    std::free(again);
    VLIBCSzListFree(m);
    // The list grows like any other, to the very doubling (sorted ones put
    // the item in place).
    const int n = l->nItem;
    const std::string big(static_cast<size_t>(l->nSize), 'g');
    if (l->fMode == 0 && VLIBCSzListPush(&l, big.c_str()) >= 0) {
        CHECK(l->nItem == n + 1 && big == l->pszItem[n]);
        for (int i = 0; i < n; ++i)
            CHECK(items[static_cast<size_t>(i)] == l->pszItem[i]);
    }
    VLIBCSzListFree(l);
    return 0;
}
