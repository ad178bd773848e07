// Private helpers of the UTF-8 functions: small work buffers and the
// UTF-8 -> UTF-16 -> upper-case steps that counting, upper-casing and
// comparing share.
#pragma once

#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"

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

// Converts the NUL-terminated s to UTF-16 (in work) and upper-cases it into
// out.  Returns the length of the upper-cased string, or -1 as above.
inline int upper_from_utf8(const char *s, Utf16Buf &work, Utf16Buf &out, const char *who) {
    int n = from_utf8(s, std::strlen(s), work, who);
    return n < 0 ? -1 : upper_utf16(work.data(), n, out, who);
}

} // namespace vlibc::unicode
