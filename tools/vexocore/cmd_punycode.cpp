// vexocore punycode encode|decode LABEL...: the Punycode form of labels and
// back.
#include "command.hpp"

#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr int kUtf16 = 1;

// UTF-8 to UTF-16 units through the library's UTF-16 converter, which
// writes a byte-order mark first.  False when s is not UTF-8.
bool utf16_of(const char *s, std::u16string *out) {
    // The first call has no destination and only measures. The second fills a buffer of n + 1
    // bytes and must report the same n, so any disagreement counts as a failure.
    const int n = VLIBCUnicodeStrUTF8ToCP(kUtf16, s, nullptr, 0);
    // INT_MAX is refused along with the negative results because n + 1 is computed as an int below
    // and would overflow.
    if (n < 0 || n == INT_MAX)
        return false;
    std::string bytes(static_cast<size_t>(n) + 1, '\0');
    if (VLIBCUnicodeStrUTF8ToCP(kUtf16, s, bytes.data(), n + 1) != n)
        return false;
    out->clear();
    // The byte-order mark decides how each pair is put together. FE FF 00 FC is big-endian, so hi
    // is 00 and lo is FC; FF FE FC 00 swaps the two indexes and gives the same unit, 0x00FC. The
    // loop starts at 2 to skip the mark, and an empty result leaves *out empty.
    const bool big_endian = n >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE;
    for (int i = n >= 2 ? 2 : 0; i + 1 < n; i += 2) {
        // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended and
        // spilling into the other half of the unit.
        const auto hi =
            static_cast<unsigned char>(bytes[static_cast<size_t>(big_endian ? i : i + 1)]);
        const auto lo =
            static_cast<unsigned char>(bytes[static_cast<size_t>(big_endian ? i + 1 : i)]);
        *out += static_cast<char16_t>(hi << 8 | lo);
    }
    return true;
}

// UTF-16 units to UTF-8, marked little-endian for the library's reader.
bool utf8_of(const std::u16string &units, std::string *out) {
    std::string bytes = "\xFF\xFE";
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    // The reader is given no length, so the text has to end in a zero unit, which is two zero
    // bytes.
    bytes.append(2, '\0');
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const int n = VLIBCUnicodeStrUTF16ToUTF8(src, nullptr, 0);
    if (n < 0 || n == INT_MAX)
        return false;
    out->assign(static_cast<size_t>(n) + 1, '\0');
    if (VLIBCUnicodeStrUTF16ToUTF8(src, out->data(), n + 1) != n)
        return false;
    // Drops the extra byte that was there for the terminator, so the string's size is the length
    // of the text.
    out->resize(static_cast<size_t>(n));
    return true;
}

// Runs a Punycode function with a destination that grows until the result
// fits.
bool punycode(int (*fn)(const UChar *, UChar *, int), const std::u16string &in,
              std::u16string *out) {
    // Capacities run 64, 256, 1024 and so on. The limit of INT_MAX / 4 keeps the cast to int in
    // range and ends the loop: the last size tried is 268435456 units.
    for (size_t capacity = 64;; capacity *= 4) {
        if (capacity > INT_MAX / 4)
            return false;
        std::u16string buf(capacity, u'\0');
        const int n = fn(in.c_str(), buf.data(), static_cast<int>(capacity));
        if (n >= 0) {
            buf.resize(static_cast<size_t>(n));
            *out = buf;
            return true;
        }
        // Only a lack of room is worth another round; any other error would come back at every
        // size.
        if (VLIBCErrGet() != ERR_NOT_ENOUGH_MEMORY)
            return false;
    }
}

bool same_ignoring_ascii_case(const std::u16string &a, const std::u16string &b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Decodes one label, pasted whole ("xn--bcher-kva") or not ("bcher-kva").
// The coder turns many strings that are no Punycode into some text: only a
// label that its text encodes back to (but for ASCII case) decodes.
bool decode(const char *label, std::string *text) {
    if (strncasecmp(label, "xn--", 4) == 0)
        label += 4;
    std::u16string in(label, label + std::strlen(label)), out, again;
    for (char16_t &c : in)
        c = static_cast<unsigned char>(c);
    if (!punycode(VLIBCUnicodeStrPunycodeToUtf16, in, &out))
        return false;
    if (in.empty() || !punycode(VLIBCUnicodeStrUTF16ToPunycode, out, &again) ||
        !same_ignoring_ascii_case(in, again)) {
        VLIBCErrSet(ERR_BAD_PARAMETERS);
        return false;
    }
    return utf8_of(out, text);
}

int convert_labels(vexocli::Call &call, bool encode) {
    for (const char *label : call.args) {
        std::u16string in, out;
        std::string text;
        // The reason, if any, is the coder's, not a system call's.
        errno = 0;
        bool ok;
        if (encode) {
            ok = utf16_of(label, &in) && punycode(VLIBCUnicodeStrUTF16ToPunycode, in, &out);
            text.assign(out.begin(), out.end()); // Punycode is ASCII
        } else {
            ok = decode(label, &text);
        }
        if (!ok)
            return vexocli::report_failure(label, encode ? "cannot encode" : "cannot decode");
        text += '\n';
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            return call.error("punycode: cannot write to standard output");
    }
    return std::fflush(stdout) == 0 ? vexocli::kExitOk
                                    : call.error("punycode: cannot write to standard output");
}

int run_encode(vexocli::Call &call) {
    return convert_labels(call, true);
}

int run_decode(vexocli::Call &call) {
    return convert_labels(call, false);
}

// The help literal is broken after \xBC because a hex escape takes every hex digit that follows,
// and the c of "cher" is one.
const vexocli::Command encode_cmd({
    .name = "punycode encode",
    .usage = {"LABEL..."},
    .summary = "Print the Punycode form (RFC 3492) of each UTF-8 LABEL",
    .help = "One line per label.  No \"xn--\" prefix is added: \"b\xC3\xBC"
            "cher\" encodes\n"
            "to \"bcher-kva\".\n"
            "\n"
            "exit status: 0 every label was converted; 2 a label is not valid UTF-8 (the\n"
            "labels before it are printed), or a usage error.\n",
    .min_args = 1,
    .max_args = -1,
    .run = run_encode,
});

const vexocli::Command decode_cmd({
    .name = "punycode decode",
    .usage = {"LABEL..."},
    .summary = "Print the UTF-8 text of each Punycode LABEL",
    .help = "One line per label.  An \"xn--\" prefix (in any case) is removed first:\n"
            "\"xn--bcher-kva\" and \"bcher-kva\" both decode to \"b\xC3\xBC"
            "cher\".  A label\n"
            "decodes only when its text encodes back to it (but for ASCII case).\n"
            "\n"
            "exit status: 0 every label was converted; 2 a label is not valid Punycode\n"
            "(the labels before it are printed), or a usage error.\n",
    .min_args = 1,
    .max_args = -1,
    .run = run_decode,
});

} // namespace
