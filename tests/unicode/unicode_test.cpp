/*
 * Checks the library's locale, collation and UTF-8/UTF-16 calls against fixed tables, a stored
 * list of expected results and ICU itself. Most calls share process-wide state: a writable locale
 * name, the flag iGotSysLocale saying that the name was validated, and the cached collator
 * pucollSysCollator. A changed name is noticed only after VLIBCUnicodeReInitLocale or a forced
 * check, so the order of set, reinit and use matters in every locale test. Error tests clear the
 * error code before the call under test and then read back the code and the recorded function
 * name.
 */
#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unistd.h>
#include <vector>

namespace {

using vexotest::Call;
using vexotest::capture_syslog;

// The system locale name, writable as a build that fills it would write it;
// restores the empty name when the test ends.
class LocaleName {
  public:
    // The unforced call hands out a pointer to the library's own name buffer. The cast removes
    // const so that set() can write there; nothing is allocated, so nothing is freed either.
    LocaleName() {
        const char *name = nullptr;
        VLIBCUnicodeIGetLocale(0, &name);
        name_ = const_cast<char *>(name);
    }
    // The name is emptied before the reinit, which clears the flag and drops a collator opened for
    // the old name. The next test then validates the empty name and opens its own collator.
    ~LocaleName() {
        name_[0] = '\0';
        VLIBCUnicodeReInitLocale();
    }
    // Changes the bytes of the name and nothing else. The flag and the cached collator still
    // belong to the former name until VLIBCUnicodeReInitLocale runs or a forced check is made.
    void set(const char *s) { std::strcpy(name_, s); }

  private:
    char *name_;
};

// A NUL-terminated copy of bytes in a block of exactly that size, so that
// ASan reports any read past the terminator.
class ExactString {
  public:
    // Copies size() + 1 bytes rather than up to the first NUL, so a NUL inside the bytes is kept
    // with all that follows it.
    explicit ExactString(const std::string &bytes)
        : p_(static_cast<char *>(std::malloc(bytes.size() + 1))) {
        std::memcpy(p_, bytes.c_str(), bytes.size() + 1);
    }
    ~ExactString() { std::free(p_); }
    // The destructor frees p_, so a copied object would free the same block twice.
    ExactString(const ExactString &) = delete;
    ExactString &operator=(const ExactString &) = delete;
    char *get() const { return p_; }

  private:
    char *p_;
};

// Upper-cases in two calls: the first, with no destination, returns the length in bytes, the
// second fills a buffer of that length plus one. For "straße" that is n = 7 and 8 bytes. Both
// calls must report the same length.
std::string upper(const std::string &s) {
    int n = VLIBCUnicodeUTF8StrUpper(s.c_str(), nullptr, 0);
    if (n < 0)
        return "<error>";
    // The filler is not zero, so the check of out[n] passes only if the library wrote the
    // terminator itself.
    std::string out(static_cast<size_t>(n) + 1, '\x7f');
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(s.c_str(), out.data(), n + 1), n);
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    out.resize(static_cast<size_t>(n));
    return out;
}

// ICU's own upper-casing in the root locale, for comparison.
std::string icu_upper(const std::string &s) {
    // Room for short inputs only: a text over 64 UTF-16 units makes ICU report an overflow, and
    // the function returns "<icu error>".
    UChar src[64], dst[64];
    char out[256];
    int32_t n = 0, m = 0, k = 0;
    // ICU calls do nothing once the status holds a failure, so one status is passed through all
    // three and tested once at the end.
    UErrorCode st = U_ZERO_ERROR;
    u_strFromUTF8(src, 64, &n, s.c_str(), -1, &st);
    m = u_strToUpper(dst, 64, src, n, "", &st);
    u_strToUTF8(out, 256, &k, dst, m, &st);
    return U_SUCCESS(st) ? std::string(out, static_cast<size_t>(k)) : "<icu error>";
}

// Encodes one code point, for example U+00E9 as C3 A9. The macro checks neither the value nor the
// room and adds no terminator, so cp must be a valid code point and the string is built from the
// length i.
std::string utf8_of(UChar32 cp) {
    char buf[8];
    int32_t i = 0;
    U8_APPEND_UNSAFE(buf, i, cp);
    return std::string(buf, static_cast<size_t>(i));
}

// ---- Locale and collation -------------------------------------------------

