#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstring>

namespace {

using namespace vlibc::list;

// Both unsorted: A's items, then each B item that A lacks.  In place the
// test sees the B items added so far, so a repeated B item comes once.
bool or_unsorted(SzList *a, const SzList *b, Result &r) {
    const int nA = a->nItem;
    if (r.fresh())
        for (int i = 0; i < nA; ++i)
            if (!is_blank(a, slots(a)[i]) && !r.push(slots(a)[i]))
                return false;
    for (int j = 0; j < b->nItem; ++j) {
        const char *s = slots(b)[j];
        if (is_blank(b, s))
            continue;
        const SzList *seen = r.fresh() ? a : r.get();
        if (!holds_exact(seen, s, r.fresh() ? nA : seen->nItem) && !r.push(s))
            return false;
    }
    return true;
}

// A unsorted, B sorted in m: all of B, and A's items that B lacks (in place
// before B's, in a new list after them).
bool or_b_sorted(SzList *a, const SzList *b, int m, Result &r) {
    const int nA = a->nItem;
    for (int j = 0; j < b->nItem; ++j)
        if (!r.push(slots(b)[j]))
            return false;
    if (r.fresh()) {
        for (int i = 0; i < nA; ++i) {
            const char *s = slots(a)[i];
            if (is_blank(a, s))
                continue;
            const int f = find(m, b, s);
            if (f == -2 || (f < 0 && !r.push(s)))
                return false;
        }
        return true;
    }
    Compactor c(r.get());
    for (int i = 0; i < nA; ++i) {
        const int f = find(m, b, slots(r.get())[i]);
        if (f == -2)
            return false;
        c.keep(f < 0);
    }
    return true;
}

// A sorted in m, B unsorted: each B item not yet in R is added; in place R
// is sorted again at the end.
bool or_a_sorted(SzList *a, const SzList *b, int m, Result &r) {
    if (r.fresh()) {
        for (int i = 0; i < a->nItem; ++i)
            if (!r.push(slots(a)[i]))
                return false;
    } else {
        VLIBCSzListSortItems(r.get(), 0);
    }
    for (int j = 0; j < b->nItem; ++j) {
        const char *s = slots(b)[j];
        if (is_blank(b, s))
            continue;
        const int f = find(m, r.get(), s);
        if (f == -2 || (f < 0 && !r.push(s)))
            return false;
    }
    if (!r.fresh())
        VLIBCSzListSortItems(r.get(), m);
    return true;
}

// Both sorted in m: one merge.  Items equal in both come once, in A's
// spelling.  In place, A is unsorted while B's items are appended, as each
// is met; the pointer array is then put in merged order, which is sorted.
bool or_sorted(SzList **ha, const SzList *b, int m, Result &r) {
    SzList *a = *ha;
    const int nA = a->nItem, nB = b->nItem;
    if (!r.fresh())
        a->fMode = kUnsorted;
    // In place: for each appended B item, the number of A items before it.
    vlibc::UniqueMalloc<int> before;
    if (!r.fresh() && nB > 0) {
        before.reset(static_cast<int *>(std::malloc(sizeof(int) * static_cast<std::size_t>(nB))));
        if (!before) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return false;
        }
    }
    int i = 0, j = 0, added = 0;
    auto take_b = [&] {
        if (!r.fresh())
            before.get()[added] = i;
        ++added;
        return r.push(slots(b)[j++]);
    };
    while (i < nA || j < nB) {
        // A's items are read through R in place: a push may move the list.
        const SzList *la = r.fresh() ? a : r.get();
        if (i == nA) {
            if (!take_b())
                return false;
            continue;
        }
        if (j == nB) {
            if (r.fresh() && !r.push(slots(la)[i]))
                return false;
            ++i;
            continue;
        }
        const int c = compare(m, slots(la)[i], slots(b)[j]);
        if (c == -2)
            return false;
        if (c > 0) {
            if (!take_b())
                return false;
            continue;
        }
        if (r.fresh() && !r.push(slots(la)[i]))
            return false;
        ++i;
        j += c == 0;
    }
    SzList *out = r.get();
    if (!r.fresh() && added > 0) {
        vlibc::UniqueMalloc<char *> merged(static_cast<char **>(
            std::malloc(sizeof(char *) * static_cast<std::size_t>(nA + added))));
        if (!merged) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return false;
        }
        char **p = slots(out);
        int k = 0, ia = 0;
        for (int t = 0; t < added; ++t) {
            while (ia < before.get()[t])
                merged.get()[k++] = p[ia++];
            merged.get()[k++] = p[nA + t];
        }
        while (ia < nA)
            merged.get()[k++] = p[ia++];
        std::memcpy(p, merged.get(), sizeof(char *) * static_cast<std::size_t>(k));
    }
    out->fMode = m;
    return true;
}

} // namespace

SzList *VLIBCSzListOr(SzList **ppList, const SzList *pList2, int mode) {
    if (!ppList || !*ppList || !pList2) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    SzList *a = *ppList;
    const int ma = a->fMode, mb = pList2->fMode;
    if (ma != kUnsorted && mb != kUnsorted && ma != mb) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    Result r(ppList, mode & kNewList, in_use(a) + in_use(pList2));
    if (!r.get())
        return nullptr;
    bool ok;
    if (ma == kUnsorted && mb == kUnsorted)
        ok = or_unsorted(a, pList2, r);
    else if (ma == kUnsorted)
        ok = or_b_sorted(a, pList2, mb, r);
    else if (mb == kUnsorted)
        ok = or_a_sorted(a, pList2, ma, r);
    else
        ok = or_sorted(ppList, pList2, ma, r);
    return ok ? r.release() : nullptr;
}
