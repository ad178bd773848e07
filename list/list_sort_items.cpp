#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// An item with its first sixteen bytes packed big-endian in two words (zero
// after the NUL), so that most comparisons are integer comparisons that touch
// no string.
struct Keyed {
    std::uint64_t high, low;
    char *item;
};

// Packs up to eight bytes of s from its start; *ended tells whether the NUL
// came first.
std::uint64_t pack8(const char *s, bool *ended) noexcept {
    std::uint64_t v = 0;
    int i = 0;
    for (; i < 8 && s[i] != '\0'; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[i]);
    *ended = i < 8;
    return i == 0 ? 0 : v << (8 * (8 - i));
}

Keyed make_keyed(char *s) noexcept {
    bool ended = false;
    const std::uint64_t high = pack8(s, &ended);
    return {high, ended ? 0 : pack8(s + 8, &ended), s};
}

// Exactly the order of strcmp: equal packed bytes that hold the NUL mean
// equal strings, else the rest decides.
bool keyed_less(const Keyed &a, const Keyed &b) noexcept {
    if (a.high != b.high)
        return a.high < b.high;
    if (a.low != b.low)
        return a.low < b.low;
    if ((a.low & 0xFF) == 0)
        return false;
    return std::strcmp(a.item + 16, b.item + 16) < 0;
}

int bytes_cmp(const void *a, const void *b) {
    return VLIBCSzListStrcmp(static_cast<const char **>(const_cast<void *>(a)),
                             static_cast<const char **>(const_cast<void *>(b)));
}

int caseless_cmp(const void *a, const void *b) {
    return VLIBCSzListUTF8StrCasecmp(static_cast<const char **>(const_cast<void *>(a)),
                                     static_cast<const char **>(const_cast<void *>(b)));
}

void sort_bytes(char **items, int n) {
    auto *keyed = static_cast<Keyed *>(std::malloc(sizeof(Keyed) * static_cast<std::size_t>(n)));
    if (!keyed) {
        std::qsort(items, static_cast<std::size_t>(n), sizeof(char *), bytes_cmp);
        return;
    }
    for (int i = 0; i < n; ++i)
        keyed[i] = make_keyed(items[i]);
    std::sort(keyed, keyed + n, keyed_less);
    for (int i = 0; i < n; ++i)
        items[i] = keyed[i].item;
    std::free(keyed);
}

} // namespace

void VLIBCSzListSortItems(SzList *list, int mode) {
    if (!list)
        return;
    if (list->fMode == 0) {
        if (mode & 0x1) {
            VLIBCSzListClean(list);
            sort_bytes(vlibc::list::slots(list), list->nItem);
        } else if (mode & 0x10) {
            VLIBCSzListClean(list);
            // qsort, not std::sort: the caseless comparison may fail (-2) and
            // so need not be a consistent order, which std::sort must have.
            std::qsort(vlibc::list::slots(list), static_cast<std::size_t>(list->nItem),
                       sizeof(char *), caseless_cmp);
        }
    }
    list->fMode = mode;
}
