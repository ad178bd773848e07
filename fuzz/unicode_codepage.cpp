// Feeds arbitrary 16-bit units to the Punycode coder and arbitrary bytes to
// the UTF-16 reader, and checks them against what they promise: decoding
// and encoding round-trip, results fit the capacity they were given or fail
// with ERR_NOT_ENOUGH_MEMORY, failures carry the codes of their kind, and
// the UTF-16 reader gives what a plain decoder of the marked units gives.
//
// Input: byte 0 is the small capacity to try; the rest, read as
// little-endian units up to a zero unit, is the Punycode source, and the
// same bytes up to a zero unit are the UTF-16 source.
#include "fuzz_target.hpp"

#include <vexocore/error.h>
#include <vexocore/unicode.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// A block of exactly n units, so that ASan sees a write or read beyond it.
struct Units {
    UChar *p;
    explicit Units(size_t n) : p(static_cast<UChar *>(std::malloc(sizeof(UChar) * (n ? n : 1)))) {}
    ~Units() { std::free(p); }
    Units(const Units &) = delete;
    Units &operator=(const Units &) = delete;
};

using Coder = int (*)(const UChar *, UChar *, int);

// Runs fn on s (copied into an exact block with its terminator) with the
// given capacity; the result in *out when it succeeds.
int code(Coder fn, const std::u16string &s, int capacity, std::u16string *out) {
    Units src(s.size() + 1), dst(static_cast<size_t>(capacity));
    std::memcpy(src.p, s.data(), sizeof(UChar) * s.size());
    src.p[s.size()] = 0;
    const int n = fn(src.p, capacity ? dst.p : nullptr, capacity);
    if (n >= 0) {
        check(n < capacity && dst.p[n] == 0);
        out->assign(reinterpret_cast<const char16_t *>(dst.p), static_cast<size_t>(n));
    }
    return n;
}

bool has_unpaired_surrogate(const std::u16string &s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF)
            ++i;
        else if (s[i] >= 0xD800 && s[i] <= 0xDFFF)
            return true;
    }
    return false;
}

void punycode(const std::u16string &s, int small) {
    // Every result fits in this many units: a digit divides a delta below
    // 2^31 by at least 10, and each code point takes one delta.
    const int big = static_cast<int>(12 * s.size() + 16);
    std::u16string decoded, encoded, again, tiny;
    int n = code(VLIBCUnicodeStrPunycodeToUtf16, s, big, &decoded);
    if (n < 0) {
        check(VLIBCErrGet() == ERR_BAD_PARAMETERS || VLIBCErrGet() == ERR_UNKNOWN);
    } else {
        const int m = code(VLIBCUnicodeStrPunycodeToUtf16, s, small, &tiny);
        check(m == n ? tiny == decoded : (m == -1 && VLIBCErrGet() == ERR_NOT_ENOUGH_MEMORY));
        check(code(VLIBCUnicodeStrUTF16ToPunycode, decoded, big, &encoded) >= 0);
        check(code(VLIBCUnicodeStrPunycodeToUtf16, encoded, big, &again) >= 0 && again == decoded);
    }
    // The same units as text to encode.
    n = code(VLIBCUnicodeStrUTF16ToPunycode, s, big, &encoded);
    check((n < 0) == has_unpaired_surrogate(s));
    if (n < 0) {
        check(VLIBCErrGet() == ERR_BAD_PARAMETERS);
        return;
    }
    for (char16_t c : encoded)
        check(c < 0x80);
    check(code(VLIBCUnicodeStrPunycodeToUtf16, encoded, big, &again) >= 0 && again == s);
    const int m = code(VLIBCUnicodeStrUTF16ToPunycode, s, small, &tiny);
    check(m == n ? tiny == encoded : (m == -1 && VLIBCErrGet() == ERR_NOT_ENOUGH_MEMORY));
}

void append_utf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-8 of the units after the mark, an unpaired surrogate as U+FFFD.
std::string reference_utf8(const std::vector<uint16_t> &units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            append_utf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
        }
    }
    return out;
}

void utf16_reader(const uint8_t *data, size_t size, int small) {
    // The source in an exact block that ends with its zero unit.
    size_t len = 0;
    while (len + 1 < size && (data[len] != 0 || data[len + 1] != 0))
        len += 2;
    std::vector<unsigned char> src(data, data + len);
    src.push_back(0);
    src.push_back(0);
    const int n = VLIBCUnicodeStrUTF16ToUTF8(src.data(), nullptr, 0);
    const bool le = len >= 2 && src[0] == 0xFF && src[1] == 0xFE;
    const bool be = len >= 2 && src[0] == 0xFE && src[1] == 0xFF;
    if (!le && !be) {
        check(n == -1 && VLIBCErrGet() == ERR_OUT_OF_MEMORY);
        return;
    }
    std::vector<uint16_t> units;
    for (size_t i = 2; i < len; i += 2)
        units.push_back(
            static_cast<uint16_t>(le ? src[i] | src[i + 1] << 8 : src[i] << 8 | src[i + 1]));
    const std::string expected = reference_utf8(units);
    check(n == static_cast<int>(expected.size()));
    std::vector<char> out(static_cast<size_t>(small) + 1, 'x');
    const int m = VLIBCUnicodeStrUTF16ToUTF8(src.data(), out.data(), small + 1);
    check(m == n);
    check(n < small + 1 ? std::string(out.data()) == expected : out[0] == '\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const int small = data[0];
    ++data;
    --size;
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const auto u = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (u == 0)
            break;
        units += u;
    }
    punycode(units, small);
    utf16_reader(data, size, small);
    return 0;
}
