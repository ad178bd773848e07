/*
 * Trims the characters is_trim_space accepts from both ends, then strips one enclosing pair of
 * double quotes; the result goes to szDst, or back into szSrc when szDst is null.
 */
#include <vexocore/string.h>

#include "internal/vlibc.hpp"
#include "string/string_impl.hpp"

int VLIBCStrTrimSpace(char *szSrc, char *szDst) {
    using vlibc::str::is_trim_space;
    if (!szSrc) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    std::size_t n = std::strlen(szSrc);
    if (vlibc::str::dest_overlaps(szSrc, n, szDst)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char *out = szDst ? szDst : szSrc;
    const char *first = szSrc;
    while (is_trim_space(*first))
        ++first;
    // Nothing is left to keep; returning here guarantees the backward scan a character to stop on.
    if (!*first) {
        *out = '\0';
        return 0;
    }
    const char *last = szSrc + n - 1;
    while (is_trim_space(*last))
        --last;
    std::size_t len = static_cast<std::size_t>(last - first) + 1;
    // A lone quote is both first and last; requiring two characters keeps len from wrapping below
    // zero. Spaces inside the quotes stay.
    if (len >= 2 && *first == '"' && *last == '"') {
        ++first;
        len -= 2;
    }
    return vlibc::str::store_span(first, len, out);
}
