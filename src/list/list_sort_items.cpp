#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// An item with sixteen of its bytes packed big-endian in two words (zero
// after the NUL), so that most comparisons are integer comparisons that touch
// no string.
struct Keyed {
    std::uint64_t high, low;
    char *item;
};

// Packs up to eight bytes of s; *ended tells whether the NUL came first.
std::uint64_t pack8(const char *s, bool *ended) noexcept {
    std::uint64_t v = 0;
    int i = 0;
    for (; i < 8 && s[i] != '\0'; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[i]);
    *ended = i < 8;
    return i == 0 ? 0 : v << (8 * (8 - i));
}

// Packs the sixteen bytes of the item from offset on (the item reaches
// offset).
void rekey(Keyed &e, std::size_t offset) noexcept {
    bool ended = false;
    e.high = pack8(e.item + offset, &ended);
    e.low = ended ? 0 : pack8(e.item + offset + 8, &ended);
}

bool packed_less(const Keyed &a, const Keyed &b) noexcept {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// Past this many refinements a run is finished with strcmp.
constexpr int kMaxDepth = 8;

// Sorts items that share their first offset bytes into strcmp order: by the
// next sixteen bytes, then each run of items equal in those (and not ended
// within them) by the sixteen after, and so on.  Items with a long common
// prefix (paths, numbered names) thus never fall back to whole-string
// comparisons.
void sort_from(Keyed *e, std::size_t n, std::size_t offset, int depth) {
    for (std::size_t i = 0; i < n; ++i)
        rekey(e[i], offset);
    std::sort(e, e + n, packed_less);
    for (std::size_t i = 0, j; i < n; i = j) {
        for (j = i + 1; j < n && e[j].high == e[i].high && e[j].low == e[i].low; ++j) {
        }
        if (j - i < 2 || (e[i].low & 0xFF) == 0)
            continue; // one item, or equal strings
        if (depth < kMaxDepth) {
            sort_from(e + i, j - i, offset + 16, depth + 1);
        } else {
            const std::size_t rest = offset + 16;
            std::sort(e + i, e + j, [rest](const Keyed &a, const Keyed &b) {
                return std::strcmp(a.item + rest, b.item + rest) < 0;
            });
        }
    }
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
        keyed[i].item = items[i];
    sort_from(keyed, static_cast<std::size_t>(n), 0, 0);
    for (int i = 0; i < n; ++i)
        items[i] = keyed[i].item;
    std::free(keyed);
}

} // namespace

void VLIBCSzListSortItems(SzList *list, int mode) {
    if (!list)
        return;
    if (list->fMode == vlibc::list::kUnsorted) {
        if (mode & vlibc::list::kByteOrder) {
            VLIBCSzListClean(list);
            sort_bytes(vlibc::list::slots(list), list->nItem);
        } else if (mode & vlibc::list::kCaseless) {
            VLIBCSzListClean(list);
            // qsort, not std::sort: the caseless comparison may fail (-2) and
            // so need not be a consistent order, which std::sort must have.
            std::qsort(vlibc::list::slots(list), static_cast<std::size_t>(list->nItem),
                       sizeof(char *), caseless_cmp);
        }
    }
    list->fMode = mode;
}
