// Code-page conversion: the destination rule, the converter cache, the
// language table, UTF-16 with a byte-order mark, and every code page
// against an oracle (glibc's iconv, Python's codecs, Perl Encode).
#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <syslog.h>
#include <thread>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <vector>

namespace {

using vexotest::capture_fd;

std::string syslog_of(const std::function<void()> &fn) {
    // The name given here starts each captured line, and the pattern in UnknownLanguageAndBadKind
    // expects it.
    openlog("codepage_test", LOG_PERROR, LOG_USER);
    std::string out = capture_fd(2, fn);
    closelog();
    return out;
}

// The whole result of a conversion, measured first and then made in a
// buffer of exactly the size it needs; "<error 0xCODE>" on failure.
std::string convert(int (*fn)(int, const char *, char *, int), int cp, const std::string &s) {
    // A null destination of size 0 asks for the length alone, without the terminator. For the
    // single byte E9 in code page 15 it is 2, so the buffer below has 3 bytes.
    int n = fn(cp, s.c_str(), nullptr, 0);
    if (n < 0) {
        char e[32];
        std::snprintf(e, sizeof e, "<error 0x%04X>", static_cast<unsigned>(VLIBCErrGet()));
        return e;
    }
    // The filler is not zero, so the terminator check below passes only if the conversion wrote a
    // NUL there.
    std::string out(static_cast<size_t>(n) + 1, '\x7f');
    EXPECT_EQ(fn(cp, s.c_str(), out.data(), n + 1), n);
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    out.resize(static_cast<size_t>(n));
    return out;
}
std::string to_utf8(int cp, const std::string &s) {
    return convert(VLIBCUnicodeStrCPToUTF8, cp, s);
}
std::string from_utf8(int cp, const std::string &s) {
    return convert(VLIBCUnicodeStrUTF8ToCP, cp, s);
}

std::string utf8_of(UChar32 cp) {
    // A code point takes at most four bytes in UTF-8; the macro advances i past the ones it
    // writes.
    char buf[8];
    int32_t i = 0;
    U8_APPEND_UNSAFE(buf, i, cp);
    return std::string(buf, static_cast<size_t>(i));
}

std::string bytes_of_hex(const std::string &hex) {
    std::string out;
    // Two digits make a byte: "93FA" gives 93 and then FA. A single digit left at the end is
    // ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// "00E9 0301" as UTF-8.
std::string utf8_of_hex_points(const std::string &points) {
    std::istringstream in(points);
    std::string out, cp;
    while (in >> cp)
        out += utf8_of(static_cast<UChar32>(std::stoul(cp, nullptr, 16)));
    return out;
}

// ---- Destination rule ----------------------------------------------------

TEST(CodepageConvert, DestinationRule) {
    // The rows cover code page 0, which passes text through, one byte growing to two and shrinking
    // back, an empty text, and a three-byte character that becomes two bytes.
    const struct {
        const char *name;
        int (*fn)(int, const char *, char *, int);
        int cp;
        const char *source;
        const char *result;
    } cases[] = {
        {"identity", VLIBCUnicodeStrCPToUTF8, 0, "abc", "abc"},
        {"identity back", VLIBCUnicodeStrUTF8ToCP, 0, "abc", "abc"},
        {"cp1252 e-acute", VLIBCUnicodeStrCPToUTF8, 15, "\xE9", "\xC3\xA9"},
        {"back to cp1252", VLIBCUnicodeStrUTF8ToCP, 15, "\xC3\xA9", "\xE9"},
        {"empty", VLIBCUnicodeStrCPToUTF8, 15, "", ""},
        {"to Shift-JIS", VLIBCUnicodeStrUTF8ToCP, 9, "\xE6\x97\xA5", "\x93\xFA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int len = static_cast<int>(std::strlen(c.result));
        // An arbitrary nonzero state, set so that a success that cleared or replaced the error
        // would show at the end of the loop.
        VLIBCErrSet(0x4242 << 8);
        EXPECT_EQ(c.fn(c.cp, c.source, nullptr, 0), len) << "size 0 only measures";
        char buf[16];
        std::memset(buf, 'x', sizeof buf);
        // The smallest size that fits: the result and its terminator.
        EXPECT_EQ(c.fn(c.cp, c.source, buf, len + 1), len);
        EXPECT_STREQ(buf, c.result);
        // An empty result has no size that is too small: size 1 holds its terminator, and size 0
        // is the measuring call.
        if (len > 0) {
            std::memset(buf, 'x', sizeof buf);
            // One byte short, for the terminator. The return value is still the full length, so a
            // caller detects truncation by comparing it with the size, not by a negative result.
            EXPECT_EQ(c.fn(c.cp, c.source, buf, len), len) << "too small: the full length";
            EXPECT_EQ(buf[0], '\0');
            // With a one-byte result this byte lies just past the given size; with a longer one it
            // would be the second byte of a partial copy.
            EXPECT_EQ(buf[1], 'x') << "nothing of the result is written";
        }
        EXPECT_EQ(VLIBCErrGet(), 0x4242 << 8) << "success leaves the error state";
    }
}

// Each row is refused in both directions: a null source, a negative size, a null destination with
// a nonzero size, a number just past the table, a negative number, and a null source for the
// pass-through page 0.
TEST(CodepageConvert, ArgumentErrors) {
    char buf[8];
    const struct {
        int cp;
        const char *source;
        char *destination;
        int size;
    } cases[] = {
        {15, nullptr, buf, 8}, {15, "a", buf, -1}, {15, "a", nullptr, 8},
        {36, "a", buf, 8},     {-1, "a", buf, 8},  {0, nullptr, nullptr, 0},
    };
    for (auto fn : {VLIBCUnicodeStrCPToUTF8, VLIBCUnicodeStrUTF8ToCP}) {
        for (const auto &c : cases) {
            // Cleared for each call, so that an error left by the row before cannot satisfy the
            // check.
            VLIBCErrSet(0);
            EXPECT_EQ(fn(c.cp, c.source, c.destination, c.size), -1) << c.cp << " " << c.size;
            EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        }
    }
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCUnicodeStrCPToUTF8(36, "a", buf, 8), -1);
    // The name recorded with the error shows which step refused: a bad page number is caught by
    // the opener, a null source by the conversion function itself.
    EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_open_convertor");
    EXPECT_EQ(VLIBCUnicodeStrUTF8ToCP(15, nullptr, buf, 8), -1);
    EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_str_utf8to_cp");
}

TEST(CodepageConvert, TextThatIcuRefusesIsUnknownError) {
    for (const char *bad : {"\xC3", "\xED\xA0\x80", "\xC0\xAF", "a\xFF"}) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCUnicodeStrUTF8ToCP(15, bad, nullptr, 0), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_UNKNOWN);
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_str_utf8to_cp");
    }
}