TEST(UnicodeLocale, FirstUseValidatesTheEmptyName) {
    // An earlier test may have validated the name or opened the collator, so first use has to be
    // recreated.
    VLIBCUnicodeReInitLocale();
    EXPECT_EQ(iGotSysLocale, 0);
    EXPECT_EQ(pucollSysCollator, nullptr);
    // Starts as something other than the empty string, so the comparison below shows that the call
    // set the pointer.
    const char *name = "unset";
    EXPECT_EQ(VLIBCUnicodeIGetLocale(0, &name), 1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(iGotSysLocale, 1);
    EXPECT_EQ(VLIBCUnicodeIGetLocale(1, nullptr), 1);
}

TEST(UnicodeLocale, EverySupportedNameIsValidAndOthersAreNot) {
    LocaleName locale;
    for (const char *name : {"", "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR",
                             "pt_BR", "zh__PINYIN", "zh_TW_STROKE"}) {
        // No reinit is needed between names: the argument 1 forces the check even though the flag
        // is already set.
        locale.set(name);
        EXPECT_EQ(VLIBCUnicodeIGetLocale(1, nullptr), 1) << name;
    }
    for (const char *name : {"de_de", "DE_DE", "tr_TR", "root", "zh_PINYIN", "en"}) {
        locale.set(name);
        // Claims that the name was validated although it was just replaced, which lets the
        // unforced and the forced call give different answers for the same name.
        iGotSysLocale = 1;
        VLIBCErrSet(0);
        const char *got = nullptr;
        // Without force an already validated state is trusted.
        EXPECT_EQ(VLIBCUnicodeIGetLocale(0, &got), 1) << name;
        EXPECT_EQ(VLIBCUnicodeIGetLocale(1, &got), -1) << name;
        // The name is handed out even when it is refused, so a caller must go by the return value
        // and not by the pointer.
        EXPECT_STREQ(got, name);
        EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_get_locale");
        EXPECT_EQ(iGotSysLocale, 1) << "a failed check leaves the flag";
    }
}

TEST(UnicodeLocale, InvalidNameFailsEveryLocaleUser) {
    LocaleName locale;
    locale.set("tr_TR");
    // Clears the flag after the name was written; with the flag still set, the calls below would
    // not look at the new name.
    VLIBCUnicodeReInitLocale();
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCUnicodeIOpenCollator(), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    EXPECT_EQ(pucollSysCollator, nullptr);
    EXPECT_EQ(iGotSysLocale, 0);
    char out[16];
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("abc", out, sizeof out), -1);
    // The comparison reports failure as -2 because -1 already means that the first string sorts
    // before the second.
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("a", "A"), -2);
    // The function may replace the caller's buffer with a larger one, so it gets a heap block and
    // not an array.
    UChar *buf = static_cast<UChar *>(std::malloc(8 * sizeof(UChar)));
    EXPECT_EQ(VLIBCUnicodeIUTF16StrUpper(u"abc", &buf, 8), -1);
    std::free(buf);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
}

TEST(UnicodeCollator, OpenedOnceAndAgainAfterReInit) {
    VLIBCUnicodeReInitLocale();
    // Opens are counted as a difference from here, because earlier tests have already opened
    // collators.
    const int opens = vexotest::calls(Call::UcolOpen);
    UCollator *first = VLIBCUnicodeIOpenCollator();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pucollSysCollator, first);
    EXPECT_EQ(iGotSysLocale, 1);
    EXPECT_EQ(VLIBCUnicodeIOpenCollator(), first);
    EXPECT_EQ(vexotest::calls(Call::UcolOpen) - opens, 1);

    // The public open and close leave the cached collator alone: after the close the pointer is
    // still the one opened first. Only the reinit drops it.
    EXPECT_EQ(VLIBCUnicodeOpenCollator(), 1);
    EXPECT_EQ(VLIBCUnicodeCloseCollator(), 1);
    EXPECT_EQ(pucollSysCollator, first);

    EXPECT_EQ(VLIBCUnicodeReInitLocale(), 1);
    EXPECT_EQ(iGotSysLocale, 0);
    EXPECT_EQ(pucollSysCollator, nullptr);
    EXPECT_NE(VLIBCUnicodeIOpenCollator(), nullptr);
    EXPECT_EQ(vexotest::calls(Call::UcolOpen) - opens, 2);
    EXPECT_EQ(VLIBCUnicodeReInitLocale(), 1) << "a second reinit has nothing to close";
}

TEST(UnicodeCollator, FailedOpenIsReportedAndRetried) {
    VLIBCUnicodeReInitLocale();
    {
        // Every ucol_open from the first one on fails while this object lives. The inner braces
        // end it, so the open after them can succeed.
        vexotest::Inject fail(Call::UcolOpen, 1, vexotest::Repeat::FromNth);
        EXPECT_EQ(VLIBCUnicodeIOpenCollator(), nullptr);
        EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_open_collator");
        EXPECT_EQ(pucollSysCollator, nullptr);
        // With no cached collator the comparison tries to open one itself, and passes that failure
        // on as -2.
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("a", "b"), -2);
    }
    // The failure was not remembered: the pointer had stayed null, so this call opens again.
    EXPECT_NE(VLIBCUnicodeIOpenCollator(), nullptr);
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("a", "b"), -1);
}

