#include "platform/icu_punycode.hpp"
#include "platform/icu_shim.hpp"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace vlibc::platform {
namespace {

// Walks the code points of a UTF-16 string that has been checked for
// unpaired surrogates.
template <typename F> void for_each_code_point(const UChar *s, int32_t n, F f) {
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT_UNSAFE(s, i, c);
        f(c);
    }
}

} // namespace

int32_t icu_str_to_punycode(const UChar *src, int32_t srcLength, UChar *dest, int32_t destCapacity,
                            UErrorCode *status) {
    using namespace punycode;
    if (!accept(src, &srcLength, dest, destCapacity, status))
        return 0;

    // The basic code points first, as they are, then the delimiter when
    // there were any.  Output beyond the capacity is counted, not written.
    int64_t out = 0, points = 0;
    auto emit = [&](char16_t c) {
        if (out < destCapacity)
            dest[out] = c;
        ++out;
    };
    for (int32_t i = 0; i < srcLength; ++i) {
        const UChar c = src[i];
        if (U16_IS_LEAD(c) && i + 1 < srcLength && U16_IS_TRAIL(src[i + 1])) {
            ++i;
        } else if (U16_IS_SURROGATE(c)) {
            *status = U_INVALID_CHAR_FOUND;
            return 0;
        } else if (c < 0x80) {
            emit(c);
        }
        ++points;
    }
    const int64_t basic = out;
    if (basic > 0)
        emit(kDelimiter);

    // Each round encodes the next larger code point n at every position
    // where it occurs (RFC 3492, section 6.3).
    int64_t n = kInitialN, delta = 0, bias = kInitialBias, handled = basic;
    while (handled < points) {
        int64_t m = 0x110000;
        for_each_code_point(src, srcLength, [&](UChar32 c) {
            if (c >= n && c < m)
                m = c;
        });
        if (m - n > (kMaxInt - delta) / (handled + 1)) {
            *status = U_INDEX_OUTOFBOUNDS_ERROR;
            return 0;
        }
        delta += (m - n) * (handled + 1);
        n = m;
        bool overflow = false;
        for_each_code_point(src, srcLength, [&](UChar32 c) {
            if (c < n && ++delta > kMaxInt)
                overflow = true;
            if (c != n)
                return;
            int64_t q = delta;
            for (int64_t k = kBase;; k += kBase) {
                const int64_t t = threshold(k, bias);
                if (q < t)
                    break;
                emit(digit_char(t + (q - t) % (kBase - t)));
                q = (q - t) / (kBase - t);
            }
            emit(digit_char(q));
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        });
        if (overflow || out > kMaxInt) {
            *status = U_INDEX_OUTOFBOUNDS_ERROR;
            return 0;
        }
        ++delta;
        ++n;
    }
    return terminate(dest, destCapacity, static_cast<int32_t>(out), status);
}

} // namespace vlibc::platform
