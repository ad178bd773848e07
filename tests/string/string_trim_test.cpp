// Tokenizing, trimming, lower-casing and colon escaping.
#include <vexocore/error.h>
#include <vexocore/string.h>

#include "support/test_support.hpp"

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An error state that a successful call must leave as it is.
void set_sentinel_error() {
    // The code and the name "before" are the values expect_sentinel_error compares, so the two
    // helpers must change together.
    VLIBCErrSetEx(0x0700, "before", 1);
}
void expect_sentinel_error() {
    EXPECT_EQ(VLIBCErrGet(), 0x0700);
    EXPECT_STREQ(VLIBCErrorGetFile(), "before");
}
void expect_error(int code, const char *source) {
    EXPECT_EQ(VLIBCErrGet(), code);
    EXPECT_STREQ(VLIBCErrorGetFile(), source);
}

// The text is taken by value because the tokenizer writes NULs into it. Fields are copied out
// before that copy dies, so a cursor handed back through end_cursor may only be compared with
// null, not read.
std::vector<std::string> tokens(std::string text, const char *delim, char **end_cursor = nullptr) {
    std::vector<std::string> out;
    char *cursor = text.data();
    while (char *tok = VLIBCStrTokIndex(&cursor, delim))
        out.emplace_back(tok);
    if (end_cursor)
        *end_cursor = cursor;
    return out;
}

using Tokens = std::vector<std::string>;

TEST(StrTokIndex, SkipsEmptyFieldsAndEndsWithNullCursor) {
    // Starts as a non-null dummy, so that the null seen below must have been stored by the
    // tokenizer.
    char *end = reinterpret_cast<char *>(1);
    EXPECT_EQ(tokens(",,a,,b,,", ",", &end), (Tokens{"a", "b"}));
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(tokens("  a  b ", " "), (Tokens{"a", "b"}));
    EXPECT_EQ(tokens("k = v\n", "=\n"), (Tokens{"k ", " v"}));
    EXPECT_EQ(tokens("", ","), Tokens{});
    EXPECT_EQ(tokens(",,,", ","), Tokens{});
    // With no delimiters nothing can end a field, so the whole text is one token.
    EXPECT_EQ(tokens("abc", ""), Tokens{"abc"});
}

TEST(StrTokIndex, CutsInPlaceAndAdvancesTheCursor) {
    char text[] = "==k=v";
    char *cursor = text;
    // The two leading "=" are skipped and the field starts at index 2. The "=" at index 3 ends it,
    // which leaves the cursor on "v" at index 4.
    EXPECT_EQ(VLIBCStrTokIndex(&cursor, "="), text + 2);
    // Every delimiter that ended a field, empty ones included, is now a NUL.
    EXPECT_EQ(std::memcmp(text, "\0\0k\0v", 6), 0);
    EXPECT_EQ(cursor, text + 4);
    // The last field ends at the text's own NUL, so the cursor becomes null, and a further call
    // keeps returning null.
    EXPECT_EQ(VLIBCStrTokIndex(&cursor, "="), text + 4);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(VLIBCStrTokIndex(&cursor, "="), nullptr);
}

TEST(StrTokIndex, NullArgumentsGiveNullAndSetNoCode) {
    char text[] = "a,b";
    char *cursor = text;
    char *null_cursor = nullptr;
    set_sentinel_error();
    EXPECT_EQ(VLIBCStrTokIndex(nullptr, ","), nullptr);
    EXPECT_EQ(VLIBCStrTokIndex(&null_cursor, ","), nullptr);
    EXPECT_EQ(VLIBCStrTokIndex(&cursor, nullptr), nullptr);
    EXPECT_EQ(cursor, text);
    EXPECT_STREQ(text, "a,b");
    expect_sentinel_error();
}

// Runs a trimmer three ways on the same input: into a separate buffer, in
// place with a null destination, and in place with the source as
// destination; all three must agree.
using Trimmer = int (*)(char *src, char *dst, const char *set);

// Drops the set argument so that VLIBCStrTrimSpace fits the Trimmer signature and shares the
// checks below.
int trim_space(char *src, char *dst, const char *) {
    return VLIBCStrTrimSpace(src, dst);
}

void expect_trim(Trimmer trim, const std::string &in, const char *set, const std::string &want) {
    SCOPED_TRACE("input '" + in + "'");
    set_sentinel_error();
    std::string src = in;
    // One byte more than the input holds, enough for an untrimmed result and its NUL. The "#" fill
    // would show up in the comparison if the NUL were not written.
    std::string dst(in.size() + 1, '#');
    EXPECT_EQ(trim(src.data(), dst.data(), set), static_cast<int>(want.size()));
    // Going through c_str() compares only up to the first NUL; dst itself keeps its full length
    // and the leftover fill.
    EXPECT_EQ(dst.c_str(), want);
    EXPECT_EQ(src, in);
    for (bool null_dst : {true, false}) {
        std::string buf = in;
        EXPECT_EQ(trim(buf.data(), null_dst ? nullptr : buf.data(), set),
                  static_cast<int>(want.size()));
        EXPECT_EQ(buf.c_str(), want);
    }
    expect_sentinel_error();
}