// A character that a page lacks is no error: it becomes '?' on every page,
// never a control byte.  Whether a page has the character is asked of a
// clone of its converter that stops where it would substitute.
TEST(CodepageConvert, WhatAPageLacksBecomesQuestionMark) {
    std::vector<UChar32> probes;
    for (UChar32 c = 0x80; c < 0x800; ++c)
        probes.push_back(c);
    for (UChar32 c = 0x3000; c < 0x3100; ++c)
        probes.push_back(c);
    for (UChar32 c : {0x20AC, 0x2122, 0xFFFE, 0x1F600, 0x10FFFD})
        probes.push_back(c);
    for (int cp = 2; cp < 36; ++cp) {
        SCOPED_TRACE(cp);
        UErrorCode st = U_ZERO_ERROR;
        UConverter *strict = ucnv_clone(VLIBCUnicodeIOpenConvertor(cp), &st);
        ucnv_setFromUCallBack(strict, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
        ASSERT_TRUE(U_SUCCESS(st));
        int lacking = 0;
        for (UChar32 c : probes) {
            UChar u[2];
            int32_t n = 0;
            U16_APPEND_UNSAFE(u, n, c);
            char bytes[8];
            st = U_ZERO_ERROR;
            ucnv_resetFromUnicode(strict);
            ucnv_fromUChars(strict, bytes, sizeof bytes, u, n, &st);
            const std::string ours = from_utf8(cp, "a" + utf8_of(c) + "b");
            if (U_FAILURE(st)) {
                ++lacking;
                EXPECT_EQ(ours, "a?b") << std::hex << c;
            }
            EXPECT_EQ(std::count_if(ours.begin(), ours.end(),
                                    [](char b) { return b == '\x7F' || (b > 0 && b < 0x20); }),
                      0)
                << std::hex << c;
        }
        ucnv_close(strict);
        EXPECT_GE(lacking, 2) << "U+FFFE and U+10FFFD at least";
    }
    // Not the substitution bytes that ICU has for them (0x7F, 0x1A, 0xFC 0xFC).
    EXPECT_EQ(from_utf8(15, "a\xE6\x97\xA5"), "a?");
    EXPECT_EQ(from_utf8(2, "\xE6\x97\xA5"), "?");
    EXPECT_EQ(from_utf8(9, "\xF0\x9F\x98\x80"), "?");
    EXPECT_EQ(from_utf8(26, "a\xE2\x82\xAC"), "a?");
}

// Multibyte pages go through ICU and its work buffers.
TEST(CodepageConvert, FailedWorkBufferIsOutOfMemory) {
    // Long enough that no work buffer is on the stack.
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "\xC8\xD5";
    ASSERT_NE(VLIBCUnicodeIOpenConvertor(10), nullptr) << "opened before allocations fail";
    int fired = 0;
    for (int nth = 1; nth <= 2; ++nth) {
        for (auto fn : {VLIBCUnicodeStrCPToUTF8, VLIBCUnicodeStrUTF8ToCP}) {
            const std::string source = fn == VLIBCUnicodeStrCPToUTF8 ? text : to_utf8(10, text);
            VLIBCErrSet(0);
            int r;
            {
                vexotest::FailAlloc fail(nth);
                r = fn(10, source.c_str(), nullptr, 0);
                if (!fail.fired())
                    continue;
            }
            ++fired;
            EXPECT_EQ(r, -1) << nth;
            EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY) << nth;
        }
    }
    EXPECT_GE(fired, 2);
}

// Single-byte pages convert through their tables, which take no memory per
// call: long text too, measured or converted, in both directions.
TEST(CodepageConvert, SingleBytePagesNeedNoWorkBuffers) {
    const std::string text(4000, '\xE9');
    const std::string utf8 = to_utf8(15, text);
    ASSERT_EQ(from_utf8(15, utf8), text) << "tables built before allocations fail";
    std::string out(utf8.size() + 1, 'x');
    vexotest::FailAlloc fail(1);
    EXPECT_EQ(VLIBCUnicodeStrCPToUTF8(15, text.c_str(), nullptr, 0), 8000);
    EXPECT_EQ(VLIBCUnicodeStrCPToUTF8(15, text.c_str(), out.data(), 8001), 8000);
    EXPECT_EQ(VLIBCUnicodeStrUTF8ToCP(15, utf8.c_str(), nullptr, 0), 4000);
    EXPECT_EQ(VLIBCUnicodeStrUTF8ToCP(15, utf8.c_str(), out.data(), 4001), 4000);
    EXPECT_FALSE(fail.fired());
}

// Names are short: converting them takes no heap memory at all.
TEST(CodepageConvert, ShortStringsNeedNoHeap) {
    const std::string name = "R\xE9sum\xE9 de Fran\xE7oise (copie 2) \x80.txt";
    // Both strings are built before the injection is armed, since building them may take heap
    // memory.
    const std::string utf8 = to_utf8(15, name);
    char out[256];
    // Stays armed to the end of the test, so a single malloc on this thread in the three
    // conversions would fail and make fired() true.
    vexotest::FailAlloc fail(1);
    EXPECT_EQ(VLIBCUnicodeStrCPToUTF8(15, name.c_str(), out, sizeof out),
              static_cast<int>(utf8.size()));
    EXPECT_EQ(VLIBCUnicodeStrUTF8ToCP(15, utf8.c_str(), out, sizeof out),
              static_cast<int>(name.size()));
    // A destination that is too small needs no heap either, and still reports the full length.
    EXPECT_EQ(VLIBCUnicodeStrUTF8ToCP(15, utf8.c_str(), out, 8), static_cast<int>(name.size()));
    EXPECT_FALSE(fail.fired());
}

