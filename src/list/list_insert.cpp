/*
 * Adds a string to a list at an index, at the end or at the front, with all three entry points
 * sharing one helper. In a sorted list the requested index is ignored and a search picks the
 * position. The string is copied into the block, which is replaced by a larger one when room runs
 * out, so the caller's handle may change and older item pointers become invalid.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

using namespace vlibc::list;

int insert(SzList **handle, int index, const char *string) {
    SzList *l = *handle;
    const std::size_t len = std::strlen(string);

    int pos = index;
    if (l->fMode == vlibc::list::kByteOrder || l->fMode == vlibc::list::kCaseless) {
        const int r =
            VLIBCSzListFindIndex(l, l->nItem - 1, 0, string, l->fMode == vlibc::list::kCaseless);
        // A miss at insertion point 2 is returned as -3, and ~-3 gives 2 again; an empty list
        // returns -1, which gives 0. A match puts the new item in front of the equal one.
        pos = r < 0 ? ~r : r;
    }
    // An index past the end also pays for the blank slots before it: with 3 items and index 5,
    // slots 3, 4 and 5 are needed.
    const std::int64_t slots_needed = pos < l->nItem ? 1 : std::int64_t{pos} - l->nItem + 1;
    const std::int64_t needed = static_cast<std::int64_t>(len) + 1 + slots_needed * kSlot;
    if (needed > INT_MAX) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }

    // The string may lie in the caller's block (an item or a removed item),
    // so the original block is released only once the string is copied.
    SzList *const orig = l;
    // The extra byte is worked out anew for each block, since a copy that leaves dead strings
    // behind may have no string stored yet.
    while (l->nFree < needed + extra_for(l, len)) {
        SzList *n = expand_keep(l);
        if (!n) {
            if (l != orig)
                std::free(orig);
            *handle = l;
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return -1;
        }
        // Frees intermediate blocks only; the original may still hold the string.
        if (l != orig)
            std::free(l);
        l = n;
    }

    const int extra = extra_for(l, len);
    // After VLIBCSzListRemoveAll an old string may overlap its destination.
    l->EndofFree -= len + 1 + extra;
    std::memmove(l->EndofFree, string, len + 1);
    if (l != orig) {
        std::free(orig);
        *handle = l;
    }

    char **s = slots(l);
    if (pos < l->nItem) {
        // Source and destination overlap, so memcpy would not do.
        std::memmove(s + pos + 1, s + pos, static_cast<std::size_t>(l->nItem - pos) * kSlot);
        ++l->nItem;
    } else {
        for (int i = l->nItem; i < pos; ++i)
            s[i] = l->pszEmpty;
        l->nItem = pos + 1;
    }
    s[pos] = l->EndofFree;
    // This covers the string, its NUL and each slot added, blank ones included.
    l->nFree -= static_cast<int>(needed) + extra;
    return pos;
}

} // namespace

int VLIBCSzListInsert(SzList **list, int index, const char *string) {
    if (!list || !*list || !string || index < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return insert(list, index, string);
}

int VLIBCSzListPush(SzList **list, const char *string) {
    if (!list || !*list || !string) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return insert(list, (*list)->nItem, string);
}

int VLIBCSzListUnshift(SzList **list, const char *string) {
    if (!list || !*list || !string) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    return insert(list, 0, string);
}
