/*
 * Counts code points rather than bytes or UTF-16 units: a four-byte character becomes two units
 * but counts once.
 */
#include <vexocore/unicode.h>

#include "internal/vlibc.hpp"
#include "unicode/unicode_impl.hpp"

#include <cstring>

int VLIBCUnicodeUTF8StrCountChar(const char *s) {
    if (!s) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::unicode::Utf16Buf utf16;
    int n = vlibc::unicode::from_utf8(s, std::strlen(s), utf16, VLIBC_SOURCE);
    if (n < 0)
        return -1;
    return u_countChar32(utf16.data(), n);
}
