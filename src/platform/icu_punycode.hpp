// The Bootstring parameters of Punycode (RFC 3492, section 5) and the steps
// that the encoder and the decoder share.
#pragma once

#include <cstdint>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace vlibc::platform::punycode {

constexpr int64_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr int64_t kInitialBias = 72, kInitialN = 0x80;
constexpr char16_t kDelimiter = u'-';
// Deltas and positions stay below this, as in ICU's coder, so that every
// intermediate product fits comfortably in 64 bits.
constexpr int64_t kMaxInt = 0x7FFFFFFF;

// Bias adaptation (RFC 3492, section 6.1).
constexpr int64_t adapt(int64_t delta, int64_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    int64_t k = 0;
    for (; delta > ((kBase - kTMin) * kTMax) / 2; k += kBase)
        delta /= kBase - kTMin;
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// The threshold t of digit position k.
constexpr int64_t threshold(int64_t k, int64_t bias) {
    return k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
}

// 0 to 25 are 'a' to 'z', 26 to 35 are '0' to '9'.
constexpr char16_t digit_char(int64_t d) {
    return static_cast<char16_t>(d < 26 ? u'a' + d : u'0' + (d - 26));
}

// The value of a Punycode digit (either case), or -1.
constexpr int digit_value(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 26;
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    return -1;
}

// The argument checks of the coders, as ICU's: false to return 0 at once
// (a failure already in *status, or U_ILLEGAL_ARGUMENT_ERROR set); a
// srcLength of -1 becomes the length of the NUL-terminated src.
inline bool accept(const UChar *src, int32_t *srcLength, const UChar *dest, int32_t destCapacity,
                   UErrorCode *status) {
    if (!status || U_FAILURE(*status))
        return false;
    if (!src || *srcLength < -1 || destCapacity < 0 || (!dest && destCapacity != 0)) {
        *status = U_ILLEGAL_ARGUMENT_ERROR;
        return false;
    }
    if (*srcLength == -1)
        *srcLength = u_strlen(src);
    return true;
}

// Ends a result of length units in dest as ICU's functions do: a NUL when
// there is room for it; U_STRING_NOT_TERMINATED_WARNING when the result
// fills dest exactly; U_BUFFER_OVERFLOW_ERROR when it does not fit.
inline int32_t terminate(UChar *dest, int32_t capacity, int32_t length, UErrorCode *status) {
    if (length < capacity)
        dest[length] = 0;
    else
        *status = length == capacity ? U_STRING_NOT_TERMINATED_WARNING : U_BUFFER_OVERFLOW_ERROR;
    return length;
}

} // namespace vlibc::platform::punycode
