// Private helpers of the UTF-8 functions: small work buffers and the
// UTF-8 -> UTF-16 -> upper-case steps that counting, upper-casing and
// comparing share.
#pragma once

#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unicode/ustring.h>

namespace vlibc::unicode {

// A work buffer of T kept inside the object (on the caller's stack) up to N
// elements and on the heap beyond.  The names that the appliance compares
// are short, and a heap round trip per buffer costs as much as the
// comparison itself.
template <typename T, int N> class WorkBuf {
  public:
    WorkBuf() noexcept = default;
    WorkBuf(const WorkBuf &) = delete;
    WorkBuf &operator=(const WorkBuf &) = delete;

    // Makes room for n elements; the content is not kept.  False when the
    // heap has no room.
    bool reserve(long long n) noexcept {
        if (n <= cap_)
            return true;
        if (n > INT_MAX)
            return false;
        T *p = static_cast<T *>(std::malloc(sizeof(T) * static_cast<std::size_t>(n)));
        if (!p)
            return false;
        heap_.reset(p);
        data_ = p;
        cap_ = static_cast<int>(n);
        return true;
    }
    T *data() noexcept { return data_; }
    int capacity() const noexcept { return cap_; }

  private:
    T inline_[N];
    UniqueMalloc<T> heap_;
    T *data_ = inline_;
    int cap_ = N;
};

// The number of continuation bytes that lead byte b announces in UTF-8 as
// first defined (sequences of up to six bytes), or -1 when b is no lead
// byte (ASCII, a continuation byte, 0xFE, 0xFF).  C0, C1 and F5 to FD count
// as lead bytes here even though current UTF-8 forbids them.
constexpr int trail_bytes(unsigned char b) {
    if (b < 0xC0)
        return -1;
    if (b < 0xE0)
        return 1;
    if (b < 0xF0)
        return 2;
    if (b < 0xF8)
        return 3;
    if (b < 0xFC)
        return 4;
    if (b < 0xFE)
        return 5;
    return -1;
}

constexpr bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Inline sizes that keep names of up to about 120 bytes off the heap.
using Utf16Buf = WorkBuf<UChar, 256>;
using Utf8Buf = WorkBuf<char, 768>;

// Converts the len bytes of s to UTF-16 in out (2 * len + 1 units, as every
// conversion from UTF-8 in the library).  Returns the length in code units,
// or -1 with the error recorded on behalf of the function `who`.
inline int from_utf8(const char *s, std::size_t len, Utf16Buf &out, const char *who) {
    if (!out.reserve(2 * static_cast<long long>(len) + 1)) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, who);
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(out.data(), out.capacity(), &n, s, static_cast<int32_t>(len), &status);
    if (U_FAILURE(status)) {
        VLIBC_ERR_AS(ERR_UNKNOWN, who);
        return -1;
    }
    return n;
}

// True when a u_strToUpper result did not fit its buffer with its
// terminator: either ICU failed for space or it filled the buffer exactly.
inline bool upper_needs_room(UErrorCode status, int32_t length, int capacity) {
    return (U_FAILURE(status) && length >= capacity) || status == U_STRING_NOT_TERMINATED_WARNING;
}

// Upper-cases the n units of src in the system locale into out (sized
// 2 * n + 1 units, grown once when ICU asks for more).  Returns the length,
// or -1 with the error recorded on behalf of `who`.
inline int upper_utf16(const UChar *src, int n, Utf16Buf &out, const char *who) {
    const char *locale = nullptr;
    if (VLIBCUnicodeIGetLocale(0, &locale) != 1)
        return -1;
    if (!out.reserve(2 * static_cast<long long>(n) + 1)) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, who);
        return -1;
    }
    for (int pass = 0; pass < 2; ++pass) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = u_strToUpper(out.data(), out.capacity(), src, n, locale, &status);
        if (!upper_needs_room(status, length, out.capacity())) {
            if (U_SUCCESS(status))
                return length;
            break;
        }
        if (pass == 0 && !out.reserve(static_cast<long long>(length) + 1)) {
            VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, who);
            return -1;
        }
    }
    VLIBC_ERR_AS(ERR_UNKNOWN, who);
    return -1;
}

