/*
 * Checks the string list by its visible results and by its memory layout. One block holds a
 * header, then item slots growing upward, then free space, then the strings, stored downward from
 * the last byte. A typical test fills a list through make, calls the function under test, and
 * compares items, nFree and expect_layout with worked-out values. Error tests first plant a
 * sentinel error, so that a call that reports nothing can be told from one that does. The last
 * tests make allocations fail and replay random operations beside a model.
 */
#include <vexocore/error.h>
#include <vexocore/list.h>

#include "support/container_model.hpp"
#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kHeader = static_cast<int>(offsetof(SzList, pszItem));
constexpr int kSlot = static_cast<int>(sizeof(char *));

char *base(SzList *l) {
    return reinterpret_cast<char *>(l);
}

std::vector<std::string> items(const SzList *l) {
    std::vector<std::string> v;
    for (int i = 0; i < l->nItem; ++i)
        v.emplace_back(l->pszItem[i]);
    return v;
}

// A list freed at the end of the test, reachable by handle.
struct List {
    SzList *l;
    explicit List(int size = 0) : l(VLIBCSzListAlloc(size)) {}
    ~List() { VLIBCSzListFree(l); }
    // Calls that add a string take this address because growth moves the list to a new block and
    // must store the new pointer here. A raw SzList pointer taken before such a call may be stale
    // after it.
    SzList **h() { return &l; }
    SzList *operator->() { return l; }
};

// The mode is set while the list is still empty, so with mode 1 or 16 each string goes straight to
// its sorted place. Tests of the sort itself leave the mode at 0 and sort afterwards.
List make(std::initializer_list<const char *> strings, int mode = 0) {
    List list;
    VLIBCSzListSortItems(list.l, mode);
    for (const char *s : strings)
        EXPECT_GE(VLIBCSzListPush(list.h(), s), 0);
    return list;
}

// Everything the record promises about its block.
void expect_layout(SzList *l) {
    char *end = base(l) + l->nSize;
    // The last byte is a permanent NUL that blank slots point to, so a slot can be told blank by
    // its address alone, without looking at the text.
    EXPECT_EQ(l->pszEmpty, end - 1);
    EXPECT_EQ(*l->pszEmpty, '\0');
    EXPECT_LE(l->EndofFree, end);
    // Free space is the gap between the slot after the last item and the lowest string. Dead bytes
    // of removed strings lie above EndofFree and are not counted.
    EXPECT_EQ(l->nFree, l->EndofFree - reinterpret_cast<char *>(&l->pszItem[l->nItem]));
    for (int i = 0; i < l->nItem; ++i) {
        char *p = l->pszItem[i];
        EXPECT_TRUE(p == l->pszEmpty || (p >= l->EndofFree && p < end)) << i;
    }
}

// The code and name differ from those the tests expect of the list, so finding them unchanged
// shows that a call reported no error, and finding others shows that it did.
void set_sentinel_error() {
    VLIBCErrSetEx(0x7700, "sentinel", 1);
}
void expect_error(int code, const char *file) {
    EXPECT_EQ(VLIBCErrGet(), code);
    EXPECT_STREQ(VLIBCErrorGetFile(), file);
}
void expect_no_new_error() {
    expect_error(0x7700, "sentinel");
}

TEST(SzListAlloc, SizeIsAtLeast512AndHeaderIsEmpty) {
    for (int asked : {0, 100, -5, 511, 512, 4096}) {
        List list(asked);
        ASSERT_NE(list.l, nullptr);
        const int size = asked < 512 ? 512 : asked;
        EXPECT_EQ(list->nSize, size) << asked;
        EXPECT_EQ(list->nItem, 0);
        EXPECT_EQ(list->fMode, 0);
        // The final NUL is not charged while the list is empty; it is paid for by the first
        // string, whose own NUL can use that byte.
        EXPECT_EQ(list->nFree, size - kHeader);
        EXPECT_EQ(list->EndofFree, base(list.l) + size);
        expect_layout(list.l);
    }
}

TEST(SzListLayout, StringsAreStoredDownwardFromTheLastByte) {
    List list = make({"abc", "de", ""});
    char *end = base(list.l) + list->nSize;
    // "abc" needs 4 bytes and starts at end - 4, "de" takes 3 more and starts at end - 7, and the
    // empty string takes 1 and lies at end - 8. That makes the 8 string bytes subtracted from
    // nFree below.
    EXPECT_EQ(list->pszItem[0], end - 4);
    EXPECT_EQ(list->pszItem[0] + 3, list->pszEmpty) << "first NUL is the shared empty string";
    EXPECT_EQ(list->pszItem[1], end - 7);
    EXPECT_EQ(list->pszItem[2], end - 8) << "an explicit empty string has its own byte";
    EXPECT_NE(list->pszItem[2], list->pszEmpty);
    EXPECT_EQ(list->nFree, 512 - kHeader - 8 - 3 * kSlot);
    expect_layout(list.l);
}