// Pinyin puts 阿 (a) before 中 (zhong); the root order of code points puts
// it after.
TEST(UnicodeCollator, FollowsTheLocaleName) {
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("阿", "中"), 1);
    LocaleName locale;
    locale.set("zh__PINYIN");
    // The comparison above left a collator open for the empty name. Without the reinit it would be
    // used again and the Pinyin order would not show.
    VLIBCUnicodeReInitLocale();
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("阿", "中"), -1);
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("straße", "STRASSE"), 0);
}

// The process's own locale settings do not reach the library: a Turkish ICU
// default would upper-case 'i' to a dotted capital.
TEST(UnicodeLocale, IcuDefaultLocaleDoesNotMatter) {
    UErrorCode st = U_ZERO_ERROR;
    // Kept as a copy, since the storage behind the returned pointer belongs to ICU and the default
    // is about to change.
    std::string saved = uloc_getDefault();
    uloc_setDefault("tr_TR", &st);
    ASSERT_TRUE(U_SUCCESS(st));
    EXPECT_EQ(upper("istanbul"), "ISTANBUL");
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("i", "I"), 0);
    uloc_setDefault(saved.c_str(), &st);
}

// ---- UTF-8 byte walkers ---------------------------------------------------

TEST(UnicodeIsUTF8, ReadsUpToSixByteForms) {
    // The check looks at structure alone: each lead byte must be followed by exactly the
    // continuation bytes it announces. FC announces five, so FC 84 80 80 80, with four, fails at
    // the terminator. FE and FF are not accepted as leads.
    const struct {
        const char *s;
        int expected;
    } cases[] = {
        {"", 1},
        {"\xC3\xA9", 1},
        {"plain ascii", 1},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", 1},
        {"\xC0\x80", 1},                  // overlong, not refused here
        {"\xED\xA0\x80", 1},              // surrogate, not refused here
        {"\xF8\x88\x80\x80\x80", 1},      // five bytes
        {"\xFC\x84\x80\x80\x80\x80z", 1}, // six bytes
        {"\xA9", 0},                      // lone continuation
        {"a\x80", 0},
        {"\xC3\x41", 0}, // lead without continuation
        {"\xE2\x82", 0}, // cut short by the NUL
        {"\xF0\x9F\x98", 0},
        {"\xFC\x84\x80\x80\x80", 0}, // six-byte lead with four
        {"\xC3\xA9\xA9", 0},         // one continuation too many
        {"\xFE", 0},
        {"\xFF", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VLIBCUnicodeIsUTF8(c.s), c.expected) << testing::PrintToString(std::string(c.s));
    // A null pointer counts as valid, unlike in the counting, upper-casing and comparing
    // functions, which refuse it.
    EXPECT_EQ(VLIBCUnicodeIsUTF8(nullptr), 1);
}

TEST(UnicodeForwardNChar, StepsOverCharactersAndStopsAtTheEnd) {
    // Lead bytes that current UTF-8 forbids (C0, C1, F5 to FD) still take
    // their continuation bytes with them.
    const struct {
        // Some literals are split before 'a' or 'b' because a hex escape takes every hex digit
        // that follows it: "\xACb" would be read as one escape.
        const char *s;
        int n;
        // Bytes from the start to the returned pointer. "a\xC3\xA9" with n = 2 gives 1 + 2 = 3; n
        // = 5 gives 3 as well, because the walk stops at the terminator.
        size_t offset;
    } cases[] = {
        {"a\xC3\xA9", 1, 1},
        {"a\xC3\xA9", 2, 3},
        {"a\xC3\xA9", 5, 3},
        {"\xE2\x82\xAC"
         "b",
         1, 3},
        {"\xF0\x9F\x98\x80"
         "b",
         1, 4},
        {"\xC0\x80"
         "a",
         1, 2},
        {"\xC1\xBF"
         "a",
         1, 2},
        {"\xF5\x80\x80\x80"
         "a",
         1, 4},
        {"\xF8\x88\x80\x80\x80"
         "a",
         1, 5},
        {"\xFB\xBF\xBF\xBF\xBF"
         "a",
         1, 5},
        {"\xFC\x84\x80\x80\x80\x80"
         "a",
         1, 6},
        {"\xFD\xBF\xBF\xBF\xBF\xBF"
         "a",
         1, 6},
        {"\xFD\xBF\xBF\xBF\xBF\xBF\xBF"
         "a",
         1, 6}, // a sixth continuation is its own character
        {"\x80\x80"
         "a",
         1, 1}, // lone continuation bytes count one each
        {"\x80\x80"
         "a",
         2, 2},
        {"\xE2\x82"
         "a",
         1, 2}, // cut short: stops at the 'a'
        {"\xE2\x82", 1, 2},
        {"\xFE\xFF"
         "a",
         2, 2},
        {"", 3, 0},
    };
    for (const auto &c : cases) {
        ExactString s(c.s);
        char *p = VLIBCUnicodeUTF8ForwardNChar(s.get(), c.n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(static_cast<size_t>(p - s.get()), c.offset)
            << testing::PrintToString(std::string(c.s)) << " n=" << c.n;
    }
}

TEST(UnicodeForwardNChar, RefusesNullAndCountsBelowOne) {
    char s[] = "abc";
    const struct {
        // The string is not const because the function takes and returns a writable pointer.
        char *s;
        int n;
    } cases[] = {{nullptr, 1}, {s, 0}, {s, -1}};
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCUnicodeUTF8ForwardNChar(c.s, c.n), nullptr);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_utf8forward_nchar");
    }
}

