// Union, intersection and difference against the literal one-item-at-a-time
// algorithms (built here from the list's own push, remove and find), replacing
// an item, and the two joiners.
#include <vexocore/error.h>
#include <vexocore/list.h>
#include <vexocore/unicode.h>

#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Items = std::vector<std::string>;
// Passed as the last argument of the three operations, it asks for a new list; 0 makes them work
// in place on the first list.
constexpr int kNew = 0x1000;

// Copies the strings out, so the result stays valid once the list is changed, moved or freed.
Items items(const SzList *l) {
    Items v;
    for (int i = 0; i < l->nItem; ++i)
        v.emplace_back(l->pszItem[i]);
    return v;
}

// The items are pushed first and sorted once at the end; with mode 0 they stay in the order given.
// The caller owns the list.
SzList *make(const Items &v, int mode) {
    SzList *l = VLIBCSzListAlloc(0);
    for (const std::string &s : v)
        VLIBCSzListPush(&l, s.c_str());
    VLIBCSzListSortItems(l, mode);
    return l;
}

// Owns the list that l points to at the end of the scope, which need not be the one it began with:
// a call given &l may move the block and store the new address there. Do not copy a List, as both
// copies would free the same block.
struct List {
    SzList *l;
    List(const Items &v, int mode) : l(make(v, mode)) {}
    ~List() { VLIBCSzListFree(l); }
};

// ---- The literal algorithms -------------------------------------------------

int find_m(int m, const SzList *x, const char *s) {
    // Whatever is not mode 1 is searched without regard to case, so callers pass the mode of a
    // sorted list here and deal with mode 0 themselves.
    return m == 1 ? VLIBCSzListFind(x, s) : VLIBCSzListCaseFind(x, s);
}
int cmp_m(int m, const char *a, const char *b) {
    if (m == 1) {
        int c = std::strcmp(a, b);
        // Cuts the result of strcmp down to -1, 0 or 1; the merges below look only at the sign.
        return (c > 0) - (c < 0);
    }
    return VLIBCUnicodeUTF8StrCaseCmp(a, b);
}
// Looks at the first n items only, by exact bytes. The limit is what lets a union compare against
// a chosen leading part of a list.
bool any_equal(const SzList *x, const char *s, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::strcmp(x->pszItem[i], s))
            return true;
    return false;
}
// R for the literal algorithms: A itself, or a new list.
SzList *start(SzList *a, bool fresh) {
    if (fresh)
        return VLIBCSzListAlloc(0);
    VLIBCSzListClean(a);
    return a;
}

