/*
 * Strips the characters of szSet, or whitespace when it is null, from both ends of szSrc, writing
 * to szDst or in place when that is null.
 */
#include <vexocore/string.h>

#include "internal/vlibc.hpp"
#include "string/string_impl.hpp"

int VLIBCStrTrim(char *szSrc, char *szDst, const char *szSet) {
    if (!szSrc) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (!szSet)
        szSet = " \t\n\r";
    std::size_t n = std::strlen(szSrc);
    // A null szDst passes this test, as does szDst equal to szSrc.
    if (vlibc::str::dest_overlaps(szSrc, n, szDst)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char *out = szDst ? szDst : szSrc;
    // strchr also finds the NUL of the set, so the walks stop at the ends.
    const char *first = szSrc;
    while (*first && std::strchr(szSet, *first))
        ++first;
    if (!*first) {
        *out = '\0';
        return 0;
    }
    const char *last = szSrc + n - 1;
    // This needs no lower bound: *first is outside the set and stops the walk.
    while (std::strchr(szSet, *last))
        --last;
    return vlibc::str::store_span(first, static_cast<std::size_t>(last - first) + 1, out);
}