TEST(SzListGrowth, DoublesAndCopiesOnlyLiveStringsInIndexOrder) {
    List list;
    std::vector<std::string> want;
    for (int i = 0; list->nSize == 512; ++i) {
        SzList *before = list.l;
        want.push_back("item-" + std::to_string(i) + std::string(static_cast<size_t>(i % 7), 'x'));
        ASSERT_EQ(VLIBCSzListPush(list.h(), want.back().c_str()), i);
        if (list->nSize != 512) {
            EXPECT_NE(list.l, before) << "the handle holds the new block";
        }
    }
    EXPECT_EQ(list->nSize, 1024);
    EXPECT_EQ(items(list.l), want);
    expect_layout(list.l);

    // Remove a few, leaving dead bytes, then grow again.
    VLIBCSzListRemove(list.l, 3);
    // Index 3 goes before index 0 so that neither removal shifts the other's target; want is
    // erased in the same order to stay in step.
    VLIBCSzListRemove(list.l, 0);
    want.erase(want.begin() + 3);
    want.erase(want.begin());
    ASSERT_EQ(VLIBCSzListInsert(list.h(), 40, "far"), 40) << "blank slots up to index 40";
    while (list->nSize == 1024)
        ASSERT_GE(VLIBCSzListPush(list.h(), "more-strings"), 0);
    EXPECT_EQ(list->nSize, 2048);
    // Item 0 now ends at the top of the new block, item 1 right below, ...
    char *at = base(list.l) + list->nSize;
    int live_bytes = 0, blanks = 0;
    for (int i = 0; i < list->nItem; ++i) {
        if (list->pszItem[i] == list->pszEmpty) {
            ++blanks;
            continue;
        }
        const int len = static_cast<int>(std::strlen(list->pszItem[i])) + 1;
        if (list->pszItem[i] + len == at)
            at -= len;
        live_bytes += len;
    }
    EXPECT_GT(blanks, 0);
    // Removed strings do not appear in this sum, so it holds only if growth left their bytes
    // behind. Blank slots cost kSlot each and no string bytes.
    EXPECT_EQ(list->nFree, 2048 - kHeader - live_bytes - list->nItem * kSlot);
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(list->pszItem[i], want[i]);
    expect_layout(list.l);
}

TEST(SzListBlankSlots, InsertPastTheEndFillsBlanksThatCleanDrops) {
    List list;
    ASSERT_EQ(VLIBCSzListInsert(list.h(), 5, "x"), 5);
    EXPECT_EQ(list->nItem, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->pszItem[i], list->pszEmpty);
        EXPECT_STREQ(VLIBCSzListGet(list.l, i), "");
    }
    // Six slots are charged but only 2 string bytes, 'x' and its NUL, because the five blanks
    // share one byte.
    EXPECT_EQ(list->nFree, 512 - kHeader - 2 - 6 * kSlot);
    set_sentinel_error();
    // A miss returns -1 without touching the error record; a refused argument returns the same -1
    // and does set it.
    EXPECT_EQ(VLIBCSzListFind(list.l, ""), -1);
    expect_no_new_error();
    VLIBCSzListClean(list.l);
    EXPECT_EQ(items(list.l), std::vector<std::string>{"x"});
    EXPECT_EQ(list->nFree, 512 - kHeader - 2 - kSlot);

    ASSERT_EQ(VLIBCSzListPush(list.h(), ""), 1);
    EXPECT_EQ(VLIBCSzListFind(list.l, ""), 1) << "an explicit empty string is a real item";
    expect_layout(list.l);
}