// The two modes choose one of four ways. In place, a push may move the block, so from the first
// push on the list is reached through r and no longer through a.
SzList *literal_or(SzList **ha, const SzList *b, bool fresh) {
    SzList *a = *ha, *r = start(a, fresh);
    // nA is taken before anything is pushed: in place r is A itself, and its nItem grows with each
    // item of B.
    const int ma = a->fMode, mb = b->fMode, nA = a->nItem;
    if (!ma && !mb) {
        if (fresh)
            for (int i = 0; i < nA; ++i)
                VLIBCSzListPush(&r, a->pszItem[i]);
        // In place the search also covers the items of B already pushed, so a repeat in B is
        // dropped; for a new list it covers A alone, and the repeat stays. With A = x and B = y,
        // y, x this gives x, y in place but x, y, y as a new list.
        for (int j = 0; j < b->nItem; ++j)
            if (!any_equal(fresh ? a : r, b->pszItem[j], fresh ? nA : r->nItem))
                VLIBCSzListPush(&r, b->pszItem[j]);
    } else if (!ma) {
        // All of B goes in first, then the items of A that B holds are taken out or left out. With
        // A = q, b, q and B = a, b, in place gives q, q, a, b, and a new list gives a, b, q, q.
        for (int j = 0; j < b->nItem; ++j)
            VLIBCSzListPush(&r, b->pszItem[j]);
        // seen counts the original items of A, and i is the position in r. They part after a
        // removal, when the next item slides into position i and i must stay.
        for (int i = 0, seen = 0; seen < nA; ++seen) {
            const char *s = fresh ? a->pszItem[seen] : r->pszItem[i];
            bool found = find_m(mb, b, s) >= 0;
            if (found && !fresh)
                VLIBCSzListRemove(r, i);
            else if (!found && fresh)
                VLIBCSzListPush(&r, s);
            else
                ++i;
        }
    } else if (!mb) {
        if (fresh)
            for (int i = 0; i < nA; ++i)
                VLIBCSzListPush(&r, a->pszItem[i]);
        else
            VLIBCSzListSortItems(r, 0);
        // The search runs over r with what was pushed so far, so a repeat in B is stored once in
        // both ways.
        for (int j = 0; j < b->nItem; ++j)
            if (find_m(ma, r, b->pszItem[j]) < 0)
                VLIBCSzListPush(&r, b->pszItem[j]);
        // Only the list changed in place gets its sorted mode back; a new one stays in the order
        // of the pushes.
        if (!fresh)
            VLIBCSzListSortItems(r, ma);
    } else {
        // Mode 0 while merging, because the loop needs the pushed items of B to land behind the
        // first nA items, which i walks in their sorted order.
        if (!fresh)
            VLIBCSzListSortItems(r, 0);
        int i = 0, j = 0;
        const int nB = b->nItem;
        while (i < nA || j < nB) {
            // Read again in each round, since a push may have moved r.
            const SzList *la = fresh ? a : r;
            if (i == nA) {
                VLIBCSzListPush(&r, b->pszItem[j++]);
            } else if (j == nB) {
                if (fresh)
                    VLIBCSzListPush(&r, la->pszItem[i]);
                ++i;
            } else {
                // In place, A = a, c and B = b, c go like this: a is passed, b is pushed behind c,
                // the two c pair off, and the final sort turns a, c, b into a, b, c.
                int c = cmp_m(ma, la->pszItem[i], b->pszItem[j]);
                if (c < 0) {
                    if (fresh)
                        VLIBCSzListPush(&r, la->pszItem[i]);
                    ++i;
                } else if (c > 0) {
                    VLIBCSzListPush(&r, b->pszItem[j++]);
                } else {
                    // One item of A pairs with one of B and A's spelling is kept. A run of equal
                    // items thus ends up as long as the longer of the two runs.
                    if (fresh)
                        VLIBCSzListPush(&r, la->pszItem[i]);
                    ++i, ++j;
                }
            }
        }
        VLIBCSzListSortItems(r, ma);
    }
    // Hands the caller the block that the pushes may have moved.
    if (!fresh)
        *ha = r;
    return r;
}

