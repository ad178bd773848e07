#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_impl.hpp"

#include <cstdlib>

using vlibc::unicode::upper_needs_room;

int VLIBCUnicodeIUTF16StrUpper(const UChar *source, UChar **buffer, int capacity) {
    if (!source || !buffer || capacity < 1) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const char *locale = nullptr;
    if (VLIBCUnicodeIGetLocale(0, &locale) != 1)
        return -1;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToUpper(*buffer, capacity, source, -1, locale, &status);
    // A result that exactly fills the buffer has no terminator: callers read
    // the buffer as a string, so it is grown like one that did not fit.
    if (!upper_needs_room(status, length, capacity)) {
        if (U_SUCCESS(status))
            return length;
        VLIBC_ERR(ERR_UNKNOWN);
        return -1;
    }
    auto *grown = static_cast<UChar *>(
        std::realloc(*buffer, sizeof(UChar) * (static_cast<size_t>(length) + 1)));
    if (!grown) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    *buffer = grown;
    status = U_ZERO_ERROR;
    length = u_strToUpper(*buffer, length + 1, source, -1, locale, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        VLIBC_ERR(ERR_UNKNOWN);
        return -1;
    }
    return length;
}
