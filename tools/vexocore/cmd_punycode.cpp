// vexocore punycode encode|decode LABEL...: the Punycode form of labels and
// back.
#include "command.hpp"

#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kHelp[] =
    "usage: vexocore punycode encode LABEL...\n"
    "       vexocore punycode decode LABEL...\n"
    "\n"
    "Prints the Punycode form (RFC 3492) of each UTF-8 LABEL (encode), or the\n"
    "UTF-8 text of each Punycode LABEL (decode), one line each.  No \"xn--\"\n"
    "prefix is added or removed: \"bücher\" encodes to \"bcher-kva\".\n"
    "\n"
    "exit status: 0 every label was converted; 2 a label is not valid UTF-8 or\n"
    "not valid Punycode (the labels before it are printed), or a usage error.\n";

constexpr int kUtf16 = 1;

// UTF-8 to UTF-16 units through the library's UTF-16 converter, which
// writes a byte-order mark first.  False when s is not UTF-8.
bool utf16_of(const char *s, std::u16string *out) {
    const int n = VLIBCUnicodeStrUTF8ToCP(kUtf16, s, nullptr, 0);
    if (n < 0 || n == INT_MAX)
        return false;
    std::string bytes(static_cast<size_t>(n) + 1, '\0');
    if (VLIBCUnicodeStrUTF8ToCP(kUtf16, s, bytes.data(), n + 1) != n)
        return false;
    out->clear();
    const bool big_endian = n >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE;
    for (int i = n >= 2 ? 2 : 0; i + 1 < n; i += 2) {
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
    bytes.append(2, '\0');
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const int n = VLIBCUnicodeStrUTF16ToUTF8(src, nullptr, 0);
    if (n < 0 || n == INT_MAX)
        return false;
    out->assign(static_cast<size_t>(n) + 1, '\0');
    if (VLIBCUnicodeStrUTF16ToUTF8(src, out->data(), n + 1) != n)
        return false;
    out->resize(static_cast<size_t>(n));
    return true;
}

// Runs a Punycode function with a destination that grows until the result
// fits.
bool punycode(int (*fn)(const UChar *, UChar *, int), const std::u16string &in,
              std::u16string *out) {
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
        if (VLIBCErrGet() != ERR_NOT_ENOUGH_MEMORY)
            return false;
    }
}

int main_punycode(int argc, char **argv) {
    if (argc >= 2 && vexocli::is_help(argv[1])) {
        std::fputs(kHelp, stdout);
        return vexocli::kExitOk;
    }
    const bool encode = argc >= 2 && !std::strcmp(argv[1], "encode");
    if (argc < 3 || (!encode && std::strcmp(argv[1], "decode") != 0))
        return vexocli::usage_error("punycode: encode or decode and a LABEL are needed "
                                    "(see vexocore punycode --help)");
    for (int i = 2; i < argc; ++i) {
        std::u16string in, out;
        std::string text;
        bool ok;
        if (encode) {
            ok = utf16_of(argv[i], &in) && punycode(VLIBCUnicodeStrUTF16ToPunycode, in, &out);
            text.assign(out.begin(), out.end()); // Punycode is ASCII
        } else {
            in.assign(argv[i], argv[i] + std::strlen(argv[i]));
            for (char16_t &c : in)
                c = static_cast<unsigned char>(c);
            ok = punycode(VLIBCUnicodeStrPunycodeToUtf16, in, &out) && utf8_of(out, &text);
        }
        if (!ok)
            return vexocli::fail(argv[i]);
        text += '\n';
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            return vexocli::usage_error("punycode: cannot write to standard output");
    }
    return std::fflush(stdout) == 0
               ? vexocli::kExitOk
               : vexocli::usage_error("punycode: cannot write to standard output");
}

const vexocli::Command cmd("punycode", "punycode encode|decode LABEL...  Punycode of labels",
                           &main_punycode);

} // namespace