// ---- Counting, upper-casing, comparing ------------------------------------

struct OracleRow {
    // One row of the list: the text, its expected upper-case form, and the length in code points,
    // not bytes.
    std::string input, upper;
    int length;
};

std::vector<OracleRow> read_oracle() {
    // A file that cannot be opened yields no rows and no error here; the caller's minimum of 40
    // rows catches that.
    std::ifstream in(VEXO_SOURCE_DIR "/tests/unicode/upper_oracle.tsv");
    std::vector<OracleRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Each row needs both tabs. For a row "straße", "STRASSE", 6 the first tab is at byte 7,
        // as ß takes two bytes, and the second at 15, so the middle field starts at 8 and is 15 -
        // 7 - 1 = 7 long.
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        rows.push_back({line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1),
                        std::atoi(line.c_str() + t2 + 1)});
    }
    return rows;
}

TEST(UnicodeOracle, AgreesWithPythonUpperAndLen) {
    auto rows = read_oracle();
    ASSERT_GE(rows.size(), 40u);
    for (const auto &r : rows) {
        EXPECT_EQ(upper(r.input), r.upper) << r.input;
        EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar(r.input.c_str()), r.length) << r.input;
        // A string and its upper-case form must compare equal, even where the length differs, as
        // in ß and SS.
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(r.input.c_str(), r.upper.c_str()), 0) << r.input;
    }
}

TEST(UnicodeCountChar, CountsCodePointsAndRefusesWhatIcuRefuses) {
    EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar("a\xC3\xA9"), 2);
    EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar(""), 0);
    EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar("\xF0\x9F\x98\x80"), 1) << "a surrogate pair is one";
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    VLIBCErrSet(0);
    // C0 80 passes VLIBCUnicodeIsUTF8, yet counting refuses it: the byte check is the looser of
    // the two, so passing it does not promise that the other functions accept the string.
    EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar("ok\xC0\x80"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_UNKNOWN);
    EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_utf8str_count_char");
}

TEST(UnicodeStrUpper, DestinationRule) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    // The size includes the terminator, so 8 is the smallest that holds the 7 bytes of "STRASSE".
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("straße", out, 8), 7);
    EXPECT_STREQ(out, "STRASSE");
    std::memset(out, 'x', sizeof out);
    // One byte short. The call still returns the full length of 7 and leaves an empty string, so a
    // caller detects the lack of room by a result that is not below the size.
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("straße", out, 7), 7);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(out[1], 'x') << "only the terminator is written";
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("straße", nullptr, 0), 7);
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("", out, 1), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("", nullptr, 0), 0);
}

TEST(UnicodeStrUpper, Errors) {
    char out[8];
    const struct {
        const char *source;
        char *dest;
        // A null destination is allowed only together with size 0, the measuring call; with size 1
        // it is a bad parameter.
        int size;
        int code;
    } cases[] = {
        {nullptr, out, 8, ERR_BAD_PARAMETERS},   {"abc", out, -1, ERR_BAD_PARAMETERS},
        {"abc", nullptr, 1, ERR_BAD_PARAMETERS}, {"\xA9", out, 8, ERR_UNKNOWN},
        {"ab\xE2\x82", out, 8, ERR_UNKNOWN},     {"\xF8\x88\x80\x80\x80", out, 8, ERR_UNKNOWN},
        {"\xED\xA0\x80", out, 8, ERR_UNKNOWN},
    };
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(c.source, c.dest, c.size), -1);
        EXPECT_EQ(VLIBCErrGet(), c.code);
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_utf8str_upper");
    }
}

