/*
 * Strips a set of characters from both ends of a string.
 */
#include <vexocore/string.h>

#include "string/string_impl.hpp"

int VLIBCStrTrim(char *szSrc, char *szDst, const char *szSet) {
    std::size_t n;
    char *out = vlibc::str::trim_target(szSrc, szDst, &n, VLIBC_SOURCE);
    if (!out)
        return -1;
    const char *set = szSet ? szSet : " \t\n\r";
    // The span stops before the NUL, so c cannot match the terminator that strchr also finds.
    std::string_view span =
        vlibc::str::trim_span({szSrc, n}, [set](char c) { return std::strchr(set, c) != nullptr; });
    return vlibc::str::store_span(span, out);
}
