#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstring>

namespace {

using namespace vlibc::list;

// A unsorted: A's items that B does not hold (strcmp against every B item
// when B is unsorted, the search of B's mode when it is sorted).
bool sub_a_unsorted(SzList *a, const SzList *b, Result &r) {
    const int mb = b->fMode;
    Compactor c(a);
    for (int i = 0; i < a->nItem; ++i) {
        const char *s = slots(a)[i];
        if (r.fresh() && is_blank(a, s))
            continue;
        bool held;
        if (mb == kUnsorted) {
            held = holds_exact(b, s, b->nItem);
        } else {
            const int f = find(mb, b, s);
            if (f == -2)
                return false;
            held = f >= 0;
        }
        if (!r.fresh())
            c.keep(!held);
        else if (!held && !r.push(s))
            return false;
    }
    return true;
}

// A sorted in m, B unsorted: each B item cancels one equal item of R, which
// holds A's items (a new list unsorted, in A's order).
bool sub_b_unsorted(SzList *a, const SzList *b, int m, Result &r) {
    if (r.fresh())
        for (int i = 0; i < a->nItem; ++i)
            if (!r.push(slots(a)[i]))
                return false;
    for (int j = 0; j < b->nItem; ++j) {
        const char *s = slots(b)[j];
        if (is_blank(b, s))
            continue;
        const int f = find(m, r.get(), s);
        if (f == -2)
            return false;
        if (f >= 0 && !VLIBCSzListRemove(r.get(), f))
            return false;
    }
    return true;
}

// Both sorted in m: one merge; each B item cancels at most one equal A item.
bool sub_sorted(SzList *a, const SzList *b, int m, Result &r) {
    const int nA = a->nItem, nB = b->nItem;
    Compactor c(a);
    int i = 0, j = 0;
    for (; i < nA && j < nB;) {
        const int cmp = compare(m, slots(a)[i], slots(b)[j]);
        if (cmp == -2)
            return false;
        if (cmp > 0) {
            ++j;
            continue;
        }
        if (r.fresh()) {
            if (cmp < 0 && !r.push(slots(a)[i]))
                return false;
        } else {
            c.keep(cmp < 0);
        }
        ++i;
        j += cmp == 0;
    }
    if (r.fresh())
        for (; i < nA; ++i)
            if (!r.push(slots(a)[i]))
                return false;
    return true;
}

} // namespace

SzList *VLIBCSzListSub(SzList *pList1, const SzList *pList2, int mode) {
    if (!pList1 || !pList2) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    const int ma = pList1->fMode, mb = pList2->fMode;
    if (ma != kUnsorted && mb != kUnsorted && ma != mb) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    Result r(&pList1, mode & kNewList, in_use(pList1));
    if (!r.get())
        return nullptr;
    bool ok;
    if (ma == kUnsorted)
        ok = sub_a_unsorted(pList1, pList2, r);
    else if (mb == kUnsorted)
        ok = sub_b_unsorted(pList1, pList2, ma, r);
    else if (pList1->nItem == 0)
        ok = true;
    else
        ok = sub_sorted(pList1, pList2, ma, r);
    if (ok && ma && mb)
        r.get()->fMode = ma;
    return ok ? r.release() : nullptr;
}