// Names below U+0800 go through the cache of single-character mappings:
// every one of them must map as ICU maps it, alone and inside a string.
TEST(UnicodeStrUpper, CacheAgreesWithIcuForEveryTwoByteCharacter) {
    std::string all;
    // Starts at 1 because U+0000 would end the C string, and stops before U+0800, the first code
    // point that needs three bytes.
    for (UChar32 cp = 1; cp < 0x800; ++cp) {
        std::string s = utf8_of(cp);
        ASSERT_EQ(upper(s), icu_upper(s)) << "U+" << std::hex << cp;
        all += s;
    }
    // The whole run at once (long: heap work buffers) maps piece by piece.
    std::string expected;
    // The string holds 127 one-byte and 1920 two-byte characters, 3967 bytes in all, too long for
    // the fixed arrays of icu_upper. The expected text is therefore joined from single characters,
    // which holds because none of these mappings depends on its neighbours.
    for (UChar32 cp = 1; cp < 0x800; ++cp)
        expected += icu_upper(utf8_of(cp));
    EXPECT_EQ(upper(all), expected);
}

TEST(UnicodeStrUpper, LongAndMixedInputs) {
    std::string s, expected;
    // Characters change size in both directions: ß stays at two bytes as SS, while the ligature ﬀ
    // goes from three bytes to two. Each piece of 12 bytes becomes 11, so 720 bytes give 660.
    for (int i = 0; i < 60; ++i) {
        s += "straße ﬀ ";
        expected += "STRASSE FF ";
    }
    EXPECT_EQ(upper(s), expected);
    // The middle character is U+10428, a surrogate pair in UTF-16 and outside the two-byte range,
    // set between two characters that are inside it.
    EXPECT_EQ(upper("é\xF0\x90\x90\xA8ß"), "É\xF0\x90\x90\x80SS");
}

TEST(UnicodeUTF16Upper, GrowsTheCallersBuffer) {
    auto *buf = static_cast<UChar *>(std::malloc(2 * sizeof(UChar)));
    // The capacity counts UTF-16 units, not bytes. Seven units and a terminator do not fit in 2,
    // so buf may point to a new block afterwards; any older copy of the pointer must not be used.
    EXPECT_EQ(VLIBCUnicodeIUTF16StrUpper(u"straße", &buf, 2), 7);
    EXPECT_EQ(std::u16string(buf), u"STRASSE");
    // A result that fills the buffer exactly gets room for its terminator.
    auto *exact = static_cast<UChar *>(std::malloc(3 * sizeof(UChar)));
    EXPECT_EQ(VLIBCUnicodeIUTF16StrUpper(u"abc", &exact, 3), 3);
    EXPECT_EQ(std::u16string(exact), u"ABC");
    // Enough room: the buffer stays.
    UChar *before = buf;
    // Saying 8 is true here: the first call had to make room for 7 units and a terminator in this
    // same buffer.
    EXPECT_EQ(VLIBCUnicodeIUTF16StrUpper(u"σοφός", &buf, 8), 5);
    EXPECT_EQ(buf, before);
    EXPECT_EQ(std::u16string(buf), u"ΣΟΦΌΣ");
    std::free(buf);
    std::free(exact);
}

TEST(UnicodeUTF16Upper, Errors) {
    auto *buf = static_cast<UChar *>(std::malloc(4 * sizeof(UChar)));
    const struct {
        const UChar *source;
        UChar **buffer;
        int capacity;
    } cases[] = {{nullptr, &buf, 4}, {u"a", nullptr, 4}, {u"a", &buf, 0}, {u"a", &buf, -3}};
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCUnicodeIUTF16StrUpper(c.source, c.buffer, c.capacity), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_utf16str_upper");
    }
    // A refused call leaves the buffer with the caller, who still has to free it.
    std::free(buf);
}

TEST(UnicodeCaseCmp, OrdersWithoutRegardToCase) {
    const struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"abc", "ABC", 0},       {"a", "B", -1},
        {"B", "a", 1},           {"", "", 0},
        {"", "a", -1},           {"straße", "STRASSE", 0},
        {"ﬀ", "ff", 0},          {"σοφός", "ΣΟΦΌΣ", 0},
        {"ς", "σ", 0},           {"ı", "I", 0},
        {"i", "İ", -1},          {"Éclair", "eclair", 1},
        {"résumé", "RESUME", 1}, {"file10", "FILE9", -1},
        {"Ωmega", "alpha", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(c.a, c.b), c.expected) << c.a << " / " << c.b;
    std::string longa(300, 'a'), longb(300, 'A');
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(longa.c_str(), longb.c_str()), 0);
    // The strings now differ in the last of 300 characters only, so the result shows that the
    // comparison runs to the end.
    longb.back() = 'B';
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(longa.c_str(), longb.c_str()), -1);
}

