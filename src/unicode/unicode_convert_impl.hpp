// Private helpers of the code-page conversions and Punycode: the
// destination rule, the UTF-16 -> UTF-8 step that ends the conversions to
// UTF-8, and the translation of ICU's status into the library's codes.
#pragma once

#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_impl.hpp"

#include <cstring>
#include <unicode/ustring.h>

namespace vlibc::unicode {

// The converter name of code page n (defined in unicode_open_convertor.cpp),
// or null for a number outside the table.
const char *converter_name(int n);

// The destination rule: copies the length bytes of result and a NUL when
// they fit in size bytes, else leaves destination empty; size 0 only
// measures.  Returns length.
inline int deliver(const char *result, int length, char *destination, int size) {
    if (size > 0) {
        if (length < size) {
            std::memcpy(destination, result, static_cast<std::size_t>(length));
            destination[length] = '\0';
        } else {
            destination[0] = '\0';
        }
    }
    return length;
}

// The start that the string conversions to and from code page n share: the
// argument checks, and code page 0 (UTF-8 itself) delivered as it stands.
// Returns code page n's converter with source's length in *len, or null with
// the call's result in *result (the length delivered, or -1 with the error
// recorded on behalf of who).
inline UConverter *open_str_conversion(int n, const char *source, char *destination, int size,
                                       std::size_t *len, int *result, const char *who) {
    *result = -1;
    if (!source || size < 0 || (size > 0 && !destination)) {
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, who);
        return nullptr;
    }
    *len = std::strlen(source);
    if (n == 0) {
        if (*len > INT_MAX)
            VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, who);
        else
            *result = deliver(source, static_cast<int>(*len), destination, size);
        return nullptr;
    }
    return VLIBCUnicodeIOpenConvertor(n);
}

// Converts the n units of u to UTF-8 under the destination rule (6 bytes
// per unit, as ICU may need at most 3).  A destination that holds that
// much takes the result directly; otherwise it goes through a work buffer,
// so that a destination that is too small is never left with part of it.
// Returns the UTF-8 length, or -1 with the error recorded on behalf of who.
inline int utf16_to_destination(const UChar *u, int n, char *destination, int size,
                                const char *who) {
    const long long need = 6LL * n + 1;
    Utf8Buf work;
    char *out = destination;
    if (size < need) {
        if (!work.reserve(need)) {
            VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, who);
            return -1;
        }
        out = work.data();
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(out, static_cast<int32_t>(need), &length, u, n, &status);
    if (U_FAILURE(status)) {
        VLIBC_ERR_AS(ERR_UNKNOWN, who);
        return -1;
    }
    return out == destination ? length : deliver(out, length, destination, size);
}

// Converts the source bytes of length len with cnv into out, sized
// 2 * len + 1 units.  Tables with one-way mappings to several code points
// (Apple's transcoding hints: up to 5 units for 2 bytes) may need more: the
// buffer then grows to the length ICU reports.  Returns the length in
// units, or -1 with the error recorded on behalf of who.
inline int to_utf16(UConverter *cnv, const char *source, long long len, Utf16Buf &out,
                    const char *who) {
    long long need = 2 * len + 1;
    for (int pass = 0; pass < 2; ++pass) {
        if (len > INT32_MAX || !out.reserve(need)) {
            VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, who);
            return -1;
        }
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(cnv, out.data(), out.capacity(), source,
                                        static_cast<int32_t>(len), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR || pass == 1) {
            if (U_FAILURE(status))
                break;
            return n;
        }
        need = static_cast<long long>(n) + 1;
    }
    VLIBC_ERR_AS(ERR_UNKNOWN, who);
    return -1;
}

// The library's result for an ICU Punycode status: the length on success,
// else -1 with the code recorded on behalf of who.
inline int punycode_result(UErrorCode status, int32_t length, const char *who) {
    int code;
    switch (status) {
    case U_ZERO_ERROR:
        return length;
    case U_ILLEGAL_ARGUMENT_ERROR:
    case U_INVALID_CHAR_FOUND:
        code = ERR_BAD_PARAMETERS;
        break;
    case U_INTERNAL_PROGRAM_ERROR:
        code = ERR_OP_FAILURE;
        break;
    case U_INDEX_OUTOFBOUNDS_ERROR:
    case U_BUFFER_OVERFLOW_ERROR:
    case U_STRING_NOT_TERMINATED_WARNING:
        // ERR_NOT_ENOUGH_MEMORY is the library's code for a buffer that is
        // too small.
        code = ERR_NOT_ENOUGH_MEMORY;
        break;
    default:
        code = ERR_UNKNOWN;
        break;
    }
    VLIBC_ERR_AS(code, who);
    return -1;
}

} // namespace vlibc::unicode
