#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace vlibc::list {

SzList *expand_keep(const SzList *l) noexcept {
    const std::int64_t size = std::int64_t{l->nSize} * 2;
    if (size > INT_MAX)
        return nullptr;
    return expand_to(l, static_cast<int>(size));
}

SzList *expand_to(const SzList *l, int size) noexcept {
    auto *n = static_cast<SzList *>(std::malloc(static_cast<std::size_t>(size)));
    if (!n)
        return nullptr;
    init(n, size);
    n->nItem = l->nItem;
    n->fMode = l->fMode;
    char *const *from = slots(l);
    char **to = slots(n);
    // Item 0 goes to the top, the others below it in index order; dead bytes
    // of removed items are left behind.
    for (int i = 0; i < l->nItem; ++i) {
        if (from[i] == l->pszEmpty) {
            to[i] = n->pszEmpty;
            n->nFree -= kSlot;
            continue;
        }
        const std::size_t len = std::strlen(from[i]);
        const int extra = extra_for(n, len);
        n->EndofFree -= len + 1 + extra;
        copy_down(n->EndofFree, from[i], len, reinterpret_cast<char *>(to + l->nItem),
                  reinterpret_cast<const char *>(l));
        to[i] = n->EndofFree;
        n->nFree -= static_cast<int>(len) + 1 + extra + kSlot;
    }
    return n;
}

namespace {

// The size that doubling from size reaches first (at least once) with used
// bytes in use, or 0 past the int size field.
std::int64_t doubled(std::int64_t size, std::int64_t used) noexcept {
    do
        size *= 2;
    while (size < used && size <= INT_MAX);
    return size <= INT_MAX ? size : 0;
}

// Bytes in use once pushes of bytes are stored in l.
std::int64_t after(const SzList *l, std::int64_t bytes, bool first_empty) noexcept {
    const bool at_top = l->EndofFree == reinterpret_cast<const char *>(l) + l->nSize;
    return std::int64_t{l->nSize} - l->nFree + bytes + (first_empty && at_top);
}

} // namespace

bool grow_once(SzList **handle, std::int64_t bytes, bool first_empty) noexcept {
    SzList *l = *handle;
    if (after(l, bytes, first_empty) <= l->nSize)
        return true;
    // Pushes grow the block when they first lack room, compacting it, and
    // then as often as the compacted items and theirs need.  Compacting can
    // save the bytes of removed items or cost the byte below an empty item
    // 0, so the size is known once the copy is made; a wrong guess (rare)
    // is copied once more.
    std::int64_t size = doubled(l->nSize, after(l, bytes + 1, first_empty));
    SzList *n = size ? expand_to(l, static_cast<int>(size)) : nullptr;
    if (!n)
        return false;
    const std::int64_t exact = doubled(l->nSize, after(n, bytes, first_empty));
    if (exact != size) {
        SzList *m = exact ? expand_to(n, static_cast<int>(exact)) : nullptr;
        std::free(n);
        if (!m)
            return false;
        n = m;
    }
    std::free(l);
    *handle = n;
    return true;
}

} // namespace vlibc::list

SzList *VLIBCISzListExpand(SzList *list) {
    SzList *n = vlibc::list::expand_keep(list);
    if (!n) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    std::free(list);
    return n;
}