// The first string stored ends on the shared empty string; an empty string
// stored first must still not turn into a blank slot.
TEST(SzListBlankSlots, EmptyStringStoredFirstStaysARealItem) {
    List list = make({""});
    EXPECT_NE(list->pszItem[0], list->pszEmpty);
    // The two bytes are the shared NUL and the item's own NUL below it. If the item used the
    // shared byte, as the end of a longer first string does, Clean would take it for a blank and
    // drop it.
    EXPECT_EQ(list->nFree, 512 - kHeader - 2 - kSlot);
    EXPECT_EQ(VLIBCSzListFind(list.l, ""), 0);
    VLIBCSzListClean(list.l);
    EXPECT_EQ(list->nItem, 1);
    while (list->nSize == 512)
        ASSERT_GE(VLIBCSzListPush(list.h(), "grow"), 0);
    EXPECT_NE(list->pszItem[0], list->pszEmpty) << "nor when the list grows";
    VLIBCSzListSortItems(list.l, 1);
    EXPECT_STREQ(list->pszItem[0], "");
    EXPECT_NE(list->pszItem[0], list->pszEmpty);
    expect_layout(list.l);
}

TEST(SzListSorted, InsertionsKeepByteOrder) {
    List list = make({"b", "a", "c"}, 1);
    EXPECT_EQ(items(list.l), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(VLIBCSzListPush(list.h(), "b"), 1) << "in front of the equal item found";
    EXPECT_EQ(VLIBCSzListUnshift(list.h(), "z"), 4) << "unshift goes to the sorted place";
    // In a sorted list the index given only has to be non-negative; the place comes from the
    // order. 0xC3 is above 'z' (0x7A) when unsigned but would be negative as a signed char and
    // land first.
    EXPECT_EQ(VLIBCSzListInsert(list.h(), 0, "\xC3\xA9"), 5) << "bytes compare unsigned";
    EXPECT_EQ(items(list.l), (std::vector<std::string>{"a", "b", "b", "c", "z", "\xC3\xA9"}));
    EXPECT_EQ(VLIBCSzListFind(list.l, "c"), 3);
    EXPECT_EQ(VLIBCSzListFind(list.l, "bb"), -1);
}

TEST(SzListFindIndex, ReturnsMatchOrComplementOfInsertionPoint) {
    List empty;
    // A miss returns ~position, so that even position 0 gives a negative result: ~0 is -1. In
    // {"a", "c"}, "b" belongs at 1 and gives -2, "d" at 2 and gives -3. The second argument is the
    // last index to search, here -1 for an empty list.
    EXPECT_EQ(VLIBCSzListFindIndex(empty.l, -1, 0, "a", 0), -1);
    List ac = make({"a", "c"}, 1);
    EXPECT_EQ(VLIBCSzListFindIndex(ac.l, 1, 0, "b", 0), -2);
    EXPECT_EQ(VLIBCSzListFindIndex(ac.l, 1, 0, "d", 0), -3);
    EXPECT_EQ(VLIBCSzListFindIndex(ac.l, 1, 0, "", 0), -1);
    EXPECT_EQ(VLIBCSzListFindIndex(ac.l, 1, 0, "c", 0), 1);
}

// strcmp("a", "c") is -2 in glibc; the byte-order search must not take it for
// the caseless comparison's failure value.
TEST(SzListFindIndex, ByteDifferenceOfMinusTwoIsNotAFailure) {
    ASSERT_EQ(std::strcmp("a", "c") < 0, true);
    List list = make({"a", "b", "c", "d", "e"}, 1);
    EXPECT_EQ(VLIBCSzListFind(list.l, "a"), 0);
    EXPECT_EQ(VLIBCSzListFindIndex(list.l, 4, 0, "a", 0), 0);
    EXPECT_EQ(VLIBCSzListPush(list.h(), "a"), 0);
    EXPECT_EQ(items(list.l), (std::vector<std::string>{"a", "a", "b", "c", "d", "e"}));
}

TEST(SzListFindIndex, SharedPrefixesAreCompared) {
    // Items that differ only late, so the search resumes inside long common
    // prefixes on both sides.
    List list;
    VLIBCSzListSortItems(list.l, 1);
    std::vector<std::string> all;
    // 7919 shares no factor with 1000, so the 300 numbers are all different and arrive out of
    // order: 0, 919, 838 and so on. Each string therefore has exactly one index in the lookups
    // below.
    for (int i = 0; i < 300; ++i)
        all.push_back("share/common/prefix/" + std::to_string(i * 7919 % 1000));
    for (const auto &s : all)
        ASSERT_GE(VLIBCSzListPush(list.h(), s.c_str()), 0);
    std::sort(all.begin(), all.end());
    ASSERT_EQ(items(list.l), all);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(list->pszItem[VLIBCSzListFind(list.l, all[i].c_str())], all[i]);
    EXPECT_EQ(VLIBCSzListFind(list.l, "share/common/prefix/"), -1);
    EXPECT_EQ(VLIBCSzListFind(list.l, "share/common/prefix/9999"), -1);
    EXPECT_EQ(VLIBCSzListFind(list.l, "share/common/prefiy"), -1);
}

// A list sorted caselessly and then switched to mode 1 keeps its caseless
// order.  Halving for "ab" ends on "Ab" after both bounds shared the 'a' with
// it; that shared byte must not be taken for granted there.
TEST(SzListFindIndex, ListNotInByteOrderGivesNoFalseMatch) {
    List list = make({"0", "1", "2", "aa", "Ab", "ac", "b"}, 16);
    VLIBCSzListSortItems(list.l, 1);
    ASSERT_EQ(items(list.l), (std::vector<std::string>{"0", "1", "2", "aa", "Ab", "ac", "b"}));
    EXPECT_EQ(VLIBCSzListFind(list.l, "ab"), -1);
    // "aa" at 3 is below "ab" and "ac" at 5 is above it, which leaves "Ab" at 4. 'A' (0x41) is
    // below 'a' (0x61), so the string belongs after it, at 5, and the result is ~5, or -6.
    EXPECT_EQ(VLIBCSzListFindIndex(list.l, 6, 0, "ab", 0), ~5);
}

// On such a list halving compares every byte as strcmp does: a skipped
// prefix would send it the wrong way, or past the end of a shorter item.
TEST(SzListFindIndex, ListNotInByteOrderIsHalvedByStrcmp) {
    List miss = make({"BBB", "a", "aaB", "bB", "Aa", "baB", "aAa", "BbA", "a"});
    VLIBCSzListSortItems(miss.l, 16);
    VLIBCSzListSortItems(miss.l, 1);
    ASSERT_EQ(items(miss.l),
              (std::vector<std::string>{"a", "a", "Aa", "aAa", "aaB", "baB", "bB", "BbA", "BBB"}));
    // Halving 0 to 8 by strcmp compares "aaB" at 4, "a" at 1 and "Aa" at 2 before it reaches the
    // match at 3. A wrong turn at one of them would miss an item that is there.
    EXPECT_EQ(VLIBCSzListFind(miss.l, "aAa"), 3);
    // "ab" is stored first: its NUL is the block's last byte.  Both bounds
    // share five bytes with the string when the halving reaches it.
    List top = make({"ab",
                     "a\x01\x01\x01\x01"
                     "a",
                     "a\x01\x01\x01\x01"
                     "c",
                     "z", "zz"});
    VLIBCSzListSortItems(top.l, 16);
    VLIBCSzListSortItems(top.l, 1);
    // The caseless order puts "ab" between the two longer strings, although 0x01 is below 'b' and
    // byte order would put both in front of it. The check makes sure the list really has that
    // shape before the search.
    ASSERT_STREQ(top->pszItem[1], "ab");
    // The literal is split because \x01b would be read as one hex escape, 0x1B.
    EXPECT_EQ(VLIBCSzListFind(top.l, "a\x01\x01\x01\x01"
                                     "b"),
              -1);
}

TEST(SzListRemove, ClosesTheSlotAndLeavesTheString) {
    List list = make({"first", "a-much-longer-second-string", "third"});
    const int free_before = list->nFree;
    char *taken = VLIBCSzListRemove(list.l, 1);
    ASSERT_NE(taken, nullptr);
    EXPECT_STREQ(taken, "a-much-longer-second-string");
    // Only the slot comes back as free space; the string's bytes stay taken, which is why the
    // returned pointer can still be read after further removals. It points into the block, so it
    // does not outlive a growth or the list.
    EXPECT_EQ(list->nFree, free_before + kSlot);
    EXPECT_EQ(items(list.l), (std::vector<std::string>{"first", "third"}));
    EXPECT_STREQ(VLIBCSzListPop(list.l), "third");
    EXPECT_STREQ(VLIBCSzListShift(list.l), "first");
    EXPECT_EQ(list->nItem, 0);
    EXPECT_STREQ(taken, "a-much-longer-second-string");

    set_sentinel_error();
    EXPECT_EQ(VLIBCSzListPop(list.l), nullptr);
    expect_error(ERR_BAD_PARAMETERS, "list_remove");
    set_sentinel_error();
    EXPECT_EQ(VLIBCSzListShift(list.l), nullptr);
    expect_error(ERR_BAD_PARAMETERS, "list_remove");
}

TEST(SzListRemoveAll, EmptiesInPlaceAndKeepsMode) {
    List list = make({"x", "y"}, 1);
    SzList *before = list.l;
    VLIBCSzListRemoveAll(list.l);
    EXPECT_EQ(list.l, before);
    EXPECT_EQ(list->nItem, 0);
    EXPECT_EQ(list->nFree, 512 - kHeader);
    EXPECT_EQ(list->fMode, 1);
    EXPECT_EQ(list->EndofFree, base(list.l) + 512);
    VLIBCSzListRemoveAll(nullptr);
    ASSERT_EQ(VLIBCSzListPush(list.h(), "z"), 0);
    EXPECT_EQ(list->pszItem[0], base(list.l) + 510) << "storage is reused from the top";
}

TEST(SzListSortItems, SortsOnlyAnUnsortedListAndDropsBlanks) {
    List list = make({"pear", "apple"});
    ASSERT_EQ(VLIBCSzListInsert(list.h(), 4, "fig"), 4);
    VLIBCSzListSortItems(list.l, 1);
    EXPECT_EQ(items(list.l), (std::vector<std::string>{"apple", "fig", "pear"}));
    EXPECT_EQ(VLIBCSzListSorted(list.l), 1);
    expect_layout(list.l);

    SzList *l = list.l;
    std::swap(l->pszItem[0], l->pszItem[2]); // out of order: no re-sort may happen
    const auto frozen = items(l);
    // Only leaving mode 0 sorts. Changing 1 to 16, or going back to 0, just relabels the list, so
    // a list can be in a mode its order does not fit, as the search tests above rely on.
    VLIBCSzListSortItems(l, 16);
    EXPECT_EQ(VLIBCSzListSorted(l), 16);
    EXPECT_EQ(items(l), frozen);
    VLIBCSzListSortItems(l, 0);
    EXPECT_EQ(VLIBCSzListSorted(l), 0);
    EXPECT_EQ(items(l), frozen);
    VLIBCSzListSortItems(nullptr, 1);
}

TEST(SzListSortItems, OrderIsExactlyStrcmp) {
    // Short strings, strings that share their first eight bytes, high bytes,
    // prefixes of one another.
    std::vector<std::string> cases = {"",          "a",        "ab",
                                      "abcdefgh",  "abcdefgh", "abcdefghi",
                                      "abcdefgha", "abcdefg",  "abcdefgh\x01",
                                      "\x7F",      "\x80",     "\xFF\xFF",
                                      "\xFF",      "A",        "Z",
                                      "abcdefghij"};
    // Long shared prefixes, past every packed word and refinement step.
    for (size_t len : {15u, 16u, 17u, 31u, 32u, 33u, 140u, 300u})
        for (const char *tail : {"", "a", "b", "ab", "\xFF", "a\x01"})
            cases.push_back(std::string(len, 'p') + tail);
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::string s(rng() % 12, '\0');
        for (auto &c : s)
            c = static_cast<char>("ab\x01\xFE"[rng() % 4]);
        cases.push_back(s.substr(0, s.find('\0')));
    }
    List list;
    for (const auto &s : cases)
        ASSERT_GE(VLIBCSzListPush(list.h(), s.c_str()), 0);
    VLIBCSzListSortItems(list.l, 1);
    auto want = cases;
    std::sort(want.begin(), want.end(), [](const std::string &a, const std::string &b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(items(list.l), want);
    for (const auto &s : cases)
        EXPECT_STREQ(list->pszItem[VLIBCSzListFind(list.l, s.c_str())], s.c_str());
}

TEST(SzListCaseless, Mode16SortsAndFindsWithoutRegardToCase) {
    List list = make({"b", "C", "a"});
    VLIBCSzListSortItems(list.l, 16);
    EXPECT_EQ(items(list.l), (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(VLIBCSzListPush(list.h(), "B"), 1);
    EXPECT_EQ(VLIBCSzListCaseFind(list.l, "c"), 3);
    EXPECT_EQ(VLIBCSzListCaseFind(list.l, "d"), -1);
    List unsorted = make({"Alpha", "beta"});
    // Caseless lookup also works in mode 0, where no order can be assumed, but is refused in mode
    // 1, as the argument tests show.
    EXPECT_EQ(VLIBCSzListCaseFind(unsorted.l, "BETA"), 1);
    EXPECT_EQ(VLIBCSzListCaseFind(unsorted.l, "gamma"), -1);
    const char *a = "abc", *b = "ABC";
    EXPECT_EQ(VLIBCSzListUTF8StrCasecmp(&a, &b), 0);
    EXPECT_LT(VLIBCSzListStrcmp(&b, &a), 0);
}

TEST(SzListArguments, RefusedWithTheirErrors) {
    List list = make({"a"});
    List sorted = make({"a"}, 1);
    List caseless = make({"a"}, 16);
    SzList *null_list = nullptr;
    // Each call is wrapped to return long so that one table covers ints and pointers; a pointer
    // result becomes 1 or 0, and an expected 0 means null. The file is the name the error must
    // carry, which for push and unshift is list_insert and for shift and pop is list_remove.
    struct Case {
        const char *what;
        std::function<long()> call;
        long result;
        const char *file;
    };
    const Case cases[] = {
        {"insert null handle", [&] { return long{VLIBCSzListInsert(nullptr, 0, "x")}; }, -1,
         "list_insert"},
        {"insert null list", [&] { return long{VLIBCSzListInsert(&null_list, 0, "x")}; }, -1,
         "list_insert"},
        {"insert null string", [&] { return long{VLIBCSzListInsert(list.h(), 0, nullptr)}; }, -1,
         "list_insert"},
        {"insert negative index", [&] { return long{VLIBCSzListInsert(list.h(), -1, "x")}; }, -1,
         "list_insert"},
        {"sorted insert negative index",
         [&] { return long{VLIBCSzListInsert(sorted.h(), -1, "x")}; }, -1, "list_insert"},
        {"push null handle", [&] { return long{VLIBCSzListPush(nullptr, "x")}; }, -1,
         "list_insert"},
        {"push null list", [&] { return long{VLIBCSzListPush(&null_list, "x")}; }, -1,
         "list_insert"},
        {"push null string", [&] { return long{VLIBCSzListPush(list.h(), nullptr)}; }, -1,
         "list_insert"},
        {"unshift null list", [&] { return long{VLIBCSzListUnshift(&null_list, "x")}; }, -1,
         "list_insert"},
        {"unshift null string", [&] { return long{VLIBCSzListUnshift(list.h(), nullptr)}; }, -1,
         "list_insert"},
        {"get null list", [&] { return VLIBCSzListGet(nullptr, 0) ? 1L : 0L; }, 0, "list_get"},
        {"get negative", [&] { return VLIBCSzListGet(list.l, -1) ? 1L : 0L; }, 0, "list_get"},
        {"get past end", [&] { return VLIBCSzListGet(list.l, 1) ? 1L : 0L; }, 0, "list_get"},
        {"remove null list", [&] { return VLIBCSzListRemove(nullptr, 0) ? 1L : 0L; }, 0,
         "list_remove"},
        {"remove negative", [&] { return VLIBCSzListRemove(list.l, -1) ? 1L : 0L; }, 0,
         "list_remove"},
        {"remove past end", [&] { return VLIBCSzListRemove(list.l, 1) ? 1L : 0L; }, 0,
         "list_remove"},
        {"shift null", [&] { return VLIBCSzListShift(nullptr) ? 1L : 0L; }, 0, "list_remove"},
        {"pop null", [&] { return VLIBCSzListPop(nullptr) ? 1L : 0L; }, 0, "list_remove"},
        {"find null list", [&] { return long{VLIBCSzListFind(nullptr, "a")}; }, -1, "list_find"},
        {"find null string", [&] { return long{VLIBCSzListFind(list.l, nullptr)}; }, -1,
         "list_find"},
        {"find in mode 16", [&] { return long{VLIBCSzListFind(caseless.l, "a")}; }, -1,
         "list_find"},
        {"case find null list", [&] { return long{VLIBCSzListCaseFind(nullptr, "a")}; }, -1,
         "list_case_find"},
        {"case find null string", [&] { return long{VLIBCSzListCaseFind(list.l, nullptr)}; }, -1,
         "list_case_find"},
        {"case find in mode 1", [&] { return long{VLIBCSzListCaseFind(sorted.l, "a")}; }, -1,
         "list_case_find"},
        {"sorted null", [&] { return long{VLIBCSzListSorted(nullptr)}; }, -1, "list_sorted"},
    };
    for (const auto &c : cases) {
        set_sentinel_error();
        EXPECT_EQ(c.call(), c.result) << c.what;
        expect_error(ERR_BAD_PARAMETERS, c.file);
    }
    EXPECT_EQ(items(list.l), std::vector<std::string>{"a"});
    EXPECT_EQ(items(sorted.l), std::vector<std::string>{"a"});
}

TEST(SzListAliasing, StringsReadFromTheListMayBeAddedBackAcrossGrowth) {
    List list;
    // The string takes 201 bytes, so the 21 copies need 4221 and the 512-byte block has to double
    // several times while its own text is being pushed.
    ASSERT_EQ(VLIBCSzListPush(list.h(), std::string(200, 'q').c_str()), 0);
    // Each push may free the block the argument points into.
    for (int i = 0; i < 20; ++i)
        ASSERT_GE(VLIBCSzListPush(list.h(), VLIBCSzListGet(list.l, 0)), 0);
    EXPECT_GT(list->nSize, 512);
    // The popped string is no longer an item, so a growth that copies live strings only would
    // leave it behind; push must still read it before the old block goes.
    for (int i = 0; i < 20; ++i)
        ASSERT_GE(VLIBCSzListPush(list.h(), VLIBCSzListPop(list.l)), 0);
    EXPECT_EQ(list->nItem, 21);
    for (int i = 0; i < list->nItem; ++i)
        EXPECT_EQ(list->pszItem[i], std::string(200, 'q'));
    // After emptying, an old string overlaps the storage it is copied to.
    std::string old = list->pszItem[3];
    char *stale = list->pszItem[0];
    VLIBCSzListRemoveAll(list.l);
    ASSERT_EQ(VLIBCSzListPush(list.h(), stale), 0);
    EXPECT_EQ(list->pszItem[0], old);
}

TEST(SzListDump, PrintsItemsAndHeader) {
    List list = make({"one", "two"});
    int last = 0;
    const std::string out = vexotest::capture_fd(1, [&] {
        last = VLIBCISzListDump(list.l);
        // Text still in the stdio buffer would miss the capture, which works on the file
        // descriptor.
        std::fflush(stdout);
    });
    char want[512];
    const int n = std::snprintf(
        want, sizeof want, "%p start address \n%p ,%p pszItem[0]=one\n%p ,%p pszItem[1]=two\n",
        static_cast<void *>(list.l), static_cast<void *>(list->pszItem[0]),
        static_cast<void *>(&list->pszItem[0]), static_cast<void *>(list->pszItem[1]),
        static_cast<void *>(&list->pszItem[1]));
    char tail[256];
    const int t = std::snprintf(tail, sizeof tail,
                                "nSize =512 \t nItem =2 \t nFree =%i \t fMode =0 \t EndofFree=%p\n",
                                list->nFree, static_cast<void *>(list->EndofFree));
    EXPECT_EQ(out, std::string(want, n) + std::string(tail, t));
    EXPECT_EQ(last, t);
}

// ---- injected allocation failures -----------------------------------------

TEST(SzListReliability, FailedGrowthLeavesTheListIntact) {
    List list;
    std::vector<std::string> want;
    // Leaves at most 64 free bytes, so the 101 bytes of the big string cannot fit without growth.
    while (list->nFree > 64) {
        want.push_back("w" + std::to_string(want.size()));
        ASSERT_GE(VLIBCSzListPush(list.h(), want.back().c_str()), 0);
    }
    SzList *before = list.l;
    const std::string big(100, 'b');
    {
        // The next allocation fails. The big string is built before this and the checks run after
        // the scope ends, so that neither uses up or meets the planted failure.
        vexotest::FailAlloc fail(1);
        set_sentinel_error();
        EXPECT_EQ(VLIBCSzListPush(list.h(), big.c_str()), -1);
        EXPECT_TRUE(fail.fired());
    }
    expect_error(ERR_OUT_OF_MEMORY, "list_insert");
    EXPECT_EQ(list.l, before);
    EXPECT_EQ(items(list.l), want);
    expect_layout(list.l);
    // The failure is not sticky.
    EXPECT_EQ(VLIBCSzListPush(list.h(), big.c_str()), static_cast<int>(want.size()));
}

TEST(SzListReliability, FailureOnASecondDoublingKeepsTheFirst) {
    List list = make({"keep", "these"});
    const std::string huge(1500, 'h'); // needs 512 -> 1024 -> 2048
    {
        // 1501 bytes do not fit in 1024, so two doublings are needed. The first allocation
        // succeeds and the second fails, after the handle already holds the larger block.
        vexotest::FailAlloc fail(2);
        EXPECT_EQ(VLIBCSzListPush(list.h(), huge.c_str()), -1);
        EXPECT_TRUE(fail.fired());
    }
    expect_error(ERR_OUT_OF_MEMORY, "list_insert");
    EXPECT_EQ(list->nSize, 1024) << "the handle holds the last good block";
    EXPECT_EQ(items(list.l), (std::vector<std::string>{"keep", "these"}));
    expect_layout(list.l);
}

TEST(SzListReliability, FailedExpandAndAllocReportOutOfMemory) {
    List list = make({"x"});
    {
        vexotest::FailAlloc fail(1);
        // On failure the old block is still valid and still the caller's to free, as the item
        // check and the destructor of list require.
        EXPECT_EQ(VLIBCISzListExpand(list.l), nullptr);
    }
    expect_error(ERR_OUT_OF_MEMORY, "list_expand");
    EXPECT_EQ(items(list.l), std::vector<std::string>{"x"});
    {
        vexotest::FailAlloc fail(1);
        EXPECT_EQ(VLIBCSzListAlloc(512), nullptr);
    }
    expect_error(ERR_OUT_OF_MEMORY, "list_alloc");
}

TEST(SzListReliability, IndexFarPastTheEndFailsCleanly) {
    List list = make({"x"});
    set_sentinel_error();
    // The slots alone would take more bytes than an int can count, so the size must be found
    // impossible before anything in the list is changed.
    EXPECT_EQ(VLIBCSzListInsert(list.h(), 0x7FFFFFF0, "y"), -1);
    expect_error(ERR_OUT_OF_MEMORY, "list_insert");
    EXPECT_EQ(items(list.l), std::vector<std::string>{"x"});
}

// ---- model-based random sequences -------------------------------------------

std::string random_string(std::mt19937 &rng) {
    static const char *const pool[] = {"",
                                       "a",
                                       "b",
                                       "ab",
                                       "abc",
                                       "share",
                                       "share1",
                                       "Share",
                                       "abcdefgh",
                                       "abcdefghi",
                                       "\xC3\xA9t\xC3\xA9",
                                       "z"};
    // Two draws in three come from the pool, so lookups often hit and duplicates are common; the
    // others are 0 to 39 random letters and seldom repeat.
    if (rng() % 3)
        return pool[rng() % std::size(pool)];
    std::string s(rng() % 40, 'x');
    for (auto &c : s)
        c = static_cast<char>('a' + rng() % 26);
    return s;
}

// Applies each random operation to the real list and to the model m, which starts from the same
// empty list. An empty fault text means that both agree; anything else ends the run.
void run_model(unsigned seed, int steps) {
    std::mt19937 rng(seed);
    List list;
    vexotest::model::ListModel m(list.l);
    for (int step = 0; step < steps; ++step) {
        const std::string s = random_string(rng);
        const unsigned n = static_cast<unsigned>(m.size());
        std::string fault;
        switch (rng() % 11) {
        case 0:
        case 1: // insert at an index, possibly far past the end
            // Indexes run from 0 to n + 3, so with n = 2 an index of 5 leaves slots 2 to 4 blank
            // in an unsorted list.
            fault = m.insert(list.h(), static_cast<int>(rng() % (n + 4)), s);
            break;
        case 2: // push or unshift
            fault = m.push(list.h(), s, rng() % 2);
            break;
        case 3: // remove, perhaps out of range
            // Gives -1 to n; with n = 2 that is -1, 0, 1 or 2, of which -1 and 2 must be refused.
            fault = m.remove(list.l, static_cast<int>(rng() % (n + 2)) - 1);
            break;
        case 4:
            m.clean(list.l);
            break;
        case 5: // sort or change mode
            fault = m.sort(list.l, std::array{0, 1, 1, 0, 16}[rng() % 5]);
            break;
        case 6:
        case 7:
            fault = m.find(list.l, s);
            break;
        case 8:
            if (n > 0)
                fault = m.get(list.l, static_cast<int>(rng() % n));
            break;
        case 9: // an item of the list itself, across growth
            if (n > 0)
                fault = m.push(list.h(), {}, false, static_cast<int>(rng() % n));
            break;
        case 10: // empty now and then
            if (rng() % 8 == 0)
                m.remove_all(list.l);
            break;
        }
        if (fault.empty())
            fault = m.check(list.l);
        // ASSERT leaves this function only; the caller goes on with the next seed. Seed and step
        // are enough to replay the failure.
        ASSERT_EQ(fault, "") << "seed " << seed << " step " << step;
    }
}

TEST(SzListReliability, RandomOperationsMatchAVectorModel) {
    for (unsigned seed : {1u, 2u, 3u, 42u})
        run_model(seed, 3000);
}

} // namespace