// ---- Single-byte pages through their tables ------------------------------

// The single-byte pages, whose conversions go through tables built from
// their converters; the rest stay on ICU.
constexpr int kSingleBytePages[] = {2,  3,  4,  5,  6,  7,  8,  13, 14, 15, 16, 17, 18,
                                    19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35};

// What ICU makes of the text through the library's converter (a clone, so
// that the library's own is left alone): the two steps through UTF-16 of
// the ICU path.
std::string icu_to_utf8(int cp, const std::string &bytes) {
    UErrorCode st = U_ZERO_ERROR;
    UConverter *cnv = ucnv_clone(VLIBCUnicodeIOpenConvertor(cp), &st);
    std::vector<UChar> u(2 * bytes.size() + 8);
    const int32_t n = ucnv_toUChars(cnv, u.data(), static_cast<int32_t>(u.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &st);
    ucnv_close(cnv);
    std::string out(6 * static_cast<size_t>(n) + 1, '\0');
    int32_t len = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len, u.data(), n, &st);
    if (U_FAILURE(st))
        return "<error 0x8000>";
    out.resize(static_cast<size_t>(len));
    return out;
}
std::string icu_from_utf8(int cp, const std::string &utf8) {
    UErrorCode st = U_ZERO_ERROR;
    std::vector<UChar> u(2 * utf8.size() + 8);
    int32_t n = 0;
    u_strFromUTF8(u.data(), static_cast<int32_t>(u.size()), &n, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &st);
    if (U_FAILURE(st))
        return "<error 0x8000>";
    UConverter *cnv = ucnv_clone(VLIBCUnicodeIOpenConvertor(cp), &st);
    std::string out(4 * static_cast<size_t>(n) + 8, '\0');
    const int32_t len =
        ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()), u.data(), n, &st);
    ucnv_close(cnv);
    out.resize(static_cast<size_t>(len));
    return U_SUCCESS(st) ? out : "<error 0x8000>";
}

// The library's result with a destination far larger than it needs (the
// tables' direct writes), beside convert()'s exact fit and measuring.
std::string roomy(int (*fn)(int, const char *, char *, int), int cp, const std::string &s) {
    std::string out(8 * s.size() + 64, '\x7f');
    const int n = fn(cp, s.c_str(), out.data(), static_cast<int>(out.size()));
    if (n < 0)
        return "<error>";
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    out.resize(static_cast<size_t>(n));
    return out;
}

// Random text: ASCII runs of every length between bytes of the upper half.
std::vector<std::string> random_bytes() {
    std::mt19937 rng(1252);
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) {
        std::string s;
        const int len = static_cast<int>(rng() % 100);
        for (int k = 0; k < len; ++k)
            s += static_cast<char>(rng() % 4 ? 0x20 + rng() % 0x5F : 0x80 + rng() % 0x80);
        texts.push_back(s);
    }
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    texts.push_back(all);
    texts.push_back(std::string(all.rbegin(), all.rend()));
    return texts;
}

TEST(CodepageTables, BytesToUtf8AsIcuOnEverySingleBytePage) {
    const auto texts = random_bytes();
    for (int cp : kSingleBytePages) {
        SCOPED_TRACE(cp);
        for (const std::string &text : texts) {
            const std::string icu = icu_to_utf8(cp, text);
            EXPECT_EQ(to_utf8(cp, text), icu) << text;
            EXPECT_EQ(roomy(VLIBCUnicodeStrCPToUTF8, cp, text), icu) << text;
        }
    }
}

TEST(CodepageTables, Utf8ToBytesAsIcuOnEverySingleBytePage) {
    // Every code point of the plane in blocks of 128 (noncharacters such as
    // U+FDD0 and U+FFFE included), a few beyond it, and ASCII runs between.
    std::vector<std::string> texts;
    for (UChar32 first = 0; first < 0x10000; first += 128) {
        std::string s = "name ";
        for (UChar32 c = first; c < first + 128; ++c)
            if (c != 0 && !U_IS_SURROGATE(c))
                s += utf8_of(c) + (c % 7 ? "" : "abcdefghi");
        texts.push_back(s);
    }
    texts.push_back("\xF0\x9F\x98\x80 a\xF4\x8F\xBF\xBF\xF0\x90\x80\x80");
    // Longer than any buffer on the stack.
    std::string blocks;
    for (int i = 0; i < 40; ++i)
        blocks += texts[static_cast<size_t>(i)];
    texts.push_back(blocks);
    for (int cp : kSingleBytePages) {
        SCOPED_TRACE(cp);
        for (const std::string &text : texts) {
            const std::string icu = icu_from_utf8(cp, text);
            ASSERT_EQ(from_utf8(cp, text), icu) << text.substr(0, 12);
            ASSERT_EQ(roomy(VLIBCUnicodeStrUTF8ToCP, cp, text), icu) << text.substr(0, 12);
        }
    }
}

// UTF-8 that ICU refuses fails alike on every page, and a destination is
// left as it was.
TEST(CodepageTables, RefusedUtf8FailsOnEverySingleBytePage) {
    const char *bad[] = {"\x80",
                         "a\xC3",
                         "\xC0\x80",
                         "\xC1\xBF",
                         "\xE0\x80\x80",
                         "\xED\xA0\x80",
                         "\xF0\x80\x80\x80",
                         "\xF4\x90\x80\x80",
                         "\xF5\x80\x80\x80",
                         "\xF8\x88\x80\x80\x80",
                         "\xFE",
                         "\xE6\x97",
                         "abcdefgh\xE6\x97ijklmnop"};
    for (int cp : kSingleBytePages) {
        for (const char *s : bad) {
            SCOPED_TRACE(std::to_string(cp) + " " + s);
            EXPECT_EQ(icu_from_utf8(cp, s), "<error 0x8000>");
            // Short, and after more text than a buffer on the stack holds.
            for (const std::string &text : {std::string(s), std::string(5000, 'a') + s}) {
                std::string out(6000, 'x');
                VLIBCErrSet(0);
                EXPECT_EQ(VLIBCUnicodeStrUTF8ToCP(cp, text.c_str(), out.data(), 6000), -1);
                EXPECT_EQ(VLIBCErrGet(), ERR_UNKNOWN);
                EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_str_utf8to_cp");
                EXPECT_EQ(out, std::string(6000, 'x'));
            }
        }
    }
}

