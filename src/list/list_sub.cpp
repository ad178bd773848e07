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

bool sub_pass(SzList *a, const SzList *b, int ma, int mb, Result &r) {
    if (ma == kUnsorted)
        return sub_a_unsorted(a, b, r);
    if (mb == kUnsorted)
        return sub_b_unsorted(a, b, ma, r);
    return a->nItem == 0 || sub_sorted(a, b, ma, r);
}

} // namespace

SzList *VLIBCSzListSub(SzList *pList1, const SzList *pList2, int mode) {
    return filter(pList1, pList2, mode, sub_pass, VLIBC_SOURCE);
}
