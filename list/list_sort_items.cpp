#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// An item with its first eight bytes packed big-endian (zero after the NUL),
// so that most comparisons are one integer comparison and touch no string.
struct Keyed {
    std::uint64_t prefix;
    char *item;
};

std::uint64_t prefix_of(const char *s) noexcept {
    std::uint64_t v = 0;
    int i = 0;
    for (; i < 8 && s[i] != '\0'; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[i]);
    return v << (8 * (8 - i));
}

// Exactly the order of strcmp: equal prefixes that hold the NUL mean equal
// strings, else the rest decides.
bool keyed_less(const Keyed &a, const Keyed &b) noexcept {
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    if ((a.prefix & 0xFF) == 0)
        return false;
    return std::strcmp(a.item + 8, b.item + 8) < 0;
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
        keyed[i] = {prefix_of(items[i]), items[i]};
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