// The tables are built on first use, once per page for the process: many
// threads that all convert first on every page at once get ICU's results.
// (The converters are opened first: the converter cache is not what this
// tests.)
TEST(CodepageTablesReliability, FirstUseFromManyThreads) {
    const std::string bytes = "caf\xE9 \x80\x9F\xC0\xFF abcdefgh";
    std::map<int, std::pair<std::string, std::string>> expected;
    for (int cp : kSingleBytePages) {
        ASSERT_NE(VLIBCUnicodeIOpenConvertor(cp), nullptr);
        const std::string utf8 = icu_to_utf8(cp, bytes);
        expected[cp] = {utf8, icu_from_utf8(cp, utf8 + "\xE6\x97\xA5")};
    }
    std::vector<std::thread> threads;
    std::atomic<int> ready{0}, wrong{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < 8) {
            }
            for (size_t k = 0; k < std::size(kSingleBytePages); ++k) {
                const int cp = kSingleBytePages[(k + static_cast<size_t>(i) * 3) %
                                                std::size(kSingleBytePages)];
                char a[256], b[256];
                const int n = VLIBCUnicodeStrCPToUTF8(cp, bytes.c_str(), a, sizeof a);
                const std::string back = expected.at(cp).first + "\xE6\x97\xA5";
                const int m = VLIBCUnicodeStrUTF8ToCP(cp, back.c_str(), b, sizeof b);
                if (n < 0 || m < 0 || a != expected.at(cp).first || b != expected.at(cp).second)
                    wrong.fetch_add(1);
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---- Converter cache -----------------------------------------------------

TEST(CodepageConvertor, OpenedOnceAndKept) {
    UConverter *first = VLIBCUnicodeIOpenConvertor(15);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(VLIBCUnicodeIOpenConvertor(15), first);
    // The calls that open and close the whole set report success, yet the pointer checked after
    // them is the same: closing does not drop a cached converter, so pointers handed out earlier
    // stay valid.
    EXPECT_EQ(VLIBCUnicodeOpenConvertor(), 1);
    EXPECT_EQ(VLIBCUnicodeCloseConvertor(), 1);
    EXPECT_EQ(VLIBCUnicodeIOpenConvertor(15), first);
    // Numbers that share a converter name still have slots of their own.
    UConverter *mac19 = VLIBCUnicodeIOpenConvertor(19);
    UConverter *mac21 = VLIBCUnicodeIOpenConvertor(21);
    ASSERT_NE(mac19, nullptr);
    ASSERT_NE(mac21, nullptr);
    UErrorCode st = U_ZERO_ERROR;
    // Pages 19 and 21 are two numbers for one table, which the equal names show.
    EXPECT_STREQ(ucnv_getName(mac19, &st), ucnv_getName(mac21, &st));
}

TEST(CodepageConvertor, NumbersOutsideTheTable) {
    // 36 is the first number past the table, whose numbers run from 0 to 35; the negative ones
    // must be refused before they are used as an index.
    for (int n : {36, -1, 1000, INT32_MIN}) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCUnicodeIOpenConvertor(n), nullptr) << n;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_open_convertor");
    }
}

// Every code page opens, and the ASCII-based ones keep ASCII names as they
// are both ways (Mac Arabic included: its ASCII punctuation is ASCII).
TEST(CodepageConvertor, EveryCodePageOpensAndKeepsAscii) {
    const std::string ascii = "Report_2024-Q3 (final).txt ~a+b=c";
    for (int n = 0; n < 36; ++n) {
        SCOPED_TRACE(n);
        // An assertion, because the conversions below mean nothing without a converter; the error
        // code is printed in hexadecimal.
        ASSERT_NE(VLIBCUnicodeIOpenConvertor(n), nullptr) << std::hex << VLIBCErrGet();
        // Page 1 is UTF-16, where ASCII text becomes two-byte units after a mark, so its bytes
        // differ from the input. CodepageUTF16 covers it.
        if (n == 1)
            continue;
        EXPECT_EQ(to_utf8(n, ascii), ascii);
        EXPECT_EQ(from_utf8(n, ascii), ascii);
    }
}