// In place items are only removed, so the block does not move and a plain pointer is enough,
// unlike in the union.
SzList *literal_and(SzList *a, const SzList *b, bool fresh) {
    SzList *r = start(a, fresh);
    const int ma = a->fMode, mb = b->fMode;
    if (!mb) {
        for (int i = 0; i < a->nItem;) {
            bool any = false;
            // Compared by exact bytes even if A is sorted without regard to case. The inner loop
            // does not stop at the first match: a new list gets each equal item of B, so A = a
            // with B = a, a gives a, a, while in place A keeps its single a.
            for (int j = 0; j < b->nItem; ++j)
                if (!std::strcmp(a->pszItem[i], b->pszItem[j])) {
                    any = true;
                    if (fresh)
                        VLIBCSzListPush(&r, b->pszItem[j]);
                }
            // After a removal the next item lies at i, so i moves on only when the item stays.
            if (!any && !fresh)
                VLIBCSzListRemove(a, i);
            else
                ++i;
        }
    } else if (!ma) {
        for (int i = 0; i < a->nItem;) {
            // B's mode decides what counts as equal here, as A has none.
            bool found = find_m(mb, b, a->pszItem[i]) >= 0;
            if (!found && !fresh) {
                VLIBCSzListRemove(a, i);
                continue;
            }
            if (found && fresh)
                VLIBCSzListPush(&r, a->pszItem[i]);
            ++i;
        }
    } else if (a->nItem) {
        int i = 0, j = 0;
        const int nB = b->nItem;
        while (i < a->nItem) {
            // With B used up, no item left in A can have a partner: a new list is complete, but in
            // place the rest must still be removed one by one.
            if (j == nB) {
                if (fresh)
                    break;
                VLIBCSzListRemove(a, i);
                continue;
            }
            int c = cmp_m(ma, a->pszItem[i], b->pszItem[j]);
            if (c > 0) {
                ++j;
            } else if (c == 0) {
                // A new list takes B's spelling, where in place A's own item stays; in mode 16 the
                // two may differ in case.
                if (fresh)
                    VLIBCSzListPush(&r, b->pszItem[j]);
                ++i, ++j;
            } else if (fresh) {
                ++i;
            } else {
                // B's current item is already greater, and the later ones are no smaller, so this
                // item of A has no partner.
                VLIBCSzListRemove(a, i);
            }
        }
    }
    // The items were pushed in sorted order, so the mode can be set without sorting. If only one
    // list is sorted, a new list is left without a mode.
    if (ma && mb)
        r->fMode = ma;
    return r;
}

SzList *literal_sub(SzList *a, const SzList *b, bool fresh) {
    SzList *r = start(a, fresh);
    const int ma = a->fMode, mb = b->fMode;
    if (!ma) {
        for (int i = 0; i < a->nItem;) {
            // With A unsorted, one item of B takes out all its equals in A, not just one as in the
            // sorted cases below.
            bool held =
                mb ? find_m(mb, b, a->pszItem[i]) >= 0 : any_equal(b, a->pszItem[i], b->nItem);
            if (held && !fresh) {
                VLIBCSzListRemove(a, i);
                continue;
            }
            if (!held && fresh)
                VLIBCSzListPush(&r, a->pszItem[i]);
            ++i;
        }
    } else if (!mb) {
        if (fresh)
            for (int i = 0; i < a->nItem; ++i)
                VLIBCSzListPush(&r, a->pszItem[i]);
        // Each item of B cancels at most one item of r: a, a, b less a leaves a, b.
        for (int j = 0; j < b->nItem; ++j) {
            int f = find_m(ma, r, b->pszItem[j]);
            if (f >= 0)
                VLIBCSzListRemove(r, f);
        }
    } else if (a->nItem) {
        int i = 0, j = 0;
        while (i < a->nItem) {
            if (j == b->nItem) {
                if (fresh)
                    VLIBCSzListPush(&r, a->pszItem[i]);
                ++i;
                continue;
            }
            // A = a, a, b, c less B = a, c, d: the first a is cancelled and B moves on to c, so
            // the second a and b are smaller and stay; then c is cancelled.
            int c = cmp_m(ma, a->pszItem[i], b->pszItem[j]);
            if (c > 0) {
                ++j;
            } else if (c == 0) {
                if (!fresh)
                    VLIBCSzListRemove(a, i);
                else
                    ++i;
                // Moving B on as well is what limits it to one cancelled item.
                ++j;
            } else {
                if (fresh)
                    VLIBCSzListPush(&r, a->pszItem[i]);
                ++i;
            }
        }
    }
    if (ma && mb)
        r->fMode = ma;
    return r;
}