// Space, tab, CR and LF go, while \v and \f stay. Quotes are removed only as a pair around what is
// left, and once: four quotes become two, a lone quote stays, and blanks inside the pair survive.
TEST(StrTrimSpace, TrimsFourBytesThenOnePairOfQuotes) {
    const struct {
        const char *in, *want;
    } cases[] = {
        {"\t\"x\"\r\n", "x"},   {"\"", "\""},   {"\"\"", ""},    {"\v x", "\v x"},
        {"\f", "\f"},           {"   ", ""},    {"", ""},        {"  \" a \"  ", " a "},
        {"\"\"\"\"", "\"\""},   {"\"a", "\"a"}, {"a\" ", "a\""}, {" a\"b\"c ", "a\"b\"c"},
        {"\"a\" x", "\"a\" x"},
    };
    for (const auto &c : cases)
        expect_trim(trim_space, c.in, nullptr, c.want);
}

// A null set trims the same whitespace as VLIBCStrTrimSpace but keeps quotes, whereas an empty set
// trims nothing.
TEST(StrTrim, TrimsTheGivenSetWithoutTheQuoteRule) {
    const struct {
        const char *in, *set, *want;
    } cases[] = {
        {"xxaxx", "x", "a"},         {" a ", "", " a "},    {"\t a \r\n", nullptr, "a"},
        {"\"a\"", nullptr, "\"a\""}, {"\v", nullptr, "\v"}, {"abba", "ab", ""},
        {"-=a=-", "=-", "a"},
    };
    for (const auto &c : cases)
        expect_trim(VLIBCStrTrim, c.in, c.set, c.want);
}

TEST(StrTrimArguments, NullSourceAndDestinationInsideTheSourceAreRefused) {
    const struct {
        Trimmer trim;
        const char *source;
    } trimmers[] = {{trim_space, "string_trim_space"}, {VLIBCStrTrim, "string_trim"}};
    for (const auto &t : trimmers) {
        SCOPED_TRACE(t.source);
        // Clears the code so that one left by an earlier step cannot satisfy expect_error.
        VLIBCErrSet(0);
        EXPECT_EQ(t.trim(nullptr, nullptr, nullptr), -1);
        expect_error(ERR_BAD_PARAMETERS, t.source);
        // One byte after the start, and the NUL itself, lie inside " ab ".
        for (std::size_t offset : {1, 4}) {
            char text[] = " ab \0zz";
            VLIBCErrSet(0);
            EXPECT_EQ(t.trim(text, text + offset, nullptr), -1);
            expect_error(ERR_BAD_PARAMETERS, t.source);
            // Compares all 8 bytes of the array, including those behind the first NUL, so a write
            // anywhere in it is noticed.
            EXPECT_EQ(std::memcmp(text, " ab \0zz", 8), 0);
        }
        // Just past the NUL is outside the source.
        char text[] = " ab \0zzz";
        // The array has 4 bytes from offset 5 on, and "ab" with its NUL needs 3.
        EXPECT_EQ(t.trim(text, text + 5, nullptr), 2);
        EXPECT_STREQ(text + 5, "ab");
    }
}

TEST(StrCaseLower, LowerCasesIntoAFittingBufferOrInPlace) {
    // The expected strings rely on the C locale, where byte 0xC4 has no lower-case form.
    std::setlocale(LC_CTYPE, "C");
    set_sentinel_error();
    char src[] = "AbC-\xC4Z";
    // An exact fit: six characters and the NUL.
    char dst[7];
    std::memset(dst, '#', sizeof dst);
    // The second argument is 12345 here and 0 in the in-place call; the whole string is converted
    // both times.
    EXPECT_EQ(VLIBCStrCaseLower(src, 12345, dst, sizeof dst), dst);
    EXPECT_STREQ(dst, "abc-\xC4z");
    EXPECT_STREQ(src, "AbC-\xC4Z");
    EXPECT_EQ(VLIBCStrCaseLower(src, 0, nullptr, 0), src);
    EXPECT_STREQ(src, "abc-\xC4z");
    expect_sentinel_error();
}

TEST(StrCaseLower, ShortBufferAndNullSourceFail) {
    char src[] = "ABC";
    // One byte short of "ABC" with its NUL, and the failing call must not write even a part.
    char dst[3] = {'#', '#', '#'};
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrCaseLower(src, 0, dst, sizeof dst), nullptr);
    expect_error(ERR_NOT_ENOUGH_MEMORY, "string_case_lower");
    EXPECT_EQ(std::memcmp(dst, "###", 3), 0);
    EXPECT_STREQ(src, "ABC");
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrCaseLower(nullptr, 0, dst, sizeof dst), nullptr);
    expect_error(ERR_BAD_PARAMETERS, "string_case_lower");
}