// Which table each number converts, by a character that tells them apart.
TEST(CodepageConvertor, EachNumberConvertsItsCodePage) {
    // Each row is checked in both directions, so the character must also encode back to exactly
    // these bytes. In page 15, for example, 80 decodes to the euro sign and the euro sign encodes
    // to 80.
    const struct {
        int cp;
        const char *bytes;
        const char *utf8;
    } cases[] = {
        {2, "\x82", "é"},       {3, "\x80", "Α"},       {4, "\xD5", "ı"},
        {5, "\xA5", "ą"},       {6, "\x98", "İ"},       {7, "\x8C", "ð"},
        {8, "\x80", "А"},       {9, "\x93\xFA", "日"},  {10, "\xC8\xD5", "日"},
        {11, "\xC0\xCF", "일"}, {12, "\xA4\xE9", "日"}, {13, "\xB9", "ą"},
        {14, "\xC0", "А"},      {15, "\x80", "€"},      {16, "\xC1", "Α"},
        {17, "\xFD", "ı"},      {18, "\xC7", "ا"},      {19, "\xDB", "€"},
        {20, "\xA1", "Γ"},      {23, "\xDD", "ı"},      {25, "\x80", "А"},
        {26, "\x93\xFA", "日"}, {27, "\xC8\xD5", "日"}, {28, "\xC0\xCF", "일"},
        {29, "\xA4\xE9", "日"}, {35, "\xC7", "ا"},      {30, "\x8E", "é"},
        {31, "\xFF", "€"},      {33, "\xC1", "Ν"},      {34, "\xDD", "ı"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(to_utf8(c.cp, c.bytes), c.utf8);
        EXPECT_EQ(from_utf8(c.cp, c.utf8), c.bytes);
    }
}

// ---- Language table ------------------------------------------------------

TEST(CodepageValueParse, KindsOfEveryLanguage) {
    // first is the page for kinds 1 and 4, second the page for kind 2. The two differ for
    // languages such as enu (15 and 2) and agree for cht, chs, jpn, krn, ara and utf8.
    const struct {
        const char *name;
        int first, second;
    } rows[] = {
        {"utf8", 0, 0}, {"enu", 15, 2},  {"fre", 15, 4},  {"ger", 15, 4}, {"ita", 15, 4},
        {"spn", 15, 4}, {"cht", 12, 12}, {"chs", 10, 10}, {"jpn", 9, 9},  {"krn", 11, 11},
        {"ptb", 15, 4}, {"rus", 14, 8},  {"dan", 15, 4},  {"nor", 15, 4}, {"sve", 15, 4},
        {"nld", 15, 4}, {"plk", 13, 5},  {"ptg", 15, 4},  {"hun", 13, 5}, {"trk", 17, 6},
        {"csy", 13, 5}, {"ara", 18, 18},
    };
    // Cleared once for the whole table: the check at the end then shows that none of the lookups
    // set an error.
    VLIBCErrSet(0);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(VLIBCCodepageValueParse(1, r.name), r.first);
        EXPECT_EQ(VLIBCCodepageValueParse(2, r.name), r.second);
        // Kind 3 is the first page plus 17: enu gives 15 + 17 = 32, and utf8 gives 17.
        EXPECT_EQ(VLIBCCodepageValueParse(3, r.name), r.first + 17);
        EXPECT_EQ(VLIBCCodepageValueParse(4, r.name), r.first);
    }
    // Names match without regard to case, for whole capitals and for mixed case alike.
    EXPECT_EQ(VLIBCCodepageValueParse(1, "ENU"), 15);
    EXPECT_EQ(VLIBCCodepageValueParse(2, "EnU"), 2);
    EXPECT_EQ(VLIBCCodepageValueParse(3, "ENU"), 32);
    EXPECT_EQ(VLIBCErrGet(), 0);
}

