#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <climits>
#include <cstring>

int VLIBCStrDecodeColon(const char *szSrc, char *szDst, unsigned int cbMax) {
    if (!szSrc || !szDst || szSrc == szDst) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // The result's length is returned as an int.
    const std::size_t len = std::strlen(szSrc);
    if (len > cbMax || len > INT_MAX) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    int n = 0;
    for (const char *p = szSrc; *p; ++p) {
        if (*p != ';') {
            szDst[n++] = *p;
            continue;
        }
        // A ';' that begins no known escape ends the text: what follows
        // cannot be decoded reliably.
        if (p[1] == ',')
            szDst[n++] = ':';
        else if (p[1] == ';')
            szDst[n++] = ';';
        else
            break;
        ++p;
    }
    szDst[n] = '\0';
    return n;
}
