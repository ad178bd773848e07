// Punycode: the samples of RFC 3492 (section 7.1) both ways, Python's
// punycode codec on random labels (punycode_python.tsv, made by
// gen_oracles.py), buffer sizes and malformed input.
#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include "support/test_support.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The result of a conversion into a destination of capacity units, or
// "<error 0xCODE>".
std::u16string run(int (*fn)(const UChar *, UChar *, int), const std::u16string &src,
                   int capacity = 256) {
    // The buffer has one unit more than fn is told about, so reading out[n] stays in range even if
    // n equals capacity. The 0x7F fill makes a missing terminator visible: the unit at n would
    // then not be zero.
    std::u16string out(static_cast<size_t>(capacity) + 1, u'\x7f');
    // Cleared first so that the code put into the error text below can't be left over from an
    // earlier call.
    VLIBCErrSet(0);
    const int n = fn(src.c_str(), out.data(), capacity);
    // A failure becomes ordinary text, which lets a test compare a result or an error code with
    // the same EXPECT_EQ.
    if (n < 0) {
        char e[32];
        std::snprintf(e, sizeof e, "<error 0x%04X>", static_cast<unsigned>(VLIBCErrGet()));
        return std::u16string(e, e + std::strlen(e));
    }
    // The returned length leaves out the terminator, which must sit right after the last unit.
    EXPECT_EQ(out[static_cast<size_t>(n)], u'\0');
    out.resize(static_cast<size_t>(n));
    return out;
}
std::u16string encode(const std::u16string &s, int capacity = 256) {
    return run(VLIBCUnicodeStrUTF16ToPunycode, s, capacity);
}
std::u16string decode(const std::u16string &s, int capacity = 256) {
    return run(VLIBCUnicodeStrPunycodeToUtf16, s, capacity);
}

// Widens char by char without decoding, so it is only right for ASCII, which is what Punycode
// consists of.
std::u16string ascii16(const std::string &s) {
    return std::u16string(s.begin(), s.end());
}
// Only units below 0x80 are changed. The check also keeps tolower within its domain, as larger
// char16_t values may not fit in an unsigned char.
std::u16string lower(std::u16string s) {
    for (auto &c : s)
        if (c < 0x80)
            c = static_cast<char16_t>(std::tolower(c));
    return s;
}