TEST(CodepageValueParse, UnknownLanguageAndBadKind) {
    // Near misses show that the whole name must match: a prefix ("en"), a trailing space and a
    // hyphenated spelling are as unknown as "xyz".
    for (const char *name : {"xyz", "", "en", "enu ", "utf-8"}) {
        // An unknown name must leave even an earlier error in place, which a state of 0 could not
        // show.
        VLIBCErrSet(0x4242 << 8);
        std::string log = syslog_of([&] { EXPECT_EQ(VLIBCCodepageValueParse(1, name), -1); });
        EXPECT_EQ(log, "") << name;
        EXPECT_EQ(VLIBCErrGet(), 0x4242 << 8) << "unknown language: no error code";
    }
    // The kind is checked only once the language is found.
    VLIBCErrSet(0);
    // Both arguments are bad here, and the result is that of an unknown language: -1 with no error
    // code.
    EXPECT_EQ(VLIBCCodepageValueParse(5, "xyz"), -1);
    EXPECT_EQ(VLIBCErrGet(), 0);
    // Zero, one past the last kind, and a negative number, each with a known language so that the
    // kind check is reached.
    for (int kind : {0, 5, -1}) {
        VLIBCErrSet(0);
        std::string log = syslog_of([&] { EXPECT_EQ(VLIBCCodepageValueParse(kind, "enu"), -1); });
        // The pattern must match the whole log, so one line and nothing more may be written. The
        // source line number is left open, while the refused kind must appear as given.
        EXPECT_THAT(log,
                    ::testing::MatchesRegex("codepage_test: unicode_codepage_value_parse:[0-9]+ "
                                            "Bad parameter \\(" +
                                            std::to_string(kind) + "\\).\n"));
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_codepage_value_parse");
    }
    VLIBCErrSet(0);
    // Kind 3 is valid, so the refusal comes from the null name, although the message shows the
    // kind.
    std::string log = syslog_of([] { EXPECT_EQ(VLIBCCodepageValueParse(3, nullptr), -1); });
    EXPECT_THAT(log, ::testing::HasSubstr("Bad parameter (3)."));
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// ---- UTF-16 with a byte-order mark ---------------------------------------

// Converts bytes (the terminating zero unit included by the caller) from a
// block of exactly their size, so that ASan sees a read past the zero unit.
std::string utf16(const std::string &bytes, int *result = nullptr) {
    // The string's own buffer has a NUL after its last byte, which could hide a read past the end;
    // a block of the exact size has nothing there.
    auto *p = static_cast<unsigned char *>(std::malloc(bytes.size()));
    std::memcpy(p, bytes.data(), bytes.size());
    // No length is passed: the reader must find the zero unit itself, so bytes that carry a mark
    // have to include one.
    const int n = VLIBCUnicodeStrUTF16ToUTF8(p, nullptr, 0);
    std::string out = "<error>";
    if (n >= 0) {
        // One byte more than the measured length, for the terminator; resize then drops it.
        out.assign(static_cast<size_t>(n) + 1, 'x');
        EXPECT_EQ(VLIBCUnicodeStrUTF16ToUTF8(p, out.data(), n + 1), n);
        out.resize(static_cast<size_t>(n));
    }
    std::free(p);
    if (result)
        *result = n;
    return out;
}

// The mark sets the byte order and is not part of the text, so the same letter A is read from 41
// 00 after FF FE and from 00 41 after FE FF.
TEST(CodepageUTF16, ByteOrderFromTheMark) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, which a plain C string would end at. The pair D83D DE00
    // gives 10000 + (3D << 10) + 200 = 1F600 in hexadecimal. 00 01 in little-endian order is the
    // unit 0100, so one zero byte must not end the text. An unpaired surrogate becomes U+FFFD
    // rather than an error. Expected strings are split before A because it would be read as
    // another digit of the hexadecimal escape.
    const struct {
        const char *name;
        std::string bytes, utf8;
    } cases[] = {
        {"little-endian A", "\xFF\xFE\x41\x00\x00\x00"s, "A"},
        {"big-endian A", "\xFE\xFF\x00\x41\x00\x00"s, "A"},
        {"mark only", "\xFF\xFE\x00\x00"s, ""},
        {"e-acute and CJK, LE", "\xFF\xFE\xE9\x00\xE5\x65\x00\x00"s, "é日"},
        {"surrogate pair, BE", "\xFE\xFF\xD8\x3D\xDE\x00\x00\x00"s, "\xF0\x9F\x98\x80"},
        {"a zero byte inside a unit", "\xFF\xFE\x00\x01\x41\x00\x00\x00"s,
         "\xC4\x80"
         "A"},
        {"unpaired surrogate", "\xFF\xFE\x00\xD8\x41\x00\x00\x00"s,
         "\xEF\xBF\xBD"
         "A"},
        {"second mark is a character", "\xFF\xFE\xFF\xFE\x41\x00\x00\x00"s,
         "\xEF\xBB\xBF"
         "A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16(c.bytes), c.utf8);
    }
    // The destination rule.
    const unsigned char src[] = {0xFF, 0xFE, 'a', 0, 'b', 0, 0, 0};
    // Filled beforehand, so the empty string below must have been written by the call.
    char buf[4] = "xxx";
    // "ab" needs 3 bytes with its terminator. Size 2 therefore leaves an empty string and returns
    // the full length 2, and size 3 fits.
    EXPECT_EQ(VLIBCUnicodeStrUTF16ToUTF8(src, buf, 2), 2);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(VLIBCUnicodeStrUTF16ToUTF8(src, buf, 3), 2);
    EXPECT_STREQ(buf, "ab");
}

// Code page 1 written from UTF-8 carries its mark, which the reader takes,
// and the machine's byte order.
TEST(CodepageUTF16, WrittenWithItsMarkAndReadBack) {
    // An empty text yields no bytes, so no mark is written for it.
    EXPECT_EQ(from_utf8(1, ""), "") << "nothing to mark";
    // The mark is U+FEFF stored as a unit in the machine's order: FE FF on a big-endian machine,
    // FF FE on a little-endian one.
    const std::string mark = std::endian::native == std::endian::big ? "\xFE\xFF" : "\xFF\xFE";
    for (const std::string text : {"h\xC3\xA9llo", "\xF0\x9F\x98\x80\xE6\x97\xA5"}) {
        // The result may contain zero bytes; convert keeps them because it sizes the string by the
        // returned length and not by a terminator.
        const std::string bytes = from_utf8(1, text);
        ASSERT_GE(bytes.size(), 2u) << text;
        EXPECT_EQ(bytes.substr(0, 2), mark) << text;
        // convert has removed the one NUL byte it asked for, and the reader needs a whole zero
        // unit, so two zero bytes are added.
        EXPECT_EQ(utf16(bytes + std::string(2, '\0')), text);
    }
}

TEST(CodepageUTF16, RefusedSources) {
    using namespace std::string_literals;
    // A little-endian A without a mark, an empty text without a mark, and the first byte of a mark
    // followed by a zero.
    for (const std::string &bytes : {"\x41\x00\x00\x00"s, "\x00\x00"s, "\xFF\x00\x00\x00"s}) {
        VLIBCErrSet(0);
        // Not -1 at the start, so the value checked below must come from the conversion.
        int r = 0;
        utf16(bytes, &r);
        EXPECT_EQ(r, -1);
        // Without a mark the source has no length, and no buffer is sized.
        EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_str_utf16to_utf8");
    }
    char buf[4];
    const unsigned char src[] = {0xFF, 0xFE, 0, 0};
    // The same three refusals as for the code pages: a null source, a negative size, and a null
    // destination with a nonzero size. The source is otherwise valid, with a mark and a zero unit.
    for (auto [s, d, n] : {std::tuple<const unsigned char *, char *, int>{nullptr, buf, 4},
                           {src, buf, -1},
                           {src, nullptr, 4}}) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCUnicodeStrUTF16ToUTF8(s, d, n), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
}

// ---- Single-byte code pages against glibc and Python ---------------------

struct Page {
    const char *name; // Python's codec
    int cp;
    const char *glibc; // null: glibc has no such table
};
constexpr Page kPages[] = {
    {"cp437", 2, "CP437"},
    {"cp737", 3, "CP737"},
    {"cp850", 4, "CP850"},
    {"cp852", 5, "CP852"},
    {"cp857", 6, "CP857"},
    {"cp861", 7, "CP861"},
    {"cp866", 8, "CP866"},
    {"cp1250", 13, "CP1250"},
    {"cp1251", 14, "CP1251"},
    {"cp1252", 15, "CP1252"},
    {"cp1253", 16, "CP1253"},
    {"cp1254", 17, "CP1254"},
    {"cp1256", 18, "CP1256"},
    {"mac_roman", 19, "MACINTOSH"},
    {"mac_greek", 20, nullptr},
    {"mac_turkish", 23, nullptr},
    {"mac_cyrillic", 25, "MAC-CYRILLIC"},
    {"cp932", 9, "CP932"}, // its single bytes; its pairs below
};

// Bytes where the converters differ from the oracles, as "page byte ours
// theirs" ("-": undefined).  The same list is in the README.
// The Windows tables map the bytes that the code pages leave undefined.
const std::vector<std::string> kDifferBoth = {
    "cp1250 81 0081 -", "cp1250 83 0083 -", "cp1250 88 0088 -", "cp1250 90 0090 -",
    "cp1250 98 0098 -", "cp1251 98 0098 -", "cp1252 81 0081 -", "cp1252 8D 008D -",
    "cp1252 8F 008F -", "cp1252 90 0090 -", "cp1252 9D 009D -", "cp1253 81 0081 -",
    "cp1253 88 0088 -", "cp1253 8A 008A -", "cp1253 8C 008C -", "cp1253 8D 008D -",
    "cp1253 8E 008E -", "cp1253 8F 008F -", "cp1253 90 0090 -", "cp1253 98 0098 -",
    "cp1253 9A 009A -", "cp1253 9C 009C -", "cp1253 9D 009D -", "cp1253 9E 009E -",
    "cp1253 9F 009F -", "cp1253 AA 00AA -", "cp1254 81 0081 -", "cp1254 8D 008D -",
    "cp1254 8E 008E -", "cp1254 8F 008F -", "cp1254 90 0090 -", "cp1254 9D 009D -",
    "cp1254 9E 009E -"};
// glibc's Mac tables are older than Apple's (and Python's) current ones, and
// its CP932 leaves undefined the bytes that Microsoft's maps to U+0080 and
// the private-use U+F8F0 to U+F8F3.
const std::vector<std::string> kDifferGlibcOnly = {
    "mac_roman C6 2206 0394", "mac_roman F0 F8FF E01E", "mac_cyrillic FF 20AC 00A4",
    "cp932 80 0080 -",        "cp932 A0 F8F0 -",        "cp932 FD F8F1 -",
    "cp932 FE F8F2 -",        "cp932 FF F8F3 -"};

// The code units of bytes in the converter of code page cp ("00E90301"),
// "-" when it has none for them.  A clone with the stop callback tells
// unmapped bytes from substituted ones without touching the library's
// converter.
std::string ours(int cp, const std::string &bytes) {
    UErrorCode st = U_ZERO_ERROR;
    UConverter *cnv = ucnv_clone(VLIBCUnicodeIOpenConvertor(cp), &st);
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
    UChar out[8];
    const int n = ucnv_toUChars(cnv, out, 8, bytes.data(), static_cast<int32_t>(bytes.size()), &st);
    ucnv_close(cnv);
    if (U_FAILURE(st) || n < 1)
        return "-";
    std::string text;
    for (int i = 0; i < n; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", out[i]);
        text += hex;
    }
    return text;
}
std::string ours(int cp, int b) {
    return ours(cp, std::string(1, static_cast<char>(b)));
}

std::string glibc_decode(const char *table, int b) {
    // Naming the byte order keeps iconv from writing a mark first, and fixes the order in which
    // the two bytes are printed below.
    iconv_t cd = iconv_open("UTF-16LE", table);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << table;
    char in = static_cast<char>(b), out[8];
    char *ip = &in, *op = out;
    size_t il = 1, ol = sizeof out;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // Two output bytes are one UTF-16 unit. A byte that iconv refuses, or that gives another
    // number of bytes, is reported in the same way as by ours.
    if (r == static_cast<size_t>(-1) || op - out != 2)
        return "-";
    char hex[8];
    // The high byte is stored second: E9 in CP1252 leaves E9 00 in out, which prints as "00E9",
    // the form that ours returns.
    std::snprintf(hex, sizeof hex, "%02X%02X", static_cast<unsigned char>(out[1]),
                  static_cast<unsigned char>(out[0]));
    return hex;
}

std::map<std::string, std::string> python_oracle() {
    std::ifstream in(VEXO_SOURCE_DIR "/tests/unicode/codepage_python.tsv");
    EXPECT_TRUE(in) << "codepage_python.tsv";
    std::map<std::string, std::string> table; // "page byte" -> code point
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string page, byte, text;
        std::getline(fields, page, '\t');
        std::getline(fields, byte, '\t');
        std::getline(fields, text);
        table[page + " " + byte] = text;
    }
    return table;
}