// Equal results: the same items in the same order, and the same mode.  In
// mode 16 qsort may order items that differ only in case either way, so
// there the caseless runs are compared as multisets.
void expect_same_list(const SzList *got, const SzList *want, const std::string &what) {
    ASSERT_NE(got, nullptr) << what;
    EXPECT_EQ(got->fMode, want->fMode) << what;
    Items g = items(got), w = items(want);
    if (want->fMode == 16 && g.size() == w.size()) {
        // The runs are measured in w alone and the same ranges sorted in g, hence the test for
        // equal sizes first. A, a, b and a, A, b both have the run 0 to 1 and become equal, while
        // a wrong item in g still shows.
        for (size_t i = 0, e; i < g.size(); i = e) {
            for (e = i + 1; e < w.size() && cmp_m(16, w[i].c_str(), w[e].c_str()) == 0;)
                ++e;
            std::sort(g.begin() + long(i), g.begin() + long(e));
            std::sort(w.begin() + long(i), w.begin() + long(e));
        }
    }
    EXPECT_EQ(g, w) << what;
}

// The numbers appear in the failure messages: 0 is the union, 1 the intersection, 2 the
// difference.
enum Op { kOr, kAnd, kSub };

// Runs op both ways on copies of (a, ma) and (b, mb) and compares each with
// the literal algorithm; in place also the caller's handle.
void check(Op op, const Items &a, int ma, const Items &b, int mb, const std::string &what) {
    for (bool fresh : {false, true}) {
        // ra is built by the same steps as la, without which the comparison of sizes and free
        // bytes below would mean nothing. Both runs share lb.
        List la(a, ma), lb(b, mb), ra(a, ma);
        SzList *got = nullptr, *want = nullptr;
        switch (op) {
        case kOr:
            got = VLIBCSzListOr(&la.l, lb.l, fresh ? kNew : 0);
            want = literal_or(&ra.l, lb.l, fresh);
            break;
        case kAnd:
            got = VLIBCSzListAnd(la.l, lb.l, fresh ? kNew : 0);
            want = literal_and(ra.l, lb.l, fresh);
            break;
        case kSub:
            got = VLIBCSzListSub(la.l, lb.l, fresh ? kNew : 0);
            want = literal_sub(ra.l, lb.l, fresh);
            break;
        }
        std::string w = what + (fresh ? " new" : " in place");
        expect_same_list(got, want, w);
        // New results belong to this function. Results in place are la.l and ra.l, which the List
        // destructors free.
        if (fresh) {
            EXPECT_EQ(items(la.l), items(List(a, ma).l)) << w << ": first list changed";
            VLIBCSzListFree(got);
            VLIBCSzListFree(want);
        } else {
            EXPECT_EQ(got, la.l) << w << ": handle not the result";
            // The block grew as the literal pushes grow it.
            EXPECT_EQ(got->nSize, want->nSize) << w;
            EXPECT_EQ(got->nFree, want->nFree) << w;
            // nFree still measures the gap.
            EXPECT_EQ(reinterpret_cast<char *>(&got->pszItem[got->nItem]) + got->nFree,
                      got->EndofFree)
                << w;
        }
    }
}

// The pool is small so that repeats and items common to both lists turn up often, the empty string
// among them.
Items random_items(std::mt19937 &rng, int n, bool mixed_case) {
    static const char *pool[] = {"a", "A", "b", "B", "c", "ab", "Ab", "abc", "", "z"};
    std::uniform_int_distribution<int> pick(0, mixed_case ? 9 : 9);
    Items v;
    for (int i = 0; i < n; ++i) {
        std::string s = pool[pick(rng)];
        if (!mixed_case)
            for (char &ch : s)
                ch = static_cast<char>(std::tolower(ch));
        v.push_back(s);
    }
    return v;
}

TEST(SzListAlgebraModel, EveryCaseMatchesTheLiteralAlgorithm) {
    // A fixed seed, so that the round named in a failure message comes out the same in the next
    // run.
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> len(0, 9);
    // The two sorted modes are not mixed within a round, as the operations refuse such a pair.
    // Each round makes 4 mode pairs, 3 operations and 2 ways, 24 comparisons.
    for (int sorted : {1, 16}) {
        for (int round = 0; round < 150; ++round) {
            Items a = random_items(rng, len(rng), sorted == 16);
            Items b = random_items(rng, len(rng), sorted == 16);
            for (int ma : {0, sorted})
                for (int mb : {0, sorted})
                    for (Op op : {kOr, kAnd, kSub})
                        check(op, a, ma, b, mb,
                              "op " + std::to_string(op) + " modes " + std::to_string(ma) + "/" +
                                  std::to_string(mb) + " round " + std::to_string(round));
        }
    }
}

