/*
 * Grows a list by copying it into a block of twice the size, which also reclaims the bytes of
 * removed strings. expand_keep leaves the old block alive for callers that still read from it,
 * while VLIBCISzListExpand frees it, but only on success.
 */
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
    auto *n = static_cast<SzList *>(std::malloc(static_cast<std::size_t>(size)));
    if (!n)
        return nullptr;
    init(n, static_cast<int>(size));
    n->nItem = l->nItem;
    n->fMode = l->fMode;
    char *const *from = slots(l);
    char **to = slots(n);
    // Item 0 goes to the top, the others below it in index order; dead bytes
    // of removed items are left behind.
    for (int i = 0; i < l->nItem; ++i) {
        if (from[i] == l->pszEmpty) {
            // A blank slot is recognised by its address, so it must point at the new block's empty
            // string, not the old one's.
            to[i] = n->pszEmpty;
            n->nFree -= kSlot;
            continue;
        }
        const std::size_t len = std::strlen(from[i]);
        // Taken before EndofFree moves, because the extra byte applies only while no string is
        // stored yet.
        const int extra = extra_for(n, len);
        n->EndofFree -= len + 1 + extra;
        std::memcpy(n->EndofFree, from[i], len + 1);
        to[i] = n->EndofFree;
        n->nFree -= static_cast<int>(len) + 1 + extra + kSlot;
    }
    return n;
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