// Compares the code point of each byte, gathers the differences and checks them against the known
// lists. A new difference fails the test, and so does a known one that has gone away.
TEST(CodepageOracle, SingleBytePagesAgreeWithGlibcAndPython) {
    const auto python = python_oracle();
    std::vector<std::string> vs_python, vs_glibc;
    for (const Page &page : kPages) {
        // Starts at 0, unlike the round trip below: these decoders are given a length, so NUL is
        // an ordinary byte.
        for (int b = 0; b < 256; ++b) {
            char key[32];
            std::snprintf(key, sizeof key, "%s %02X", page.name, b);
            const std::string mine = ours(page.cp, b);
            const auto it = python.find(key);
            // The Python table must have a row for each of the 256 bytes, undefined ones included;
            // a gap stops the test instead of passing unnoticed.
            ASSERT_NE(it, python.end()) << key;
            if (mine != it->second)
                vs_python.push_back(std::string(key) + " " + mine + " " + it->second);
            // mac_greek and mac_turkish have no glibc table and are compared with Python alone.
            if (page.glibc) {
                const std::string theirs = glibc_decode(page.glibc, b);
                if (mine != theirs)
                    vs_glibc.push_back(std::string(key) + " " + mine + " " + theirs);
            }
        }
    }
    EXPECT_EQ(vs_python, kDifferBoth);
    // glibc is expected to differ wherever Python does, and in three Mac bytes besides.
    std::vector<std::string> glibc_expected = kDifferBoth;
    glibc_expected.insert(glibc_expected.end(), kDifferGlibcOnly.begin(), kDifferGlibcOnly.end());
    // The Mac rows were appended at the end and both lists are built in different orders, so they
    // are sorted before they are compared.
    std::sort(glibc_expected.begin(), glibc_expected.end());
    std::sort(vs_glibc.begin(), vs_glibc.end());
    EXPECT_EQ(vs_glibc, glibc_expected);
}

// Every pair of bytes whose first byte the page does not decode alone.
TEST(CodepageOracle, JapanesePairsAgreeWithPython) {
    const auto python = python_oracle();
    std::vector<std::string> differ;
    int mapped = 0;
    for (int lead = 0; lead < 256; ++lead) {
        if (ours(9, lead) != "-")
            continue;
        for (int trail = 0; trail < 256; ++trail) {
            char key[32];
            std::snprintf(key, sizeof key, "cp932 %02X%02X", lead, trail);
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string mine = ours(9, bytes);
            const auto it = python.find(key);
            const std::string theirs = it == python.end() ? "-" : it->second;
            mapped += theirs != "-";
            if (mine != theirs)
                differ.push_back(std::string(key) + " " + mine + " " + theirs);
        }
    }
    EXPECT_EQ(differ, std::vector<std::string>{});
    EXPECT_GT(mapped, 7000);
}

