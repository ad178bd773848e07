/*
 * Checks the string helpers for replacing, filtering, shell quoting and hex coding against fixed
 * inputs, exact return values and the bytes left behind. Most tests walk a table of cases and name
 * the current one with SCOPED_TRACE, so a failure tells which row broke. The library reports
 * failure as -1 and keeps an error code and source name on the side, so the code is cleared before
 * a call whose error is then examined. Buffer sizes are often chosen at the exact limit, where one
 * byte less must fail. Quoting is also tried out on real shells.
 */
#include <vexocore/error.h>
#include <vexocore/list.h>
#include <vexocore/string.h>

#include "support/test_support.hpp"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// ---- Replacing --------------------------------------------------------------

TEST(StrReplace, CasesIntoADestination) {
    // Sizes count the terminator: replacing the first "b" of "abcb" by "xyz" gives the six
    // characters "axyzcb", so 7 bytes succeed and 6 fail. A result of 0 means no match, and the
    // destination then ends up empty instead of holding a copy of the source. A size of 2 is
    // refused even though "q" does not occur.
    const struct {
        const char *id, *source, *find, *repl;
        int size, result;
        const char *want; // the destination afterwards
        int code;
    } cases[] = {
        {"first_occurrence_only", "abcb", "b", "xyz", 7, 1, "axyzcb", 0},
        {"one_byte_short", "abcb", "b", "xyz", 6, -1, "", ERR_NOT_ENOUGH_MEMORY},
        {"absent", "abcb", "q", "xyz", 7, 0, "", 0},
        {"absent_but_too_small", "abcb", "q", "xyz", 2, -1, "", ERR_NOT_ENOUGH_MEMORY},
        {"empty_find_matches_at_start", "abc", "", ">", 5, 1, ">abc", 0},
        {"shorter_replacement", "abcdef", "cde", "X", 5, 1, "abXf", 0},
        {"whole_string", "abc", "abc", "", 1, 1, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        std::string source = c.source;
        char dest[32] = "";
        // The error code outlives a call, so without this reset a row expecting 0 would see the
        // code of the failing row before it.
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCStrReplace(source.data(), c.find, c.repl, dest, c.size), c.result);
        EXPECT_STREQ(dest, c.want);
        // With a separate destination the source must come through unchanged, on failure too.
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(VLIBCErrGet(), c.code);
    }
    VLIBCErrSet(0);
    char s[] = "x";
    EXPECT_EQ(VLIBCStrReplace(s, nullptr, "", nullptr, 8), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_STREQ(VLIBCErrorGetFile(), "string_replace");
}

// A null destination edits the source buffer itself, and the size is then that buffer's capacity.
// The steps build on one another: "abcdef" becomes "abef", then "aBBBBef", which a delete without
// a match leaves as it is.
TEST(StrReplace, InPlaceAndDelete) {
    char buf[16] = "abcdef";
    EXPECT_EQ(VLIBCStrDelete(buf, "cd", nullptr, sizeof buf), 1);
    EXPECT_STREQ(buf, "abef");
    EXPECT_EQ(VLIBCStrReplace(buf, "b", "BBBB", nullptr, sizeof buf), 1);
    EXPECT_STREQ(buf, "aBBBBef");
    EXPECT_EQ(VLIBCStrDelete(buf, "zz", nullptr, sizeof buf), 0);
    EXPECT_STREQ(buf, "aBBBBef");
    VLIBCErrSet(0);
    // Deleting one "B" would leave "aBBBef", six characters and a terminator, so a capacity of 6
    // is one byte short.
    EXPECT_EQ(VLIBCStrDelete(buf, "B", nullptr, 6), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
}

// Arguments as callers pass them: a replacement taken from the source
// itself, a destination that is the source or lies inside it.  The result is
// always that of copying each argument first (checked under ASan for the
// overlapping copies).
TEST(StrReplace, ArgumentsThatShareTheBuffer) {
    struct Case {
        const char *id;
        std::function<int(char *)> call; // given a 32-byte buffer "abcdef"
        const char *want;                // the buffer's string afterwards
    };
    // The wanted strings follow from reading the arguments before anything is written. In the
    // first row b + 3 is "def", so "a", "def" and "cdef" make "adefcdef". With the destination at
    // b + 2 the first two bytes "ab" stay, the result "aXYZcdef" follows them, and the size drops
    // to 30 because two of the 32 bytes lie before it.
    const Case cases[] = {
        {"replacement_from_the_tail_in_place",
         [](char *b) { return VLIBCStrReplace(b, "b", b + 3, nullptr, 32); }, "adefcdef"},
        {"replacement_from_the_head_in_place",
         [](char *b) { return VLIBCStrReplace(b, "ef", b, nullptr, 32); }, "abcdabcdef"},
        {"replacement_is_the_source",
         [](char *b) { return VLIBCStrReplace(b, "c", b, nullptr, 32); }, "ababcdefdef"},
        {"dest_is_the_source", [](char *b) { return VLIBCStrReplace(b, "b", "XYZ", b, 32); },
         "aXYZcdef"},
        {"dest_inside_the_source",
         [](char *b) { return VLIBCStrReplace(b, "b", "XYZ", b + 2, 30) == 1 ? 1 : -9; },
         "abaXYZcdef"},
        {"find_taken_from_the_source",
         [](char *b) { return VLIBCStrReplace(b, b + 4, "-", nullptr, 32); }, "abcd-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        char buf[32] = "abcdef";
        EXPECT_EQ(c.call(buf), 1);
        EXPECT_STREQ(buf, c.want);
    }
}

// ---- Filtering --------------------------------------------------------------

TEST(StrNobodyFilter, DropsExactlyNobodyAndKeepsEmptyFields) {
    SzList *list = VLIBCSzListAlloc(0);
    ASSERT_EQ(VLIBCSzListPush(&list, "old"), 0);
    // An empty input returns 0 and leaves the list alone, so "old" survives here. A non-empty
    // input replaces the contents, even when nothing is kept, as the lone "nobody" below shows.
    EXPECT_EQ(VLIBCStrNobodyFilter("", &list), 0);
    ASSERT_EQ(list->nItem, 1);
    // Seven fields go in and the two that equal "nobody" exactly are dropped, leaving five. A
    // leading space or a capital letter makes a different name, and the empty field between two
    // commas counts as an item.
    EXPECT_EQ(VLIBCStrNobodyFilter("nobody,alice,,nobody,bob, nobody,Nobody", &list), 5);
    std::vector<std::string> got(list->pszItem, list->pszItem + list->nItem);
    EXPECT_EQ(got, (std::vector<std::string>{"alice", "", "bob", " nobody", "Nobody"}));
    EXPECT_EQ(VLIBCStrNobodyFilter("nobody", &list), 0);
    EXPECT_EQ(list->nItem, 0);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrNobodyFilter(nullptr, &list), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_STREQ(VLIBCErrorGetFile(), "string_nobody_filter");
    VLIBCSzListFree(list);
    SzList *none = nullptr;
    EXPECT_EQ(VLIBCStrNobodyFilter("a", &none), -1);
}

// ---- Shell escaping ---------------------------------------------------------

// The compiler's format check refuses some of the formats and arguments the
// escaper accepts (a null string, a lone '%', unknown conversions): it is off
// for these tests.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wformat-overflow"
#endif
TEST(StrShEscape, QuotesEveryStringAndFormatsNumbers) {
    char out[64];
    // Results are lengths without the terminator. An inner quote closes the word, adds an escaped
    // quote and opens the word again, so "it's" takes 9 characters; with the 6 of "rm -f " that is
    // 15, which just fits 16 bytes. The value 4000000000 is above the range of a signed int and
    // would print as negative if it were read as one.
    const struct {
        const char *id;
        std::function<int()> call;
        int result;
        const char *want;
    } cases[] = {
        {"quote_inside", [&] { return VLIBCStrShEscape(out, 16, "rm -f %s", "it's"); }, 15,
         "rm -f 'it'\\''s'"},
        {"null_string", [&] { return VLIBCStrShEscape(out, 16, "rm -f %s", nullptr); }, 8,
         "rm -f ''"},
        {"numbers_and_percent", [&] { return VLIBCStrShEscape(out, 64, "%d%%", -5); }, 3, "-5%"},
        {"unsigned", [&] { return VLIBCStrShEscape(out, 64, "%u", 4000000000u); }, 10,
         "4000000000"},
        {"lone_percent_at_end", [&] { return VLIBCStrShEscape(out, 64, "50%"); }, 3, "50%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_STREQ(out, c.want);
    }
}

// Conversions the escaper does not know stand for an empty word and take no
// argument (so "%ld" is '' and then 'd').
TEST(StrShEscape, UnknownConversionsWriteAnEmptyWord) {
    char out[64];
    const char *unknown = "[%x][%ld]";
    EXPECT_EQ(VLIBCStrShEscape(out, sizeof out, unknown), 9);
    EXPECT_STREQ(out, "[''][''d]");
}

TEST(StrShEscape, TooSmallAndNullArguments) {
    char out[16];
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrShEscape(out, 15, "rm -f %s", "it's"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    // The full text needs 16 bytes, so with 15 the closing quote is what gets lost.
    EXPECT_STREQ(out, "rm -f 'it'\\''s"); // cut, terminated, not to be run
    // Null arguments are logged as well as refused. The log is matched letter by letter, spelling
    // included, and one message shows the expanded null pointer where the other has the word NULL,
    // so a change to the library's wording shows up here.
    std::string log =
        vexotest::capture_syslog([&] { EXPECT_EQ(VLIBCStrShEscape(nullptr, 8, "%s", "a"), -1); });
    EXPECT_NE(log.find("string_sh_escape:"), std::string::npos) << log;
    EXPECT_NE(log.find("Invaild Argument (((void *)0) != szOut)=[0]"), std::string::npos) << log;
    const char *no_format = nullptr;
    log = vexotest::capture_syslog(
        [&] { EXPECT_EQ(VLIBCStrShEscape(out, sizeof out, no_format), -1); });
    EXPECT_NE(log.find("Invaild Argument (NULL != szFormat)=[0]"), std::string::npos) << log;
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_STREQ(VLIBCErrorGetFile(), "string_sh_escape");
}
#pragma GCC diagnostic pop

// The oracle: POSIX shells.  Each hostile argument, escaped into a printf
// command line, reaches printf exactly as it was, and nothing else runs.
TEST(StrShEscapeReliability, HostileArgumentsReachTheShellUnchanged) {
    vexotest::TempDir dir;
    // Several arguments try to create this file. Its absence at the end shows that none of them
    // ran as a command, in whichever shell.
    const std::string canary = dir.file("canary");
    const std::string touch = "touch " + canary;
    const std::vector<std::string> args = {
        "",
        "plain",
        "it's",
        "''",
        "'\\''",
        "\"double\" \"quotes\"",
        "$(" + touch + ")",
        "`" + touch + "`",
        "'; " + touch + "; '",
        "$HOME ${PATH} $1 $@ $$",
        "line one\nline two\n",
        "* ? [a-z] ~ ~root",
        "-n",
        "--help",
        "back\\slash\\",
        "tab\there; | & && || > < >> 2>&1 !",
        std::string(4000, 'x') + "'" + std::string(10, 'y'),
    };
    std::vector<std::string> shells = {"sh"};
    for (const char *s : {"/bin/dash", "/bin/bash"})
        if (vexotest::path_exists(s))
            shells.emplace_back(s);
    std::vector<char> out(10000);
    for (const std::string &arg : args) {
        SCOPED_TRACE(arg.substr(0, 60));
        // The doubled percent comes out as one, so the shell sees printf '%s|' and then the quoted
        // argument. The bar marks where the argument ends, which makes a lost trailing newline
        // visible.
        int n = VLIBCStrShEscape(out.data(), out.size(), "printf '%%s|' %s", arg.c_str());
        // This must stop the test on failure, since n is cast to an unsigned length below and -1
        // would turn into a huge one.
        ASSERT_GT(n, 0);
        for (const std::string &shell : shells) {
            SCOPED_TRACE(shell);
            std::string got;
            const std::string line(out.data(), static_cast<std::size_t>(n));
            // There are two layers of quoting: shell_quote protects the whole line as the argument
            // of -c, and the shell under test then parses the escaper's own quotes.
            ASSERT_EQ(vexotest::run_shell(shell + " -c " + vexotest::shell_quote(line), &got), 0);
            EXPECT_EQ(got, arg + "|");
        }
    }
    EXPECT_FALSE(vexotest::path_exists(canary));
}

// ---- Hex codes --------------------------------------------------------------

TEST(HexCodes, DecodeWalksUntilTheFirstNonDigit) {
    // One "x" may precede a pair, so "x41x42" decodes, while "xx41" and "0x41" stop at once.
    // Lowercase letters do not count as digits, which ends "41a2" after "A", and an odd last digit
    // is dropped. The "00FF" row gives its length explicitly because the decoded text starts with
    // a zero byte.
    const struct {
        const char *hex;
        int result;
        std::string want;
    } cases[] = {
        {"4142", 2, "AB"},
        {"x41x42", 2, "AB"},
        {"0x41", 0, ""},
        {"41a2", 1, "A"},
        {"414", 1, "A"},
        {"41x", 1, "A"},
        {"00FF", 2, {"\0\xFF", 2}},
        {"", 0, ""},
        {"4G", 0, ""},
        {"xx41", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        char dest[16];
        // The filler makes a missing terminator visible: the comparison below takes in one byte
        // past the result, which must be zero and not '#'.
        std::memset(dest, '#', sizeof dest);
        EXPECT_EQ(VLIBCStrHexCodeToString(c.hex, dest, sizeof dest), c.result);
        EXPECT_EQ(std::string(dest, static_cast<std::size_t>(c.result) + 1), c.want + '\0');
    }
}

TEST(HexCodes, EncodeAndTheirErrors) {
    char dest[8];
    EXPECT_EQ(VLIBCStringToHexCode("A\n", dest, 5), 4);
    EXPECT_STREQ(dest, "410A");
    // Bytes above 127 must be read as unsigned; a sign-extended 0xFF would not print as two
    // digits.
    EXPECT_EQ(VLIBCStringToHexCode("\xFF\x01", dest, 5), 4);
    EXPECT_STREQ(dest, "FF01");
    const struct {
        const char *id;
        std::function<int()> call;
        int code;
    } errors[] = {
        {"encode_short", [&] { return VLIBCStringToHexCode("A\n", dest, 4); },
         ERR_NOT_ENOUGH_MEMORY},
        {"encode_same", [&] { return VLIBCStringToHexCode(dest, dest, 8); }, ERR_BAD_PARAMETERS},
        {"encode_null", [&] { return VLIBCStringToHexCode(nullptr, dest, 8); }, ERR_BAD_PARAMETERS},
        {"decode_short", [&] { return VLIBCStrHexCodeToString("4142", dest, 4); },
         ERR_NOT_ENOUGH_MEMORY},
        {"decode_same", [&] { return VLIBCStrHexCodeToString(dest, dest, 8); }, ERR_BAD_PARAMETERS},
        {"decode_null", [&] { return VLIBCStrHexCodeToString("41", nullptr, 8); },
         ERR_BAD_PARAMETERS},
    };
    for (const auto &e : errors) {
        SCOPED_TRACE(e.id);
        std::memcpy(dest, "unused", 7);
        VLIBCErrSet(0);
        EXPECT_EQ(e.call(), -1);
        EXPECT_EQ(VLIBCErrGet(), e.code);
        // strcmp is non-zero for different strings, so the buffer is compared for the rows other
        // than the two that pass dest as both input and output.
        if (std::strcmp(e.id, "encode_same") && std::strcmp(e.id, "decode_same")) {
            EXPECT_STREQ(dest, "unused"); // nothing written
        }
    }
}

TEST(HexCodes, EveryByteRoundTrips) {
    std::string all;
    // Zero is left out because the encoder takes a C string, which would end there. The other 255
    // values give 510 digits, and 511 bytes with the terminator.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    std::vector<char> hex(2 * all.size() + 1), back(hex.size());
    ASSERT_EQ(VLIBCStringToHexCode(all.c_str(), hex.data(), static_cast<unsigned>(hex.size())),
              static_cast<int>(2 * all.size()));
    ASSERT_EQ(VLIBCStrHexCodeToString(hex.data(), back.data(), static_cast<unsigned>(back.size())),
              static_cast<int>(all.size()));
    EXPECT_EQ(std::string(back.data()), all);
}

} // namespace