// The comparison as the library has always made it, by ICU alone: both
// strings upper-cased in the system locale, then collated.
int icu_case_cmp(const std::string &a, const std::string &b) {
    const char *locale = nullptr;
    VLIBCUnicodeIGetLocale(0, &locale);
    // UTF-8 never decodes to more UTF-16 units than it has bytes, and upper-casing at most triples
    // the units. The added 8 keeps the buffers non-empty: an empty string gets 8 units and then
    // 24.
    std::u16string ua(2 * a.size() + 8, u'\0'), ub(2 * b.size() + 8, u'\0');
    std::u16string upa(3 * ua.size(), u'\0'), upb(3 * ub.size(), u'\0');
    UErrorCode st = U_ZERO_ERROR;
    int32_t na = 0, nb = 0;
    u_strFromUTF8(ua.data(), static_cast<int32_t>(ua.size()), &na, a.data(),
                  static_cast<int32_t>(a.size()), &st);
    u_strFromUTF8(ub.data(), static_cast<int32_t>(ub.size()), &nb, b.data(),
                  static_cast<int32_t>(b.size()), &st);
    na = u_strToUpper(upa.data(), static_cast<int32_t>(upa.size()), ua.data(), na, locale, &st);
    nb = u_strToUpper(upb.data(), static_cast<int32_t>(upb.size()), ub.data(), nb, locale, &st);
    // Malformed UTF-8 ends here with the value the library itself returns for failure, so callers
    // can compare the two results directly.
    if (U_FAILURE(st))
        return -2;
    // The collator is the library's cached one, so both sides sort by the same rules. ICU's
    // results for less, equal and greater are -1, 0 and 1, the same numbers the library returns.
    return ucol_strcoll(VLIBCUnicodeIOpenCollator(), upa.data(), na, upb.data(), nb);
}

// A corpus of names and their neighbours (case flipped, one byte changed,
// cut short, a control byte inserted, which the collator ignores): the
// comparison gives exactly what ICU alone gives, both ways round.
TEST(UnicodeCaseCmp, AgreesWithIcuOnCorpus) {
    // The fixed seed and the plain remainder operations give the same corpus on every run; the
    // standard's distributions could differ between library implementations.
    std::mt19937 rng(20);
    // The characters @ [ ` { sit directly beside the letter ranges. @ and ` differ only in bit
    // 0x20, as do [ and {, so a shortcut that flips this bit without checking for a letter would
    // wrongly call them equal.
    const std::string alphabet = "abcXYZ019 _-.~@[`{\x01\x1F\x7F";
    std::vector<std::string> names = {"",       "a\x01b",  "ab",
                                      "A\x01B", "résumé",  "RÉSUMÉ",
                                      "straße", "STRASSE", "Quarterly_Report_Q3a"};
    for (int i = 0; i < 150; ++i) {
        std::string s;
        const int len = 1 + static_cast<int>(rng() % 24);
        for (int k = 0; k < len; ++k)
            s += alphabet[rng() % alphabet.size()];
        names.push_back(s);
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string &s : names) {
        std::string flipped = s, edited = s, control = s;
        for (char &c : flipped)
            c = std::isalpha(static_cast<unsigned char>(c)) ? static_cast<char>(c ^ 0x20) : c;
        // The guard avoids a remainder by zero for the empty name. Replacing a byte of é or ß
        // breaks the sequence, and then both sides must answer -2.
        if (!edited.empty())
            edited[rng() % edited.size()] = alphabet[rng() % alphabet.size()];
        control.insert(control.size() / 2, "\x02");
        for (const std::string &t : {flipped, edited, control, s.substr(0, s.size() / 2), s})
            pairs.emplace_back(s, t);
    }
    // Adding 1 to i, rather than subtracting 1 from the unsigned size, avoids wrapping on an empty
    // list. The 159 names give 5 × 159 + 158 = 953 pairs, each compared both ways.
    for (size_t i = 0; i + 1 < names.size(); ++i)
        pairs.emplace_back(names[i], names[i + 1]);
    // Counts equal results in both directions; the 159 names paired with themselves already
    // contribute 318.
    int equal = 0;
    for (const auto &[a, b] : pairs) {
        for (const auto &[x, y] : {std::pair{a, b}, std::pair{b, a}}) {
            const int ours = VLIBCUnicodeUTF8StrCaseCmp(x.c_str(), y.c_str());
            EXPECT_EQ(ours, icu_case_cmp(x, y)) << "'" << x << "' / '" << y << "'";
            equal += ours == 0;
        }
    }
    EXPECT_GT(equal, 300) << "the corpus holds pairs equal ignoring case";
    // A Turkic name (not one the library supports, but the buffer is the
    // caller's) upper-cases 'i' to a dotted capital: no shortcut there.
    ASSERT_NE(VLIBCUnicodeIOpenCollator(), nullptr);
    LocaleName locale;
    // There is deliberately no reinit after this: the flag stays set and the collator open, so the
    // unsupported name is not validated and reaches the upper-casing. After a reinit the
    // comparison would return -2 instead.
    locale.set("tr_TR");
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("istanbul", "ISTANBUL"),
              icu_case_cmp("istanbul", "ISTANBUL"));
    EXPECT_NE(VLIBCUnicodeUTF8StrCaseCmp("istanbul", "ISTANBUL"), 0);
}

