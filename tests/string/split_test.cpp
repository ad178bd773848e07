/*
 * Checks the three splitters that append pieces of a text to a string list: VLIBCStrTok,
 * VLIBCStrSep and VLIBCStrSepPair. Most tests run a table of cases, each against a fresh list, and
 * compare the return value, the items and the library's error state. That state is shared by all
 * calls, so a sentinel is planted first: success must leave it and a refusal must replace it. The
 * last test makes chosen allocations fail, to see which error is reported and which pieces stay in
 * the list.
 */
#include <vexocore/error.h>
#include <vexocore/list.h>
#include <vexocore/string.h>

#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VEXO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested, not joined to the #elif with &&, because a preprocessor without __has_feature could not
// parse the call even behind a false condition.
#define VEXO_ASAN 1
#endif
#endif

namespace {

// ASan serves strdup itself, without calling malloc, so a failed strdup
// cannot be injected there.
#ifdef VEXO_ASAN
constexpr bool kStrdupFails = false;
#else
constexpr bool kStrdupFails = true;
#endif

using Strings = std::vector<std::string>;

// Owns one list and frees it at the end of the scope. Tests pass &l, not l, because a push that
// grows the list may move it to another block and must update the pointer.
struct List {
    SzList *l = VLIBCSzListAlloc(0);
    ~List() { VLIBCSzListFree(l); }
    // Copies the strings out, so the result can be compared whole and does not depend on the
    // list's later moves.
    Strings items() const {
        Strings v;
        for (int i = 0; i < l->nItem; ++i)
            v.emplace_back(l->pszItem[i]);
        return v;
    }
};

void set_sentinel_error() {
    // A code and file name that no case expects from the library, so an untouched state can be
    // told from a newly set one.
    VLIBCErrSetEx(0x7700, "sentinel", 1);
}

TEST(StrSplit, TokDropsEmptyFieldsAndSepKeepsThem) {
    // delim is a set of characters, not one separator string: ",;" splits at either, and an empty
    // one splits nowhere. With ",a,,b," the four commas make five fields; Sep keeps all five, Tok
    // only "a" and "b". An empty text is one empty field to Sep and nothing to Tok.
    const struct {
        const char *text, *delim;
        Strings tok, sep;
    } cases[] = {
        {"", ",", {}, {""}},
        {",,,", ",", {}, {"", "", "", ""}},
        {",a,,b,", ",", {"a", "b"}, {"", "a", "", "b", ""}},
        {"a b\tc", " \t", {"a", "b", "c"}, {"a", "b", "c"}},
        {"one", ",", {"one"}, {"one"}},
        {"a;b,c", ",;", {"a", "b", "c"}, {"a", "b", "c"}},
        {"x,y", "", {"x,y"}, {"x,y"}},
    };
    for (const auto &c : cases) {
        // A copy of the literal, so that it can be compared with the original after both calls.
        std::string text = c.text;
        List tok, sep;
        set_sentinel_error();
        EXPECT_EQ(VLIBCStrTok(text.c_str(), c.delim, &tok.l), static_cast<int>(c.tok.size()))
            << "'" << c.text << "'";
        EXPECT_EQ(tok.items(), c.tok) << "'" << c.text << "'";
        EXPECT_EQ(VLIBCStrSep(text.c_str(), c.delim, &sep.l), static_cast<int>(c.sep.size()))
            << "'" << c.text << "'";
        EXPECT_EQ(sep.items(), c.sep) << "'" << c.text << "'";
        EXPECT_EQ(text, c.text) << "the text is not changed";
        // The sentinel was set before both calls, so this one check covers the two of them.
        EXPECT_EQ(VLIBCErrGet(), 0x7700) << "success leaves the error state";
    }
}

TEST(StrSplit, SepPairSplitsAtTheFirstEqualsSignAndTrims) {
    // The key must not be empty after trimming, but the value may be: "a=" gives "a" and "", while
    // " = x" is refused. Quotes around a part are removed and the space inside "a b" stays.
    const struct {
        const char *text;
        int result;
        Strings items;
    } cases[] = {
        {"a=b=c", 0, {"a", "b=c"}},
        {" key\t= value \r\n", 0, {"key", "value"}},
        {"a=", 0, {"a", ""}},
        {"name = \"a b\"", 0, {"name", "a b"}},
        {"\"quoted\"=1", 0, {"quoted", "1"}},
        {" = x", -1, {}},
        {"=x", -1, {}},
        {"a", -1, {}},
        {"   ", -1, {}},
        {"", -1, {}},
    };
    for (const auto &c : cases) {
        List list;
        set_sentinel_error();
        EXPECT_EQ(VLIBCStrSepPair(c.text, &list.l), c.result) << "'" << c.text << "'";
        // For refused texts the expected list is empty: no key is pushed before the refusal.
        EXPECT_EQ(list.items(), c.items) << "'" << c.text << "'";
        if (c.result < 0) {
            EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << "'" << c.text << "'";
            EXPECT_STREQ(VLIBCErrorGetFile(), "string_sep_pair");
        } else {
            EXPECT_EQ(VLIBCErrGet(), 0x7700);
        }
    }
}

TEST(StrSplit, AppendsAfterExistingItemsAndCountsOnlyNewOnes) {
    List list;
    ASSERT_EQ(VLIBCSzListPush(&list.l, "old"), 0);
    EXPECT_EQ(VLIBCStrTok("x y", " ", &list.l), 2);
    EXPECT_EQ(VLIBCStrSep("p,", ",", &list.l), 2);
    // The pair call returns 0 for success and not the number of items, though it adds two.
    EXPECT_EQ(VLIBCStrSepPair("k=v", &list.l), 0);
    EXPECT_EQ(list.items(), (Strings{"old", "x", "y", "p", "", "k", "v"}));
    // Enough pieces to move the list to larger blocks on the way.
    std::string many;
    // Each piece ends in a comma, so the 500 pieces are followed by one empty field, 501 in all.
    for (int i = 0; i < 500; ++i)
        many += "piece" + std::to_string(i) + ",";
    // Kept only to compare addresses; the block may be gone once the list has moved.
    SzList *before = list.l;
    EXPECT_EQ(VLIBCStrSep(many.c_str(), ",", &list.l), 501);
    EXPECT_NE(list.l, before);
    EXPECT_EQ(list.l->nItem, 7 + 501);
    // The seven older items fill indexes 0 to 6, so piece499 is at 506 and the empty last field at
    // 507.
    EXPECT_STREQ(list.l->pszItem[7 + 499], "piece499");
}

TEST(StrSplit, ArgumentsAreChecked) {
    List list;
    // A valid handle to a null list, which is a different mistake from passing a null handle.
    SzList *null_list = nullptr;
    const struct {
        const char *what, *file;
        std::function<int()> call;
    } cases[] = {
        {"tok null text", "string_tok", [&] { return VLIBCStrTok(nullptr, ",", &list.l); }},
        {"tok null delim", "string_tok", [&] { return VLIBCStrTok("a", nullptr, &list.l); }},
        {"tok null handle", "string_tok", [&] { return VLIBCStrTok("a", ",", nullptr); }},
        {"tok null list", "string_tok", [&] { return VLIBCStrTok("a", ",", &null_list); }},
        {"sep null text", "string_sep", [&] { return VLIBCStrSep(nullptr, ",", &list.l); }},
        {"sep null delim", "string_sep", [&] { return VLIBCStrSep("a", nullptr, &list.l); }},
        {"sep null handle", "string_sep", [&] { return VLIBCStrSep("a", ",", nullptr); }},
        {"sep null list", "string_sep", [&] { return VLIBCStrSep("a", ",", &null_list); }},
        {"pair null text", "string_sep_pair", [&] { return VLIBCStrSepPair(nullptr, &list.l); }},
        {"pair null handle", "string_sep_pair", [&] { return VLIBCStrSepPair("a=b", nullptr); }},
        {"pair null list", "string_sep_pair", [&] { return VLIBCStrSepPair("a=b", &null_list); }},
    };
    for (const auto &c : cases) {
        set_sentinel_error();
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << c.what;
        EXPECT_STREQ(VLIBCErrorGetFile(), c.file) << c.what;
    }
    // The rows with only a bad text or delimiter were given this list, and none of them may have
    // pushed to it.
    EXPECT_EQ(list.l->nItem, 0);
}

// A list with room for exactly n more one-byte strings before it must grow.
List nearly_full(int room_for) {
    List list;
    const int slot = static_cast<int>(sizeof(char *));
    // A push of "f" is reckoned as 2 bytes of text with its terminator plus one pointer. With
    // 8-byte pointers that is 10, so for room_for 1 the loop runs until fewer than 20 bytes are
    // free: one more fits, two do not.
    while (list.l->nFree >= (room_for + 1) * (2 + slot))
        VLIBCSzListPush(&list.l, "f");
    while (list.l->nFree >= room_for * (2 + slot) + 2 + slot)
        VLIBCSzListPush(&list.l, "f");
    return list;
}

TEST(StrSplitReliability, FailedCopyAndFailedPushes) {
    const struct {
        const char *what, *file;
        // Takes the handle as a parameter, so that one row serves both the empty and the nearly
        // full list.
        std::function<int(SzList **)> call;
        bool copy_fails; // the copy is made with strdup
    } copies[] = {
        {"tok", "string_tok", [](SzList **l) { return VLIBCStrTok("a,b", ",", l); }, kStrdupFails},
        {"sep", "string_sep", [](SzList **l) { return VLIBCStrSep("a,b", ",", l); }, true},
        {"pair", "string_sep_pair", [](SzList **l) { return VLIBCStrSepPair("a=b", l); }, true},
    };
    for (const auto &c : copies) {
        if (c.copy_fails) {
            List list;
            {
                // Made after the list, so the list's own allocation is not counted and the first
                // one to fail is the splitter's copy of the text.
                vexotest::FailAlloc fail(1);
                EXPECT_EQ(c.call(&list.l), -1) << c.what;
                // Shows that the planned failure really happened and the -1 has no other cause.
                EXPECT_TRUE(fail.fired()) << c.what;
            }
            EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY) << c.what;
            EXPECT_STREQ(VLIBCErrorGetFile(), c.file) << c.what;
            EXPECT_EQ(list.l->nItem, 0) << c.what;
        }

        // Room for one piece: the second push needs the list to grow, and
        // that allocation (the one after the copy) fails.
        List full = nearly_full(1);
        const int before = full.l->nItem;
        {
            // The copy is allocation 1 and the list's growth 2. Where strdup bypasses the counted
            // malloc, the growth is the first one seen.
            vexotest::FailAlloc fail(c.copy_fails ? 2 : 1);
            EXPECT_EQ(c.call(&full.l), -1) << c.what;
            EXPECT_TRUE(fail.fired()) << c.what;
        }
        EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY) << c.what;
        // The error keeps the list code's file name: the splitter does not put its own over it.
        EXPECT_STREQ(VLIBCErrorGetFile(), "list_insert") << c.what;
        // Pieces pushed before the failure are not taken back, so a caller that gets -1 may find a
        // longer list.
        ASSERT_EQ(full.l->nItem, before + 1) << c.what << ": the first piece stays";
        EXPECT_STREQ(full.l->pszItem[before], "a") << c.what;
    }
}

} // namespace
