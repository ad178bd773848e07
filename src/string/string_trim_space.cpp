/*
 * Trims whitespace, then one enclosing pair of double quotes; spaces inside the quotes stay.
 */
#include <vexocore/string.h>

#include "string/string_impl.hpp"

int VLIBCStrTrimSpace(char *szSrc, char *szDst) {
    std::size_t n;
    char *out = vlibc::str::trim_target(szSrc, szDst, &n, VLIBC_SOURCE);
    if (!out)
        return -1;
    return vlibc::str::store_span(vlibc::str::trim_unquote({szSrc, n}), out);
}