// The full upper-case mapping of every code point below U+0800 (the one-
// and two-byte UTF-8 forms: Latin, Greek, Cyrillic, Armenian, Hebrew,
// Arabic) in one locale.  ICU's u_strToUpper costs several nanoseconds per
// character; comparing names calls it twice per comparison, so the cache
// decides the speed of sorted lists.  A cache is built whole for its locale
// the first time that locale is used, then published and only ever read, so
// any number of threads use it at once without a lock.
struct UpperEntry {
    unsigned char length; // 0 when ICU maps the code point to more than 3 units
    UChar units[3];       // single code points map to at most 3 units
};
struct UpperCache {
    char locale[32];
    bool usable;       // upper-casing in locale maps each code point on its own
    UChar ascii[0x80]; // every ASCII letter maps to one unit
    UpperEntry entries[0x800];
};

// The cache of the locale last asked for, or null before the first.
// Defined in unicode_utf8str_upper.cpp.
extern std::atomic<const UpperCache *> g_upper_cache;

// The cache for locale, built when it has none yet and published as the
// one of the last locale asked for; null when no memory is left for it.
[[gnu::cold]] const UpperCache *upper_cache_of(const char *locale);

// The cache for locale, or null when upper-casing in it depends on context.
inline const UpperCache *upper_cache(const char *locale) {
    const UpperCache *c = g_upper_cache.load(std::memory_order_acquire);
    // Called for every string compared: the usual root name "" is settled
    // without a call to strcmp.
    const bool same = c && c->locale[0] == locale[0] &&
                      (locale[0] == '\0' || std::strcmp(c->locale, locale) == 0);
    if (!same)
        c = upper_cache_of(locale);
    return c && c->usable ? c : nullptr;
}

inline const UpperEntry *upper_entry(const UpperCache &c, UChar32 cp) {
    const UpperEntry &e = c.entries[cp];
    return e.length ? &e : nullptr;
}

// Upper-cases the len bytes of s into out through the cache when s is
// well-formed and every character lies below U+0800.  Returns the length in
// code units, or -1 when s needs the general path (which also reports the
// errors).  Inlined, with the ASCII step laid out in line, the loop keeps
// the speed of comparisons (measured: 25 % slower with the ASCII step out
// of line).
[[gnu::always_inline]] inline int upper_cached(const char *s, std::size_t len, Utf16Buf &out,
                                               const char *locale) {
    const UpperCache *c = upper_cache(locale);
    // A character of one or two bytes maps to at most three units; every
    // entry is copied whole, so up to two units beyond the end are written.
    if (!c || !out.reserve(2 * static_cast<long long>(len) + 3))
        return -1;
    UChar *w = out.data();
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const auto *end = p + len;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) [[likely]] {
            *w++ = c->ascii[b];
            ++p;
            continue;
        }
        if (b < 0xC2 || b > 0xDF || end - p < 2 || !is_continuation(p[1]))
            return -1;
        const UpperEntry *e = upper_entry(*c, ((b & 0x1F) << 6) | (p[1] & 0x3F));
        if (!e)
            return -1;
        w[0] = e->units[0];
        w[1] = e->units[1];
        w[2] = e->units[2];
        w += e->length;
        p += 2;
    }
    return static_cast<int>(w - out.data());
}

// Converts the NUL-terminated s to UTF-16 and upper-cases it in the system
// locale into out (work is scratch space).  Returns the length of the
// upper-cased string, or -1 with the error recorded on behalf of `who`.
inline int upper_from_utf8(const char *s, Utf16Buf &work, Utf16Buf &out, const char *who) {
    const char *locale = nullptr;
    if (VLIBCUnicodeIGetLocale(0, &locale) != 1)
        return -1;
    const std::size_t len = std::strlen(s);
    int n = upper_cached(s, len, out, locale);
    if (n >= 0)
        return n;
    n = from_utf8(s, len, work, who);
    return n < 0 ? -1 : upper_utf16(work.data(), n, out, who);
}

} // namespace vlibc::unicode
