// Feeds arbitrary bytes to the UTF-8 functions and checks what they promise
// of each other: positions stay inside the string, what ICU accepts the byte
// check accepts, an upper-cased string is the whole-string ICU mapping (the
// per-character cache must not change it), comparisons are antisymmetric.
//
// Input: byte 0 picks the step and cut counts; the rest is the first name up
// to a NUL, then the second name up to the next NUL; the same bytes read as
// 16-bit units drive the UTF-16 upper-casing.
#include "fuzz_target.hpp"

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

// A NUL-terminated copy in a block of exactly its size, so that ASan sees
// any read past the terminator.
struct Exact {
    char *p;
    size_t len;
    Exact(const uint8_t *data, size_t size)
        : p(static_cast<char *>(std::malloc(size + 1))), len(size) {
        if (size)
            std::memcpy(p, data, size);
        p[size] = '\0';
    }
    ~Exact() { std::free(p); }
    Exact(const Exact &) = delete;
    Exact &operator=(const Exact &) = delete;
};

// Standard UTF-8 (already accepted by ICU) to UTF-16.
std::u16string utf16_of(const char *s) {
    std::u16string out;
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        uint32_t cp;
        int trail;
        if (*p < 0x80) {
            cp = *p;
            trail = 0;
        } else if (*p < 0xE0) {
            cp = *p & 0x1F;
            trail = 1;
        } else if (*p < 0xF0) {
            cp = *p & 0x0F;
            trail = 2;
        } else {
            cp = *p & 0x07;
            trail = 3;
        }
        ++p;
        for (; trail > 0; --trail)
            cp = (cp << 6) | (*p++ & 0x3F);
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD7C0 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

void walkers(const Exact &s, int n) {
    int valid = VLIBCUnicodeIsUTF8(s.p);
    check(valid == 0 || valid == 1);
    for (int k = 1; k <= n; ++k) {
        char *p = VLIBCUnicodeUTF8ForwardNChar(s.p, k);
        check(p && p >= s.p && p <= s.p + std::strlen(s.p));
    }
    int count = VLIBCUnicodeUTF8StrCountChar(s.p);
    if (count < 0)
        return;
    check(valid == 1);
    const size_t len = std::strlen(s.p);
    if (count > 0)
        check(VLIBCUnicodeUTF8ForwardNChar(s.p, count) == s.p + len);
    if (count > 1)
        check(VLIBCUnicodeUTF8ForwardNChar(s.p, count - 1) < s.p + len);
}

void upper(const Exact &s) {
    const int count = VLIBCUnicodeUTF8StrCountChar(s.p);
    const int n = VLIBCUnicodeUTF8StrUpper(s.p, nullptr, 0);
    check((n >= 0) == (count >= 0));
    if (n < 0)
        return;
    std::vector<char> out(static_cast<size_t>(n) + 1, 'x');
    check(VLIBCUnicodeUTF8StrUpper(s.p, out.data(), n + 1) == n);
    check(std::strlen(out.data()) == static_cast<size_t>(n));
    check(VLIBCUnicodeUTF8StrCountChar(out.data()) >= 0);
    if (n > 0) {
        check(VLIBCUnicodeUTF8StrUpper(s.p, out.data(), n) == n);
        check(out[0] == '\0');
        check(VLIBCUnicodeUTF8StrUpper(s.p, out.data(), n + 1) == n);
    }
    // The same text upper-cased by ICU as a whole string, in UTF-16.
    std::u16string source = utf16_of(s.p);
    auto *buf = static_cast<UChar *>(std::malloc(sizeof(UChar)));
    const int m = VLIBCUnicodeIUTF16StrUpper(source.c_str(), &buf, 1);
    check(m >= 0 && std::u16string(buf, static_cast<size_t>(m)) == utf16_of(out.data()));
    std::free(buf);
}

void compare(const Exact &a, const Exact &b) {
    const int ab = VLIBCUnicodeUTF8StrCaseCmp(a.p, b.p);
    const int ba = VLIBCUnicodeUTF8StrCaseCmp(b.p, a.p);
    check(ab >= -2 && ab <= 1);
    const bool valid =
        VLIBCUnicodeUTF8StrCountChar(a.p) >= 0 && VLIBCUnicodeUTF8StrCountChar(b.p) >= 0;
    check((ab != -2) == valid);
    if (valid) {
        check(ba == -ab);
        check(VLIBCUnicodeUTF8StrCaseCmp(a.p, a.p) == 0);
    }
}

void shorten(const Exact &s, int most) {
    static const char suffix[] = "\xE2\x80\xA6"; // one character
    std::vector<char> dst(6 * static_cast<size_t>(most) + sizeof suffix, 'x');
    const int r = VLIBCUnicodeUTF8ShortenStr(s.p, most, suffix, dst.data(), dst.size());
    check(r == 0 || r == 1);
    if (r == 1)
        check(VLIBCUnicodeUTF8StrCountChar(dst.data()) == most + 1);
}

void utf16_upper(const uint8_t *data, size_t size, int capacity) {
    std::vector<UChar> units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<UChar>(data[i] | data[i + 1] << 8));
    units.push_back(0);
    auto *buf = static_cast<UChar *>(std::malloc(sizeof(UChar) * static_cast<size_t>(capacity)));
    const int n = VLIBCUnicodeIUTF16StrUpper(units.data(), &buf, capacity);
    if (n >= 0)
        check(buf[n] == 0);
    std::free(buf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const int steps = (data[0] & 0x0F) + 1;
    const int most = (data[0] >> 4) + 1;
    const uint8_t *rest = data + 1;
    const size_t rest_size = size - 1;
    const auto *nul = static_cast<const uint8_t *>(std::memchr(rest, 0, rest_size));
    const size_t a_len = nul ? static_cast<size_t>(nul - rest) : rest_size;
    const uint8_t *b_start = nul ? nul + 1 : rest + rest_size;
    const auto *nul2 = static_cast<const uint8_t *>(
        std::memchr(b_start, 0, static_cast<size_t>(rest + rest_size - b_start)));
    const size_t b_len = static_cast<size_t>((nul2 ? nul2 : rest + rest_size) - b_start);

    Exact a(rest, a_len), b(b_start, b_len);
    walkers(a, steps);
    walkers(b, steps);
    upper(a);
    compare(a, b);
    shorten(a, most);
    utf16_upper(rest, rest_size, steps);
    return 0;
}