// Lists large enough to grow while the results are built.
TEST(SzListAlgebraModel, LongSortedListsGrowingInPlace) {
    // The multiples of 3 and of 2 share the 1000 multiples of 6 below 6000, so the union has 5000
    // items, the intersection 1000 and the difference 2000.
    Items a, b;
    for (int i = 0; i < 3000; ++i) {
        a.push_back("item" + std::to_string(i * 3));
        b.push_back("item" + std::to_string(i * 2));
    }
    for (Op op : {kOr, kAnd, kSub})
        check(op, a, 1, b, 1, "long op " + std::to_string(op));
}

// The in-place union of two sorted lists grows A in one step to the block
// that pushing B's items one by one gives, with the same layout: from a full
// list, from one holding the bytes of removed items (which the growth
// drops), from one whose first item is the empty string (stored first, or
// stored last and so a byte lower once the growth puts it on top), and
// with B empty or too small to need a growth.  B's sizes step across the
// block sizes, where a byte more or less changes the size.
TEST(SzListAlgebraModel, SortedUnionInPlaceGrowsAsItsPushesWould) {
    enum Empty { kNone, kStoredFirst, kStoredLast };
    for (bool removed : {false, true})
        for (Empty empty : {kNone, kStoredFirst, kStoredLast})
            for (int nb = 0; nb <= 130; ++nb) {
                // The keys all have four digits, so byte order is number order. A holds the even
                // numbers from 1000 to 1058, and B every third number from 1000, so they share up
                // to ten keys.
                Items a = empty == kStoredFirst ? Items{""} : Items{};
                for (int i = 0; i < 30; ++i)
                    a.push_back("k" + std::to_string(1000 + 2 * i));
                if (empty == kStoredLast)
                    a.push_back("");
                Items b;
                for (int i = 0; i < nb; ++i)
                    b.push_back("k" + std::to_string(1000 + 3 * i));
                List la(a, 1), ra(a, 1), lb(b, 1);
                // Each removal pulls the next item into index 3, so the items 3 to 10 go and an
                // empty string at index 0 stays. Both lists must lose the same ones.
                if (removed)
                    for (SzList *l : {la.l, ra.l})
                        for (int k = 0; k < 8; ++k)
                            VLIBCSzListRemove(l, 3);
                const std::string what = std::string(removed ? "removed " : "") + "empty " +
                                         std::to_string(empty) + " nb " + std::to_string(nb);
                SzList *got = VLIBCSzListOr(&la.l, lb.l, 0);
                SzList *want = literal_or(&ra.l, lb.l, false);
                expect_same_list(got, want, what);
                // Offsets in blocks of different sizes could not be compared, so a mismatch ends
                // the test here.
                ASSERT_EQ(got->nSize, want->nSize) << what;
                EXPECT_EQ(got->nFree, want->nFree) << what;
                // The two lists lie at different addresses, so each string's place is taken from
                // the start of its own block.
                for (int i = 0; i < got->nItem; ++i)
                    EXPECT_EQ(got->pszItem[i] - reinterpret_cast<char *>(got),
                              want->pszItem[i] - reinterpret_cast<char *>(want))
                        << what << ": item " << i << " stored elsewhere";
            }
}

