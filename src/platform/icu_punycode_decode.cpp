/*
 * Decodes Punycode into UTF-16. The basic prefix goes into an array of code points, then each
 * digit group yields a delta that fixes both the next code point and its place in that array. The
 * finished array is converted into dest last, where units beyond the capacity are counted but not
 * written, so the caller still learns the full length.
 */
#include "platform/icu_punycode.hpp"
#include "platform/icu_shim.hpp"

#include "internal/vlibc.hpp"

#include <cstdlib>
#include <cstring>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace vlibc::platform {

int32_t icu_str_from_punycode(const UChar *src, int32_t srcLength, UChar *dest,
                              int32_t destCapacity, UErrorCode *status) {
    using namespace punycode;
    if (!accept(src, &srcLength, dest, destCapacity, status))
        return 0;

    // Everything before the last delimiter is basic code points, copied.
    int32_t basic = srcLength;
    while (basic > 0 && src[basic - 1] != kDelimiter)
        --basic;
    // Drops the delimiter itself: "ab-c" gives 2. If the last delimiter is the first unit, this
    // gives 0 and the digit loop then rejects it.
    basic = basic > 0 ? basic - 1 : 0;
    for (int32_t j = 0; j < basic; ++j) {
        if (src[j] >= 0x80) {
            *status = U_INVALID_CHAR_FOUND;
            return 0;
        }
    }

    // Every code point of the result takes at least one unit of the source,
    // so srcLength code points always suffice.  Labels are short: they stay
    // on the stack.
    UChar32 local[256];
    UniqueMalloc<UChar32> heap;
    UChar32 *cps = local;
    if (srcLength > 256) {
        heap.reset(static_cast<UChar32 *>(
            std::malloc(sizeof(UChar32) * static_cast<std::size_t>(srcLength))));
        if (!heap) {
            *status = U_MEMORY_ALLOCATION_ERROR;
            return 0;
        }
        cps = heap.get();
    }
    int64_t count = 0;
    for (; count < basic; ++count)
        cps[count] = src[count];

    // Each group of digits is a generalised variable-length integer: the
    // delta to the next insertion (RFC 3492, section 6.2).
    int64_t n = kInitialN, i = 0, bias = kInitialBias;
    for (int32_t in = basic > 0 ? basic + 1 : 0; in < srcLength;) {
        const int64_t old_i = i;
        for (int64_t w = 1, k = kBase;; k += kBase) {
            if (in >= srcLength) {
                *status = U_ILLEGAL_CHAR_FOUND;
                return 0;
            }
            const int digit = digit_value(src[in++]);
            if (digit < 0) {
                *status = U_INVALID_CHAR_FOUND;
                return 0;
            }
            // Tested by division before the multiplication, so i never passes kMaxInt.
            if (digit > (kMaxInt - i) / w) {
                *status = U_ILLEGAL_CHAR_FOUND;
                return 0;
            }
            i += digit * w;
            const int64_t t = threshold(k, bias);
            // A digit below the threshold ends the group.
            if (digit < t)
                break;
            if (w > kMaxInt / (kBase - t)) {
                *status = U_ILLEGAL_CHAR_FOUND;
                return 0;
            }
            w *= kBase - t;
        }
        bias = adapt(i - old_i, count + 1, old_i == 0);
        // The new length is count + 1, and each full pass over those positions raises n by one.
        // With count 2 and i 7, n grows by 2 and the insertion position is 1.
        n += i / (count + 1);
        i %= count + 1;
        if (n > 0x10FFFF || U_IS_SURROGATE(n)) {
            *status = U_ILLEGAL_CHAR_FOUND;
            return 0;
        }
        std::memmove(cps + i + 1, cps + i, sizeof(UChar32) * static_cast<std::size_t>(count - i));
        // Stepping past the new code point makes the next delta count from there.
        cps[i++] = static_cast<UChar32>(n);
        ++count;
    }

    int64_t out = 0;
    for (int64_t j = 0; j < count; ++j) {
        const UChar32 c = cps[j];
        if (U_IS_BMP(c)) {
            if (out < destCapacity)
                dest[out] = static_cast<UChar>(c);
            ++out;
        } else {
            // A surrogate pair is written whole or not at all; with one unit left only the count
            // advances.
            if (out + 1 < destCapacity) {
                dest[out] = U16_LEAD(c);
                dest[out + 1] = U16_TRAIL(c);
            }
            out += 2;
        }
    }
    if (out > kMaxInt) {
        *status = U_INDEX_OUTOFBOUNDS_ERROR;
        return 0;
    }
    return terminate(dest, destCapacity, static_cast<int32_t>(out), status);
}

} // namespace vlibc::platform
