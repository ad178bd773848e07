#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_impl.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// Names up to this many bytes are upper-cased here when they are ASCII.
constexpr int kAsciiMax = 256;

// The eight bytes at p, the first in the lowest bits whatever the machine's
// byte order.  A plain load of a type that may alias anything, at any
// alignment: callers read up to 7 bytes past a string's terminator (never
// past its page), which the address sanitizer must not take for an access
// of the string.
using Unaligned64 = std::uint64_t __attribute__((may_alias, aligned(1)));
__attribute__((no_sanitize_address)) inline std::uint64_t load8(const char *p) {
    const std::uint64_t x = *reinterpret_cast<const Unaligned64 *>(p);
    return std::endian::native == std::endian::little ? x : __builtin_bswap64(x);
}

// True when 8 bytes from p lie within p's page (pages have 4 KiB at least).
inline bool word_in_page(const char *p) {
    return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 8;
}

// The high bit of each byte of x from lo to hi.  A byte's high bit is set
// in the first sum when it is lo or above, in the second when it is above
// hi; for ASCII bytes no sum carries into the next byte.
constexpr std::uint64_t in_range(std::uint64_t x, unsigned char lo, unsigned char hi) {
    return ((x + (0x80 - lo) * kOnes) ^ (x + (0x7F - hi) * kOnes)) & kHigh;
}

// The bytes of a word before its first NUL, as a mask (all of them when it
// has none).  The lowest byte that the zero test flags is the first NUL.
constexpr std::uint64_t before_nul(std::uint64_t x) {
    const std::uint64_t zero = (x - kOnes) & ~x & kHigh;
    return zero ? (zero & -zero) / 0x80 - 1 : ~0ULL;
}

// What a walk over two strings found first.
enum class Walk { kEqual, kDiffer, kNotAscii };

// Whether the NUL-terminated a and b are equal but for the case of ASCII
// letters, walked 8 bytes at a time: kEqual, or what ends the walk (the
// first difference, or a byte of 0x80 or above in either string's part
// before it).
__attribute__((no_sanitize_address)) Walk ascii_equal_ignoring_case(const char *a, const char *b) {
    for (;;) {
        if (word_in_page(a) && word_in_page(b)) {
            const std::uint64_t x = load8(a), y = load8(b);
            const std::uint64_t mx = before_nul(x), my = before_nul(y);
            if (((x & mx) | (y & my)) & kHigh)
                return Walk::kNotAscii;
            // Letters folded to lower case; the bytes after a NUL are not
            // the strings' and are left out.
            const std::uint64_t fx = x | in_range(x, 'A', 'Z') >> 2;
            const std::uint64_t fy = y | in_range(y, 'A', 'Z') >> 2;
            if (mx != my || ((fx ^ fy) & mx) != 0)
                return Walk::kDiffer;
            if (mx != ~0ULL)
                return Walk::kEqual;
            a += 8;
            b += 8;
            continue;
        }
        // Near the end of a page: a byte at a time.
        const std::uint64_t x = static_cast<unsigned char>(*a++);
        const std::uint64_t y = static_cast<unsigned char>(*b++);
        if (((x | y) & 0x80) != 0)
            return Walk::kNotAscii;
        if ((x | in_range(x, 'A', 'Z') >> 2) != (y | in_range(y, 'A', 'Z') >> 2))
            return Walk::kDiffer;
        if (x == 0)
            return Walk::kEqual;
    }
}

// The UTF-16 of the NUL-terminated ASCII s with 'a' to 'z' made upper case,
// into out of kAsciiMax units: its length, or -1 when s holds a byte of
// 0x80 or above or is longer.
__attribute__((no_sanitize_address)) int ascii_upper_utf16(const char *s, UChar *out) {
    int n = 0;
    for (;;) {
        if (word_in_page(s) && n + 8 <= kAsciiMax) {
            const std::uint64_t x = load8(s);
            const std::uint64_t mine = before_nul(x);
            if ((x & kHigh & mine) != 0)
                return -1;
            const std::uint64_t upper = x ^ (in_range(x, 'a', 'z') & mine) >> 2;
            // Back in memory order, then each byte widened to a unit.
            const std::uint64_t stored =
                std::endian::native == std::endian::little ? upper : __builtin_bswap64(upper);
            unsigned char bytes[8];
            std::memcpy(bytes, &stored, 8);
            for (int k = 0; k < 8; ++k)
                out[n + k] = bytes[k];
            if (mine != ~0ULL)
                return n + std::countr_one(mine) / 8;
            s += 8;
            n += 8;
            continue;
        }
        const auto c = static_cast<unsigned char>(*s++);
        if (c == 0)
            return n;
        if (c >= 0x80 || n == kAsciiMax)
            return -1;
        out[n++] = static_cast<UChar>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    }
}

// True when ASCII letters upper-case to ASCII, one for one, in locale: in
// all but the Turkic ones, where 'i' becomes a dotted capital (none of them
// is a supported name, but the name is the caller's buffer).
bool ascii_upper_is_plain(const char *locale) {
    return std::strncmp(locale, "tr", 2) != 0 && std::strncmp(locale, "az", 2) != 0;
}

int order(UCollationResult r) {
    switch (r) {
    case UCOL_LESS:
        return -1;
    case UCOL_EQUAL:
        return 0;
    default:
        return 1;
    }
}

// Both strings upper-cased in the system locale through ICU, then collated.
int compare_through_icu(UCollator *collator, const char *a, const char *b) {
    // Names are short: all three work buffers normally stay on the stack.
    vlibc::unicode::Utf16Buf work, upper_a, upper_b;
    const int na = vlibc::unicode::upper_from_utf8(a, work, upper_a, VLIBC_SOURCE);
    if (na < 0)
        return -2;
    const int nb = vlibc::unicode::upper_from_utf8(b, work, upper_b, VLIBC_SOURCE);
    if (nb < 0)
        return -2;
    return order(ucol_strcoll(collator, upper_a.data(), na, upper_b.data(), nb));
}

} // namespace

int VLIBCUnicodeUTF8StrCaseCmp(const char *a, const char *b) {
    if (!a || !b) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -2;
    }
    UCollator *collator = VLIBCUnicodeIOpenCollator();
    if (!collator)
        return -2;
    // ASCII names are upper-cased here, as the locale's mapping would; when
    // they are equal but for case, their upper-cased forms are the same
    // string, which the collator finds equal.
    const Walk walk = ascii_equal_ignoring_case(a, b);
    const char *locale = nullptr;
    if (walk != Walk::kNotAscii && VLIBCUnicodeIGetLocale(0, &locale) == 1 &&
        ascii_upper_is_plain(locale)) {
        if (walk == Walk::kEqual)
            return 0;
        UChar ascii_a[kAsciiMax], ascii_b[kAsciiMax];
        const int na = ascii_upper_utf16(a, ascii_a);
        const int nb = na >= 0 ? ascii_upper_utf16(b, ascii_b) : -1;
        if (nb >= 0)
            return order(ucol_strcoll(collator, ascii_a, na, ascii_b, nb));
    }
    return compare_through_icu(collator, a, b);
}