// Names that end at the last byte of a page, with nothing mapped after it:
// the comparison reads no byte past the terminator's page.
TEST(UnicodeCaseCmp, NamesEndingAtAPageEnd) {
    // The mapping holds two writable pages, 0 and 2, each followed by a page without access, 1 and
    // 3. Both strings therefore have their own barrier, and a read across it stops the test with a
    // fault.
    const long page = ::sysconf(_SC_PAGESIZE);
    auto *map =
        static_cast<char *>(::mmap(nullptr, static_cast<size_t>(4 * page), PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(::mprotect(map + page, static_cast<size_t>(page), PROT_NONE), 0);
    ASSERT_EQ(::mprotect(map + 3 * page, static_cast<size_t>(page), PROT_NONE), 0);
    const std::string base = "Quarterly_Report_Q3a.txt";
    // Runs from the empty name to all 24 characters, so the start of the string takes 25 different
    // distances from the page end.
    for (size_t len = 0; len <= base.size(); ++len) {
        for (const std::string &other :
             {base.substr(0, len), std::string(base.substr(0, len)) + "x"}) {
            std::string upper = other;
            for (char &c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Places the terminator on the last byte of the page: with len 3 the string starts at
            // page - 4 and its NUL is at page - 1. The same sum places b at the end of the third
            // page.
            char *a = map + page - static_cast<long>(len) - 1;
            char *b = map + 3 * page - static_cast<long>(upper.size()) - 1;
            std::memcpy(a, base.data(), len);
            a[len] = '\0';
            std::memcpy(b, upper.c_str(), upper.size() + 1);
            EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(a, b), icu_case_cmp(a, b)) << len;
            EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(b, a), icu_case_cmp(b, a)) << len;
        }
    }
    ::munmap(map, static_cast<size_t>(4 * page));
}

TEST(UnicodeCaseCmp, Errors) {
    const struct {
        const char *a, *b;
        int code;
    } cases[] = {
        {nullptr, "a", ERR_BAD_PARAMETERS},
        {"a", nullptr, ERR_BAD_PARAMETERS},
        {"\x80", "a", ERR_UNKNOWN},
        {"a", "\xC3", ERR_UNKNOWN},
    };
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(c.a, c.b), -2);
        EXPECT_EQ(VLIBCErrGet(), c.code);
        // The error carries the name of the comparison itself, whichever of its two arguments was
        // at fault.
        EXPECT_STREQ(VLIBCErrorGetFile(), "unicode_utf8str_case_cmp");
    }
}

// ---- Shortening -----------------------------------------------------------