// An in-place union with a failed allocation either still succeeds (a
// failed one-step growth falls back to growing push by push) or returns null
// with A whole (its own items, and perhaps some of B's), a consistent list in
// the caller's handle.
TEST(SzListAlgebra, FailedGrowthInPlaceKeepsTheFirstList) {
    // All the a items sort before the b items. The full union is therefore one list after the
    // other, and after a failure A's own items must still be the first 200.
    Items a, b, both;
    for (int i = 0; i < 200; ++i) {
        a.push_back("a" + std::to_string(1000 + i));
        b.push_back("b" + std::to_string(1000 + i));
    }
    both = a;
    both.insert(both.end(), b.begin(), b.end());
    int failures = 0;
    for (int nth = 1; nth <= 64; ++nth) {
        // Built anew for each round, as the union changes A, and outside the scope of the failing
        // allocation.
        List la(a, 1), lb(b, 1);
        SzList *r;
        bool fired;
        {
            // The scope covers the union alone, so the allocations of the checks below are not
            // made to fail.
            vexotest::FailAlloc fail(nth);
            r = VLIBCSzListOr(&la.l, lb.l, 0);
            fired = fail.fired();
        }
        if (r) {
            EXPECT_EQ(r, la.l) << nth;
            EXPECT_EQ(items(r), both) << nth;
            // The union needed fewer than nth allocations, so higher numbers would test nothing
            // new.
            if (!fired)
                break;
            continue;
        }
        ++failures;
        EXPECT_TRUE(fired) << nth;
        EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY) << nth;
        Items got = items(la.l);
        ASSERT_GE(got.size(), a.size()) << nth;
        EXPECT_EQ(Items(got.begin(), got.begin() + long(a.size())), a) << nth;
        EXPECT_EQ(reinterpret_cast<char *>(&la.l->pszItem[la.l->nItem]) + la.l->nFree,
                  la.l->EndofFree)
            << nth;
    }
    // Guards against a test that passes without once having reached the null result.
    EXPECT_GT(failures, 0);
}

TEST(SzListAlgebra, CasesOfTheContract) {
    struct Case {
        const char *what;
        Op op;
        Items a;
        int ma;
        Items b;
        int mb;
        // The expected items for each way, kept apart because repeats and order can differ between
        // them.
        Items in_place, fresh;
    } cases[] = {
        {"union unsorted, repeated B item",
         kOr,
         {"x"},
         0,
         {"y", "y", "x"},
         0,
         {"x", "y"},
         {"x", "y", "y"}},
        {"union sorted", kOr, {"a", "c"}, 1, {"b", "c"}, 1, {"a", "b", "c"}, {"a", "b", "c"}},
        {"union A unsorted, B sorted",
         kOr,
         {"q", "b", "q"},
         0,
         {"a", "b"},
         1,
         {"q", "q", "a", "b"},
         {"a", "b", "q", "q"}},
        {"intersection with repeated B", kAnd, {"a"}, 0, {"a", "a"}, 0, {"a"}, {"a", "a"}},
        {"difference, one B item cancels one",
         kSub,
         {"a", "a", "b"},
         1,
         {"a"},
         0,
         {"a", "b"},
         {"a", "b"}},
        {"difference sorted",
         kSub,
         {"a", "a", "b", "c"},
         1,
         {"a", "c", "d"},
         1,
         {"a", "b"},
         {"a", "b"}},
    };
    for (const Case &c : cases) {
        for (bool fresh : {false, true}) {
            List a(c.a, c.ma), b(c.b, c.mb);
            SzList *r = c.op == kOr    ? VLIBCSzListOr(&a.l, b.l, fresh ? kNew : 0)
                        : c.op == kAnd ? VLIBCSzListAnd(a.l, b.l, fresh ? kNew : 0)
                                       : VLIBCSzListSub(a.l, b.l, fresh ? kNew : 0);
            ASSERT_NE(r, nullptr) << c.what;
            EXPECT_EQ(items(r), fresh ? c.fresh : c.in_place) << c.what << (fresh ? " new" : "");
            if (fresh)
                VLIBCSzListFree(r);
        }
    }
}

