/*
 * Turns a NUL-terminated UTF-16 string into Punycode through the ICU shim; punycode_result derives
 * the return value from the status and length.
 */
#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "platform/icu_shim.hpp"
#include "unicode/unicode_convert_impl.hpp"

int VLIBCUnicodeStrUTF16ToPunycode(const UChar *source, UChar *destination, int capacity) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        vlibc::platform::icu_str_to_punycode(source, -1, destination, capacity, &status);
    return vlibc::unicode::punycode_result(status, length, VLIBC_SOURCE);
}
