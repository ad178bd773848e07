/*
 * Intersects two string lists, either by compacting the first in place or by filling a new list.
 * The entry point picks the routine by sort mode: a nested scan when the second list is unsorted,
 * one search per item when only the second is sorted, and a merge when both are. In place, each
 * item of the first list gets one keep() verdict in order; for a new list, matches are pushed
 * instead.
 */
#include "list/list_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstring>

namespace {

using namespace vlibc::list;

// B unsorted: A's items that equal some B item by strcmp; a new list gets
// one copy per equal B item.
bool and_b_unsorted(SzList *a, const SzList *b, Result &r) {
    Compactor c(a);
    for (int i = 0; i < a->nItem; ++i) {
        const char *s = slots(a)[i];
        if (r.fresh() && is_blank(a, s))
            continue;
        bool any = false;
        for (int j = 0; j < b->nItem; ++j) {
            const char *t = slots(b)[j];
            if (is_blank(b, t) || std::strcmp(s, t) != 0)
                continue;
            any = true;
            if (r.fresh() && !r.push(t))
                return false;
        }
        if (!r.fresh())
            c.keep(any);
    }
    return true;
}

// A unsorted, B sorted in m: A's items found in B.
bool and_a_unsorted(SzList *a, const SzList *b, int m, Result &r) {
    Compactor c(a);
    for (int i = 0; i < a->nItem; ++i) {
        const char *s = slots(a)[i];
        if (r.fresh() && is_blank(a, s))
            continue;
        const int f = find(m, b, s);
        // -2 is an error and ends the whole operation; other negative results mean not found.
        if (f == -2)
            return false;
        if (!r.fresh())
            c.keep(f >= 0);
        else if (f >= 0 && !r.push(s))
            return false;
    }
    return true;
}

// Both sorted in m: one merge; a new list gets B's spelling of each match.
bool and_sorted(SzList *a, const SzList *b, int m, Result &r) {
    const int nA = a->nItem, nB = b->nItem;
    Compactor c(a);
    int i = 0, j = 0;
    while (i < nA && j < nB) {
        const int cmp = compare(m, slots(a)[i], slots(b)[j]);
        if (cmp == -2)
            return false;
        if (cmp > 0) {
            ++j;
        } else if (cmp == 0) {
            // Both sides advance, so duplicates pair off one to one: A {b, b} with B {b} yields a
            // single b. The comma expression is false so that keeping an item is not taken for a
            // failed push.
            if (r.fresh() ? !r.push(slots(b)[j]) : (c.keep(true), false))
                return false;
            ++i;
            ++j;
        } else {
            if (!r.fresh())
                c.keep(false);
            ++i;
        }
    }
    // B ran out first, so the rest of A has no match and still needs its verdicts.
    if (!r.fresh())
        while (i++ < nA)
            c.keep(false);
    return true;
}

} // namespace

SzList *VLIBCSzListAnd(SzList *pList1, const SzList *pList2, int mode) {
    if (!pList1 || !pList2) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    const int ma = pList1->fMode, mb = pList2->fMode;
    // A merge needs one common order, so two different sorted modes are refused.
    if (ma != kUnsorted && mb != kUnsorted && ma != mb) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    Result r(&pList1, mode & kNewList, in_use(pList1));
    if (!r.get())
        return nullptr;
    bool ok;
    if (mb == kUnsorted)
        ok = and_b_unsorted(pList1, pList2, r);
    else if (ma == kUnsorted)
        ok = and_a_unsorted(pList1, pList2, mb, r);
    else if (pList1->nItem == 0)
        ok = true;
    else
        ok = and_sorted(pList1, pList2, ma, r);
    if (ok && ma && mb)
        r.get()->fMode = ma;
    return ok ? r.release() : nullptr;
}