TEST(UnicodeShortenStr, CutsToCharactersWithSuffix) {
    char out[64];
    // Returns 1 when shortened, 0 when the source is short enough, -1 on failure. The size must
    // allow six bytes for each character asked for, plus the suffix and a terminator: 3 × 6 + 3 +
    // 1 = 22, even though the result here needs only 7 bytes.
    EXPECT_EQ(VLIBCUnicodeUTF8ShortenStr("abcdef", 3, "...", out, 22), 1);
    EXPECT_STREQ(out, "abc...");
    std::strcpy(out, "untouched");
    // Exactly as many characters as allowed is not too long. On 0 the output is not written, so
    // the caller has to go on using the source.
    EXPECT_EQ(VLIBCUnicodeUTF8ShortenStr("abc", 3, "...", out, 22), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(VLIBCUnicodeUTF8ShortenStr("ééééé", 2, "~", out, 14), 1);
    EXPECT_STREQ(out, "éé~");
    // Cuts by code point: of the eight source bytes, the first four stay whole. The size is 1 × 6
    // + 0 + 1 = 7.
    EXPECT_EQ(VLIBCUnicodeUTF8ShortenStr("\xF0\x9F\x98\x80\xF0\x9F\x98\x81", 1, "", out, 7), 1);
    EXPECT_STREQ(out, "\xF0\x9F\x98\x80");
    // A source that cannot be counted is treated as short, whatever the
    // number of characters asked for.
    for (int most : {1, 0, -2}) {
        std::strcpy(out, "untouched");
        // The failed count is -1, which is greater than -2. Comparing it with the limit alone
        // would take the string for too long in that round, so failure has to be told apart first.
        EXPECT_EQ(VLIBCUnicodeUTF8ShortenStr("abc\xC3", most, "", out, 7), 0) << most;
        EXPECT_STREQ(out, "untouched") << most;
    }
}

TEST(UnicodeShortenStr, FailuresAreLoggedNotRecorded) {
    char out[64];
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCUnicodeUTF8ShortenStr(nullptr, 3, "", out, 64), -1);
    EXPECT_EQ(VLIBCUnicodeUTF8ShortenStr("abc", 3, nullptr, out, 64), -1);
    EXPECT_EQ(VLIBCUnicodeUTF8ShortenStr("abc", 3, "", nullptr, 64), -1);
    EXPECT_EQ(VLIBCErrGet(), 0);

    int r = 0;
    // The capture returns the log text, so the result of the call is carried out of the lambda
    // through r. One byte less than the 22 required is enough to be refused.
    std::string log =
        capture_syslog([&] { r = VLIBCUnicodeUTF8ShortenStr("abcdef", 3, "...", out, 21); });
    EXPECT_EQ(r, -1);
    EXPECT_NE(log.find("unicode_utf8shorten_str("), std::string::npos) << log;
    // The number after max_utf8_size is the count of characters asked for, not a size in bytes.
    EXPECT_NE(log.find("): buffer size 21 is smaller than max_utf8_size 3"), std::string::npos)
        << log;
    EXPECT_EQ(VLIBCErrGet(), 0);

    // Size 3 meets the size rule, 0 × 6 + 2 + 1, but a limit of 0 fails later. The logged name is
    // cut to what a 3-byte buffer holds: "ab" and the terminator.
    log = capture_syslog([&] { r = VLIBCUnicodeUTF8ShortenStr("abcdef", 0, "..", out, 3); });
    EXPECT_EQ(r, -1);
    EXPECT_NE(log.find("): failed to shorten name = ab, errno=[D00]"), std::string::npos) << log;
    // Below 0 even an empty name has more characters than asked for.
    log = capture_syslog([&] { r = VLIBCUnicodeUTF8ShortenStr("", -1, "", out, 8); });
    EXPECT_EQ(r, -1);
    EXPECT_NE(log.find("): failed to shorten name = , errno=[D00]"), std::string::npos) << log;
    // Without room for the terminator nothing is written.
    out[0] = 'x';
    log = capture_syslog([&] { r = VLIBCUnicodeUTF8ShortenStr("abc", -1, "", out, 0); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(out[0], 'x');
}

// ---- Malformed input ------------------------------------------------------

// Every UTF-8 function on hostile bytes, each copied into a block of exactly
// its size: the results the functions promise and, under ASan, no read past
// the terminator.
TEST(UnicodeUTF8Reliability, MalformedInputNeitherFailsWronglyNorOverreads) {
    const std::string cases[] = {
        "\x80",
        "\xBF\xBF\xBF",
        "abc\x80",
        "\xC3",
        "ab\xE2\x82",
        "\xF0\x9F\x98",
        "\xC0\x80",
        "\xC1\xBF",
        "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\xFC\x84\x80\x80\x80\x80",
        "\xFC\x84\x80",
        "\xED\xA0\x80\xED\xB0\x80",
        "\xFE\xFF",
        std::string("\xE2\x00\x82tail", 7), // NUL inside a sequence
        "\xF4\x90\x80\x80",
    };
    for (const auto &bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        ExactString s(bytes);
        // Measured to the first NUL, not to the end of the block. For the case with a NUL inside
        // the sequence this is 1, although 7 bytes were copied, so the walk below must stop at
        // that inner NUL.
        const size_t len = std::strlen(s.get());
        int valid = VLIBCUnicodeIsUTF8(s.get());
        EXPECT_EQ(VLIBCUnicodeUTF8StrCountChar(s.get()), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_UNKNOWN);
        EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(s.get(), nullptr, 0), -1);
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(s.get(), "a"), -2);
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp("a", s.get()), -2);
        char out[64];
        // Returns 0, not -1: the source cannot be counted, and shortening treats that as nothing
        // to cut.
        EXPECT_EQ(VLIBCUnicodeUTF8ShortenStr(s.get(), 1, "", out, sizeof out), 0);
        // No case has more than 6 bytes before its first NUL, so the counts up to 8 go past the
        // end of every string and must stop at the terminator.
        for (int n = 1; n <= 8; ++n) {
            char *p = VLIBCUnicodeUTF8ForwardNChar(s.get(), n);
            ASSERT_NE(p, nullptr);
            EXPECT_LE(static_cast<size_t>(p - s.get()), len);
        }
        // Only forms that ICU refuses for other reasons pass the byte check.
        if (valid) {
            EXPECT_TRUE(bytes[0] == '\xC0' || bytes[0] == '\xC1' || bytes[0] == '\xF5' ||
                        bytes[0] == '\xF8' || bytes[0] == '\xFC' || bytes[0] == '\xED' ||
                        bytes[0] == '\xF4');
        }
    }
}

} // namespace