// Through the library both ways: every byte but NUL (the terminator) that
// the table maps comes back from its UTF-8.
TEST(CodepageOracle, SingleBytePagesRoundTrip) {
    for (const Page &page : kPages) {
        for (int b = 1; b < 256; ++b) {
            const std::string mine = ours(page.cp, b);
            // An undefined byte has no character that could lead back to it.
            if (mine == "-")
                continue;
            const std::string byte(1, static_cast<char>(b));
            // For cp1252 and byte E9, ours gives "00E9", the library must produce C3 A9, and that
            // must encode to E9 again. This ties the library's string functions to the table
            // checked above.
            const std::string utf8 = to_utf8(page.cp, byte);
            EXPECT_EQ(utf8, utf8_of(static_cast<UChar32>(std::stoul(mine, nullptr, 16))))
                << page.name << " " << b;
            EXPECT_EQ(from_utf8(page.cp, utf8), byte) << page.name << " " << b;
        }
    }
}

// ---- Generated tables against Perl Encode --------------------------------

struct GeneratedTable {
    const char *perl;
    int cp;
    int step;  // every step-th pair of bytes is compared
    int least; // sequences that Perl maps, at least
};
constexpr GeneratedTable kGeneratedTables[] = {
    {"cp437", 2, 1, 255},         {"cp737", 3, 1, 255},
    {"cp850", 4, 1, 255},         {"cp852", 5, 1, 255},
    {"cp857", 6, 1, 240},         {"cp861", 7, 1, 255},
    {"cp866", 8, 1, 255},         {"cp932", 9, 1, 7000},
    {"MacJapanese", 26, 3, 2000}, {"MacChineseSimp", 27, 3, 2000},
    {"MacKorean", 28, 3, 2000},   {"MacChineseTrad", 29, 5, 2000},
    {"MacArabic", 35, 1, 200},
};

TEST(CodepageOracle, GeneratedTablesAgreeWithPerlEncode) {
    for (const GeneratedTable &t : kGeneratedTables) {
        SCOPED_TRACE(t.perl);
        std::string listing;
        ASSERT_EQ(vexotest::run_shell("perl " VEXO_SOURCE_DIR "/tests/unicode/perl_decode.pl " +
                                          std::string(t.perl) + " " + std::to_string(t.step),
                                      &listing),
                  0);
        std::istringstream lines(listing);
        std::string line;
        int compared = 0, round_trips = 0, differ = 0;
        std::set<int> perl_single;
        while (std::getline(lines, line)) {
            const size_t tab = line.find('\t');
            const std::string bytes = bytes_of_hex(line.substr(0, tab));
            if (bytes.size() == 1)
                perl_single.insert(static_cast<unsigned char>(bytes[0]));
            const std::string text = utf8_of_hex_points(line.substr(tab + 1));
            if (bytes[0] == '\0')
                continue;
            ++compared;
            if (to_utf8(t.cp, bytes) != text && differ++ < 10)
                ADD_FAILURE() << line.substr(0, tab) << ": ours " << to_utf8(t.cp, bytes)
                              << ", Perl " << text;
            // One-way mappings to several code points (Apple's hints) do
            // not come back; everything else does.
            if (line.find(' ', tab) == std::string::npos && from_utf8(t.cp, text) == bytes)
                ++round_trips;
        }
        EXPECT_GE(compared, t.least);
        if (t.cp == 35) {
            // The ASCII bytes that Perl leaves unmapped (ours maps them to
            // ASCII, as the README says); Perl maps every other byte.
            std::vector<int> unmapped;
            for (int b = 0; b < 256; ++b)
                if (!perl_single.count(b))
                    unmapped.push_back(b);
            EXPECT_EQ(unmapped,
                      (std::vector<int>{0x20, 0x21, 0x22, 0x23, 0x24, 0x26, 0x27, 0x28, 0x29,
                                        0x2A, 0x2B, 0x2D, 0x2E, 0x2F, 0x3A, 0x3C, 0x3D, 0x3E,
                                        0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x7B, 0x7C, 0x7D, 0x7F}));
        }
        EXPECT_GT(round_trips, compared * 3 / 4);
    }
}

TEST(CodepageOracle, MacArabicAsciiIsAscii) {
    // Perl leaves these ASCII bytes unmapped and maps only their
    // right-to-left copies in the upper half; ours keeps both, and ASCII
    // encodes to ASCII.
    for (int b = 0x20; b < 0x80; ++b) {
        const std::string byte(1, static_cast<char>(b));
        // Decoding and encoding are checked apart: two byte values can decode to the same
        // character, but it encodes to one of them, which must be the ASCII byte.
        EXPECT_EQ(to_utf8(35, byte), byte) << b;
        EXPECT_EQ(from_utf8(35, byte), byte) << b;
    }
    // Upper-half copies of the space, hyphen and full stop decode to plain ASCII. By the loop
    // above those characters encode to 20, 2D and 2E, so these bytes do not come back.
    EXPECT_EQ(to_utf8(35, "\xA0\xAD\xAE"), " -.");
}

// Up to five code units for two bytes: more than the usual 2 * length + 1.
TEST(CodepageOracle, MappingsToSeveralCodePointsFit) {
    // Each pair 85 AB becomes U+F862 and XIII, five UTF-16 units. Forty pairs are 80 bytes and
    // need 200 units, where 2 * 80 + 1 would allow 161.
    std::string roman_xiii;
    for (int i = 0; i < 40; ++i)
        roman_xiii += "\x85\xAB";
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "\xEF\xA1\xA2XIII";
    // The UTF-8 result is 40 times 7 bytes; convert also checks that the measured length and the
    // written one agree.
    EXPECT_EQ(to_utf8(26, roman_xiii), expected);
    // The same limit on a short text: AA F9 becomes U+F862 and (21), five units, so these 4 bytes
    // need 10 units where 2 * 4 + 1 would allow 9.
    EXPECT_EQ(to_utf8(28, "\xAA\xF9\xAA\xF9"), "\xEF\xA1\xA2(21)\xEF\xA1\xA2(21)");
}

} // namespace