TEST(Punycode, Rfc3492Samples) {
    const struct {
        const char *id;
        std::u16string text;
        std::string punycode; // as the RFC prints it, case annotations included
    } samples[] = {
        {"A",
         u"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631"
         u"\u0628\u064A\u061F",
         "egbpdaj6bu4bxfgehfvwxn"},
        {"B", u"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587",
         "ihqwcrb4cv8a8dqg056pqjye"},
        {"C", u"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
         "ihqwctvzc91f659drss3x8bo0yb"},
        {"D", u"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"},
        {"E",
         u"\u05DC\u05DE\u05D4\u05D4\u05DD\u05E4\u05E9\u05D5\u05D8\u05DC\u05D0\u05DE\u05D3\u05D1"
         u"\u05E8\u05D9\u05DD\u05E2\u05D1\u05E8\u05D9\u05EA",
         "4dbcagdahymbxekheh6e0a7fei0b"},
        {"F",
         u"\u092F\u0939\u0932\u094B\u0917\u0939\u093F\u0928\u094D\u0926\u0940\u0915\u094D\u092F"
         u"\u094B\u0902\u0928\u0939\u0940\u0902\u092C\u094B\u0932\u0938\u0915\u0924\u0947\u0939"
         u"\u0948\u0902",
         "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
        {"G",
         u"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C"
         u"\u306A\u3044\u306E\u304B",
         "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
        {"H",
         u"\uC138\uACC4\uC758\uBAA8\uB4E0\uC0AC\uB78C\uB4E4\uC774\uD55C\uAD6D\uC5B4\uB97C\uC774"
         u"\uD574\uD55C\uB2E4\uBA74\uC5BC\uB9C8\uB098\uC88B\uC744\uAE4C",
         "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
        {"I",
         u"\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433"
         u"\u043E\u0432\u043E\u0440\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438",
         "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},
        {"J", u"Porqu\u00E9nopuedensimplementehablarenEspa\u00F1ol",
         "PorqunopuedensimplementehablarenEspaol-fmd56a"},
        {"K", u"T\u1EA1isaoh\u1ECDkh\u00F4ngth\u1EC3ch\u1EC9n\u00F3iti\u1EBFngVi\u1EC7t",
         "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
        {"L", u"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
        {"M", u"\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS",
         "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
        {"N", u"Hello-Another-Way-\u305D\u308C\u305E\u308C\u306E\u5834\u6240",
         "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
        {"O", u"\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B2", "2-u9tlzr9756bt3uc0v"},
        {"P", u"Maji\u3067Koi\u3059\u308B5\u79D2\u524D", "MajiKoi5-783gue6qz075azm5e"},
        {"Q", u"\u30D1\u30D5\u30A3\u30FCde\u30EB\u30F3\u30D0", "de-jg4avhby1noc0d"},
        {"R", u"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067", "d9juau41awczczp"},
        {"S", u"-> $1.00 <-", "-> $1.00 <--"},
        {"bücher", u"b\u00FCcher", "bcher-kva"},
        {"ascii", u"abc", "abc-"},
        {"empty", u"", ""},
    };
    for (const auto &s : samples) {
        SCOPED_TRACE(s.id);
        // Without case flags the encoder writes its digits in lower case;
        // the basic code points keep theirs.
        const std::u16string encoded = encode(s.text);
        EXPECT_EQ(lower(encoded), lower(ascii16(s.punycode)));
        // The basic part runs up to and including the last hyphen, since earlier ones may belong
        // to the text, as in sample N. For "bcher-kva" rfind gives 5 and the prefix is "bcher-".
        // With no hyphen, npos + 1 wraps to 0 and both prefixes are empty.
        EXPECT_EQ(encoded.substr(0, encoded.rfind(u'-') + 1),
                  ascii16(s.punycode.substr(0, s.punycode.rfind('-') + 1)));
        // Decoding the annotated form shows that the case of a digit doesn't alter its value; the
        // next check closes the round trip on the encoder's own output.
        EXPECT_EQ(decode(ascii16(s.punycode)), s.text);
        EXPECT_EQ(decode(encoded), s.text);
    }
}

TEST(Punycode, AgreesWithPythonOnRandomLabels) {
    std::ifstream in(VEXO_SOURCE_DIR "/tests/unicode/punycode_python.tsv");
    ASSERT_TRUE(in);
    std::string line;
    int labels = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // A data line holds hexadecimal code points separated by blanks, then a tab, then the
        // expected Punycode.
        const size_t tab = line.find('\t');
        std::istringstream points(line.substr(0, tab));
        std::u16string label;
        std::string cp;
        while (points >> cp) {
            const auto c = static_cast<char32_t>(std::stoul(cp, nullptr, 16));
            // Builds a surrogate pair. 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000
            // offset after the shift. For U+1F600, c >> 10 is 0x7D, giving 0xD83D, and the low ten
            // bits 0x200 give 0xDE00.
            if (c >= 0x10000) {
                label += static_cast<char16_t>(0xD7C0 + (c >> 10));
                label += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
            } else {
                label += static_cast<char16_t>(c);
            }
        }
        const std::u16string punycode = ascii16(line.substr(tab + 1));
        EXPECT_EQ(encode(label), punycode) << line;
        EXPECT_EQ(decode(punycode), label) << line;
        ++labels;
    }
    // Guards against a truncated or empty file, with which the loop would pass without comparing
    // anything. It must change along with the number of data lines.
    EXPECT_EQ(labels, 300);
}

TEST(Punycode, DestinationMustHoldTheTerminator) {
    // "bcher-kva" is 9 units, "bücher" 6.
    EXPECT_EQ(encode(u"b\u00FCcher", 9), u"<error 0x0100>");
    // Reads what the failed call just before it recorded, so no other library call may come
    // between. The std::string makes this a comparison of contents, not of pointers.
    EXPECT_EQ(VLIBCErrorGetFile(), std::string("unicode_str_utf16_to_punycode"));
    EXPECT_EQ(encode(u"b\u00FCcher", 10), u"bcher-kva");
    EXPECT_EQ(encode(u"b\u00FCcher", 3), u"<error 0x0100>");
    EXPECT_EQ(decode(u"bcher-kva", 6), u"<error 0x0100>");
    EXPECT_EQ(VLIBCErrorGetFile(), std::string("unicode_str_punycode_to_utf16"));
    // The digits k, v, a are 10, 21, 0 and give the delta 10 + 21 * 35 = 745. With six possible
    // positions, 745 / 6 = 124 leads to code point 128 + 124 = U+00FC, and the remainder 1 is its
    // index.
    EXPECT_EQ(decode(u"bcher-kva", 7), u"b\u00FCcher");
    // A supplementary code point takes two units.
    const std::u16string smile = u"\U0001F600";
    const std::u16string coded = encode(smile);
    // Two units hold the surrogate pair but leave no room for the terminator.
    EXPECT_EQ(decode(coded, 2), u"<error 0x0100>");
    EXPECT_EQ(decode(coded, 3), smile);
    // A null destination with capacity 0 measures nothing: it fails.
    EXPECT_EQ(VLIBCUnicodeStrUTF16ToPunycode(u"abc", nullptr, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
}

TEST(Punycode, RefusedInput) {
    // Units that can't be accepted give 0x0D00, while digits that end early, overflow or lead to
    // an invalid code point give 0x8000. "ib9b" adds up to 8 + 35 + 42875 + 12250 = 55168, and 128
    // more is 0xD800, the first surrogate. The last three rows succeed: "tda" gives 19 + 3 * 35 =
    // 124, hence U+00FC.
    const struct {
        const char *name;
        bool decoding;
        std::u16string source;
        const char16_t *result;
    } cases[] = {
        {"character outside the alphabet", true, u"bcher-k_a", u"<error 0x0D00>"},
        {"non-ASCII digit", true, u"bcher-k\u00E4a", u"<error 0x0D00>"},
        {"non-ASCII basic part", true, u"b\u00FCcher-kva", u"<error 0x0D00>"},
        {"lone delimiter is a digit", true, u"-", u"<error 0x0D00>"},
        {"cut short", true, u"bcher-kv", u"<error 0x8000>"},
        {"beyond U+10FFFF", true, u"99999999", u"<error 0x8000>"},
        {"overflowing delta", true, u"zzzzzzzzzzzzzzzzzzzzzzzz", u"<error 0x8000>"},
        {"surrogate code points", true, u"ib9b", u"<error 0x8000>"},
        {"last surrogate", true, u"zy0c", u"<error 0x8000>"},
        {"unpaired lead surrogate", false,
         u"a\xD800"
         u"b",
         u"<error 0x0D00>"},
        {"unpaired trail surrogate", false, u"\xDC00", u"<error 0x0D00>"},
        {"lead surrogate at the end", false, u"ab\xD83D", u"<error 0x0D00>"},
        {"upper-case digits", true, u"BCHER-KVA", u"B\u00FCCHER"},
        {"ASCII only", true, u"abc-", u"abc"},
        {"no delimiter", true, u"tda", u"\u00FC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.decoding ? decode(c.source) : encode(c.source), c.result);
    }
    // These calls bypass run, which can't pass a null pointer. Each has a single bad argument, and
    // the error is cleared every time so that the previous failure can't satisfy the check.
    UChar buf[8];
    for (auto fn : {VLIBCUnicodeStrUTF16ToPunycode, VLIBCUnicodeStrPunycodeToUtf16}) {
        VLIBCErrSet(0);
        EXPECT_EQ(fn(nullptr, buf, 8), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        VLIBCErrSet(0);
        EXPECT_EQ(fn(u"a", buf, -1), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        VLIBCErrSet(0);
        // A null destination with a non-zero capacity is a bad parameter, unlike the null
        // destination with capacity 0 in DestinationMustHoldTheTerminator, which reports lack of
        // memory.
        EXPECT_EQ(fn(u"a", nullptr, 8), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
}

// Longer than any label and than the decoder's stack buffer.
TEST(Punycode, LongStringsBothWays) {
    // Every third unit, from index 0, is an ideograph and the others are lower-case letters. The
    // ideographs range from 0x4E00 to at most 0x4E00 + 4999 = 0x6187, so no surrogates arise and
    // the text is exactly 1000 units long.
    std::u16string text;
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char16_t>(i % 3 ? u'a' + i % 26 : 0x4E00 + i * 7 % 5000);
    const std::u16string coded = encode(text, 20000);
    // Stops here if encoding failed, as run would have returned the error as text and the decoder
    // would be fed that. "<" occurs neither in the letters used nor among Punycode digits.
    ASSERT_EQ(coded.find(u"<error"), std::u16string::npos);
    EXPECT_EQ(decode(coded, 2000), text);
}

} // namespace
