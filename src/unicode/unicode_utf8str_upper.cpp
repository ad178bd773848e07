/*
 * Upper-cases a UTF-8 string in the system locale by way of UTF-16, and holds the upper-case cache
 * that the comparison also uses. The result is built in a work buffer and copied out only when it
 * fits with its NUL.
 */
#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_impl.hpp"

#include <cstring>

namespace vlibc::unicode {
// Zeroed, so keyed is false and the first lookup fills it.
UpperCache g_upper_cache{};
} // namespace vlibc::unicode

int VLIBCUnicodeUTF8StrUpper(const char *source, char *destination, int size) {
    if (!source || size < 0 || (size > 0 && !destination)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (!*source) {
        if (size > 0)
            *destination = '\0';
        return 0;
    }
    vlibc::unicode::Utf16Buf work, upper;
    int n = vlibc::unicode::upper_from_utf8(source, work, upper, VLIBC_SOURCE);
    if (n < 0)
        return -1;
    vlibc::unicode::Utf8Buf utf8;
    // A UTF-16 unit takes at most three UTF-8 bytes, so this always leaves room for the NUL.
    if (!utf8.reserve(6LL * n + 1)) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(utf8.data(), utf8.capacity(), &length, upper.data(), n, &status);
    if (U_FAILURE(status)) {
        VLIBC_ERR(ERR_UNKNOWN);
        return -1;
    }
    // A 4-byte result needs size 5; with size 4 the destination becomes empty, yet 4 is still
    // returned.
    if (size > 0) {
        // Too small a destination is emptied rather than cut, so that a
        // caller never mistakes a partial name for the whole.
        if (length < size) {
            std::memcpy(destination, utf8.data(), static_cast<size_t>(length));
            destination[length] = '\0';
        } else {
            destination[0] = '\0';
        }
    }
    return length;
}