TEST(SzListAlgebra, RefusedArgumentsAndModes) {
    List one({"a"}, 1), caseless({"a"}, 16), plain({"a"}, 0);
    // A handle that holds null and a null handle are separate cases, and both are refused.
    SzList *null_list = nullptr;
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCSzListOr(&one.l, caseless.l, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCSzListAnd(one.l, caseless.l, kNew), nullptr);
    EXPECT_EQ(VLIBCSzListSub(caseless.l, one.l, 0), nullptr);
    // Must directly follow the difference, since a later failure may record another name.
    EXPECT_STREQ(VLIBCErrorGetFile(), "list_sub");
    EXPECT_EQ(VLIBCSzListOr(&null_list, one.l, 0), nullptr);
    EXPECT_EQ(VLIBCSzListOr(nullptr, one.l, 0), nullptr);
    EXPECT_EQ(VLIBCSzListAnd(one.l, nullptr, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // With an unsorted list either sorted mode works.
    SzList *r = VLIBCSzListOr(&one.l, plain.l, kNew);
    ASSERT_NE(r, nullptr);
    VLIBCSzListFree(r);
    // A sorted list in no known mode: no result, and a new list is freed.
    List odd({"a", "b"}, 0), other({"b"}, 0);
    // Both lists get the same unknown mode, so that the refusal cannot be the one for unequal
    // modes tested above.
    odd.l->fMode = 2;
    other.l->fMode = 2;
    EXPECT_EQ(VLIBCSzListOr(&odd.l, other.l, kNew), nullptr);
    EXPECT_EQ(VLIBCSzListAnd(odd.l, other.l, 0), nullptr);
}

TEST(SzListAlgebra, FailedAllocationsGiveNull) {
    List a({"a", "c"}, 1), b({"b", "d"}, 1);
    for (int nth = 1; nth <= 3; ++nth) {
        SzList *r;
        {
            vexotest::FailAlloc fail(nth);
            r = VLIBCSzListOr(&a.l, b.l, kNew);
            // Once the failure no longer fires the union has succeeded, and the checks for null
            // below do not apply.
            if (!fail.fired()) {
                ASSERT_NE(r, nullptr);
                VLIBCSzListFree(r);
                break;
            }
        }
        EXPECT_EQ(r, nullptr) << nth;
        EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
        EXPECT_EQ(items(a.l), (Items{"a", "c"}));
    }
}

TEST(SzListSet, ReplacesAndKeepsTheOrder) {
    List plain({"aa", "b"}, 0);
    EXPECT_EQ(VLIBCSzListSet(&plain.l, 1, "c"), 1);
    EXPECT_EQ(VLIBCSzListSet(&plain.l, 0, "z"), 0); // shorter: in place
    EXPECT_EQ(items(plain.l), (Items{"z", "c"}));

    List sorted({"b", "d", "f"}, 1);
    // The result is the index where the new item ends up: b replaced by e gives d, e, f, so 1.
    EXPECT_EQ(VLIBCSzListSet(&sorted.l, 0, "e"), 1);
    EXPECT_EQ(items(sorted.l), (Items{"d", "e", "f"}));

    List caseless({"B", "c", "D"}, 16);
    VLIBCErrSet(0);
    // D at index 2 becomes a, which sorts before B, so the item moves to index 0.
    EXPECT_EQ(VLIBCSzListSet(&caseless.l, 2, "a"), 0);
    EXPECT_EQ(items(caseless.l), (Items{"a", "B", "c"}));
    EXPECT_EQ(VLIBCErrGet(), 0);

    // Longer than the free room: the list grows and the handle follows.
    List full({"x"}, 0);
    SzList *before = full.l;
    std::string big(2000, 'q');
    EXPECT_EQ(VLIBCSzListSet(&full.l, 0, big.c_str()), 0);
    EXPECT_NE(full.l, before);
    EXPECT_EQ(items(full.l), Items{big});
    // The new string may be another item of the list.
    List self({"a", "bbbbbbbbbb"}, 0);
    // The source lies in the block being changed and is longer than the item it replaces, so it
    // must survive the making of room.
    EXPECT_EQ(VLIBCSzListSet(&self.l, 0, self.l->pszItem[1]), 0);
    EXPECT_EQ(items(self.l), (Items{"bbbbbbbbbb", "bbbbbbbbbb"}));

    // The list has two items, so index 2 is the first one out of range.
    EXPECT_EQ(VLIBCSzListSet(&plain.l, 2, "x"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCSzListSet(&plain.l, -1, "x"), -1);
    EXPECT_EQ(VLIBCSzListSet(&plain.l, 0, nullptr), -1);
    // Built before the failure is armed, so that the list's growth is the allocation that fails.
    // The old item must then still be there.
    const std::string bigger(9000, 'r');
    {
        vexotest::FailAlloc fail(1);
        EXPECT_EQ(VLIBCSzListSet(&full.l, 0, bigger.c_str()), -1);
    }
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_EQ(items(full.l), Items{big});
}

TEST(SzListJoin, JoinsIntoAGrowingHeapBuffer) {
    List ab({"a", "b"}, 0), none({}, 0);
    int size = 2;
    // From malloc, because the joiner may replace the buffer and writes the new address and size
    // back through its arguments.
    char *buf = static_cast<char *>(std::malloc(size));
    std::strcpy(buf, "q");
    EXPECT_EQ(VLIBCSzListJoin(none.l, ", ", &buf, &size), 0);
    EXPECT_STREQ(buf, "q");
    // The result is the room reckoned, not the length of the text: two items of 1, a separator of
    // 2 after each and the ending null make 7, though "a, b" has 4 characters.
    EXPECT_EQ(VLIBCSzListJoin(ab.l, ", ", &buf, &size), 7);
    EXPECT_STREQ(buf, "a, b");
    EXPECT_EQ(size, 7);
    // Blank slots are empty items.
    List blanks({}, 0);
    // Inserting at index 2 of an empty list leaves slots 0 and 1 blank. The room is 1 for z, 3 for
    // the separators and 1 for the null, so 5.
    VLIBCSzListInsert(&blanks.l, 2, "z");
    EXPECT_EQ(VLIBCSzListJoin(blanks.l, "-", &buf, &size), 5);
    EXPECT_STREQ(buf, "--z");
    EXPECT_EQ(VLIBCSzListJoin(ab.l, nullptr, &buf, &size), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    int negative = -1;
    EXPECT_EQ(VLIBCSzListJoin(ab.l, ",", &buf, &negative), -1);
    {
        // 100 characters, one separator and the null need 102 bytes, more than the 7 at hand, so
        // the buffer has to be enlarged.
        List big({std::string(100, 'x')}, 0);
        vexotest::FailAlloc fail(2); // the table succeeds, the enlargement fails
        EXPECT_EQ(VLIBCSzListJoin(big.l, ",", &buf, &size), -1);
    }
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    // A failed enlargement leaves the caller's pointer null, so the test has no buffer to free.
    EXPECT_EQ(buf, nullptr);
}

TEST(SzListDump2Str, FitsOrFails) {
    List ab({"ab", "cd"}, 0);
    char buf[8];
    // Five characters and the null fill the 6 bytes exactly; here the result is the length without
    // the null.
    EXPECT_EQ(VLIBCSzListDump2Str(ab.l, "-", buf, 6), 5);
    EXPECT_STREQ(buf, "ab-cd");
    EXPECT_EQ(VLIBCSzListDump2Str(ab.l, "-", buf, 5), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_DUMP_TOO_LONG);
    // On failure the buffer still holds a terminated string, of the items that fitted whole.
    EXPECT_STREQ(buf, "ab");
    // No room at all is a bad parameter, not a text that is too long.
    EXPECT_EQ(VLIBCSzListDump2Str(ab.l, "-", buf, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCSzListDump2Str(ab.l, nullptr, buf, 8), -1);
}

} // namespace