TEST(StrEncodeColon, EscapesWithinTheLimit) {
    // A colon becomes ";," and a semicolon ";;". The limit counts encoded characters without the
    // NUL: "a:b;c" encodes to 7, so 7 passes and 6 fails.
    const struct {
        const char *in;
        int limit;
        const char *want; // null: too long for the limit
    } cases[] = {
        {"a:b;c", 7, "a;,b;;c"},   {"a:b;c", 6, nullptr},
        {"a:b;c", 100, "a;,b;;c"}, {"", 0, ""},
        {"a:", 2, nullptr},        {"a:", 3, "a;,"},
        {"a", 0, nullptr},         {"a", -1, nullptr},
        {";;,", 5, ";;;;,"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.in) + " limit " + std::to_string(c.limit));
        char dst[16];
        std::memset(dst, '#', sizeof dst);
        if (c.want) {
            set_sentinel_error();
            int n = static_cast<int>(std::strlen(c.want));
            EXPECT_EQ(VLIBCStrEncodeColon(c.in, dst, c.limit), n);
            EXPECT_STREQ(dst, c.want);
            EXPECT_EQ(dst[n + 1], '#'); // nothing past the NUL
            expect_sentinel_error();
        } else {
            VLIBCErrSet(0);
            EXPECT_EQ(VLIBCStrEncodeColon(c.in, dst, c.limit), -1);
            expect_error(ERR_NOT_ENOUGH_MEMORY, "string_encode_colon");
        }
    }
}

TEST(StrEncodeColon, TooLongLeavesAnUnterminatedPrefix) {
    char dst[8];
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(VLIBCStrEncodeColon("a:b;c", dst, 6), -1);
    // Six characters fit, then "c" does not, and no NUL follows. After -1 the buffer must not be
    // read as a string.
    EXPECT_EQ(std::memcmp(dst, "a;,b;;##", 8), 0);
}

// A semicolon followed by neither "," nor ";" ends decoding: "a;xb" gives "a" and "ab;" gives
// "ab". This counts as success, so the length so far is returned and no code is set.
TEST(StrDecodeColon, UndoesTheEscapesAndStopsAtAStrayEscape) {
    const struct {
        const char *in, *want;
    } cases[] = {
        {"a;,b;;c", "a:b;c"}, {"ab;", "ab"}, {"a;xb", "a"}, {"", ""}, {";;;,", ";:"}, {":", ":"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        set_sentinel_error();
        char dst[16];
        EXPECT_EQ(VLIBCStrDecodeColon(c.in, dst, sizeof dst - 1),
                  static_cast<int>(std::strlen(c.want)));
        EXPECT_STREQ(dst, c.want);
        expect_sentinel_error();
    }
}

TEST(StrDecodeColon, SourceLongerThanTheLimitFailsUnwritten) {
    char dst[8];
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(VLIBCStrDecodeColon("abc", dst, 3), 3);
    std::memset(dst, '#', sizeof dst);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCStrDecodeColon("abcd", dst, 3), -1);
    expect_error(ERR_NOT_ENOUGH_MEMORY, "string_decode_colon");
    // Unlike the encoder, which leaves a prefix, the decoder refuses before writing anything.
    EXPECT_EQ(std::memcmp(dst, "########", 8), 0);
}

TEST(StrColonEscaping, RoundTripsAndBadArguments) {
    for (const char *text : {"", "a:b;c", ";;;", ":::", ";,", "::;;,,", "x;,:y"}) {
        char enc[32], dec[32];
        int n = VLIBCStrEncodeColon(text, enc, sizeof enc - 1);
        // Has to stop the test, since a failed encode may leave enc without the NUL that strchr
        // needs.
        ASSERT_GE(n, 0) << text;
        EXPECT_EQ(std::strchr(enc, ':'), nullptr);
        EXPECT_EQ(VLIBCStrDecodeColon(enc, dec, sizeof dec - 1),
                  static_cast<int>(std::strlen(text)));
        EXPECT_STREQ(dec, text);
    }
    char buf[8] = "a:b";
    const struct {
        const char *src;
        // The last pair asks for work in place, which is refused. Encoding "a:b" that way would
        // put the "," over "b" before it was read.
        char *dst;
    } bad[] = {{nullptr, buf}, {"a", nullptr}, {buf, buf}};
    for (const auto &b : bad) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCStrEncodeColon(b.src, b.dst, 7), -1);
        expect_error(ERR_BAD_PARAMETERS, "string_encode_colon");
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCStrDecodeColon(b.src, b.dst, 7), -1);
        expect_error(ERR_BAD_PARAMETERS, "string_decode_colon");
        EXPECT_STREQ(buf, "a:b");
    }
}

} // namespace
