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

// Both sorted in m, into a new list: one merge.  Items equal in both come
// once, in A's spelling.  R was sized for all of A and B, so the strings
// are stored with the header's fields kept in locals (a push would reload
// them after every copy); a list whose fields promise more than it holds
// falls back to pushing.
bool or_sorted_new(const SzList *a, const SzList *b, int m, Result &r) {
    char *const *pa = slots(a);
    char *const *pb = slots(b);
    const int nA = a->nItem, nB = b->nItem;
    SzList *out;
    char **slot;
    char *end;
    const char *top;
    auto load = [&] {
        out = r.get();
        slot = slots(out) + out->nItem;
        end = out->EndofFree;
        top = reinterpret_cast<char *>(out) + out->nSize;
    };
    auto sync = [&] {
        out->nItem = static_cast<int>(slot - slots(out));
        out->EndofFree = end;
        out->nFree = static_cast<int>(end - reinterpret_cast<char *>(slot));
    };
    load();
    auto take = [&](const char *s, const SzList *from_list) {
        const char *from = reinterpret_cast<const char *>(from_list);
        const std::size_t len = std::strlen(s);
        const std::size_t bytes = len + 1 + (len == 0 && end == top);
        if (static_cast<std::size_t>(end - reinterpret_cast<char *>(slot + 1)) < bytes) {
            sync();
            const bool pushed = r.push(s);
            load();
            return pushed;
        }
        end -= bytes;
        copy_down(end, s, len, reinterpret_cast<char *>(slot + 1), from);
        *slot++ = end;
        return true;
    };
    int i = 0, j = 0;
    bool ok = true;
    while (ok && (i < nA || j < nB)) {
        if (i == nA) {
            ok = take(pb[j++], b);
        } else if (j == nB) {
            ok = take(pa[i++], a);
        } else {
            const int c = compare(m, pa[i], pb[j]);
            if (c == -2)
                ok = false;
            else if (c > 0)
                ok = take(pb[j++], b);
            else {
                ok = take(pa[i++], a);
                if (c == 0) {
                    keep_branch();
                    ++j;
                }
            }
        }
    }
    sync();
    if (ok)
        out->fMode = m;
    return ok;
}

// One B item that the in-place union adds: its string (B's, then R's copy),
// its length and the number of A items that come before it.
struct Added {
    const char *s;
    int len;
    int before;
};

// Both sorted in m, in place.  The merge is walked first, over A and B as
// they are; the B items it takes are then appended to A (A unsorted, as the
// pushes of the one-by-one union leave it) after one growth to the size
// those pushes reach, and the pointer array is put in merged order, which
// is sorted.  Should the walk fail, A keeps the B items met before, as the
// pushes would have left it.
bool or_sorted_in_place(const SzList *b, int m, Result &r) {
    SzList *a = r.get();
    a->fMode = kUnsorted;
    const int nA = a->nItem, nB = b->nItem;
    if (nB == 0) {
        a->fMode = m;
        return true;
    }
    vlibc::UniqueMalloc<Added> added(
        static_cast<Added *>(std::malloc(sizeof(Added) * static_cast<std::size_t>(nB))));
    if (!added) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return false;
    }
    char *const *pa = slots(a);
    char *const *pb = slots(b);
    Added *add = added.get();
    int n = 0, i = 0, j = 0;
    std::int64_t bytes = 0;
    bool walked = true;
    auto take_b = [&] {
        const char *s = pb[j++];
        const int len = static_cast<int>(std::strlen(s));
        add[n++] = {s, len, i};
        bytes += len + 1 + kSlot;
    };
    while (j < nB) {
        if (i == nA) {
            take_b();
            continue;
        }
        const int c = compare(m, pa[i], pb[j]);
        if (c == -2) {
            walked = false;
            break;
        }
        if (c > 0) {
            take_b();
            continue;
        }
        ++i;
        if (c == 0) {
            keep_branch();
            ++j;
        }
    }
    if (n == 0) {
        if (walked)
            a->fMode = m;
        return walked;
    }

    // Append the strings: in one growth, or else push by push as before.
    if (grow_once(r.handle(), bytes, add[0].len == 0)) {
        SzList *l = r.get();
        char **p = slots(l);
        const char *const stored_from = l->EndofFree;
        for (int t = 0; t < n; ++t)
            add[t].s = p[nA + t] =
                store(l, add[t].s, static_cast<std::size_t>(add[t].len), nA + t, b);
        l->nItem += n;
        l->nFree -= static_cast<int>(stored_from - l->EndofFree) + n * kSlot;
    } else {
        for (int t = 0; t < n; ++t)
            if (!r.push(add[t].s))
                return false;
        char *const *p = slots(r.get());
        for (int t = 0; t < n; ++t)
            add[t].s = p[nA + t];
    }
    if (!walked)
        return false;

    // Merge from the back: each slot is written only once the item that held
    // it has moved up.
    SzList *l = r.get();
    char **p = slots(l);
    int k = nA + n - 1, ia = nA - 1;
    for (int t = n - 1; t >= 0; --t) {
        while (ia >= add[t].before)
            p[k--] = p[ia--];
        p[k--] = const_cast<char *>(add[t].s);
    }
    l->fMode = m;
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
    else if (r.fresh())
        ok = or_sorted_new(a, pList2, ma, r);
    else
        ok = or_sorted_in_place(pList2, ma, r);
    return ok ? r.release() : nullptr;
}
