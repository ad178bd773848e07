/*
 * Lowercases a string byte by byte with the current locale's tolower, in place or into a separate
 * buffer.
 */
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cctype>
#include <cstring>

char *VLIBCStrCaseLower(char *szSrc, int reserved, char *szDst, unsigned int cbDst) {
    (void)reserved;
    if (!szSrc) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    char *out = szSrc;
    if (szDst) {
        if (std::strlen(szSrc) + 1 > cbDst) {
            VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        out = szDst;
    }
    std::size_t i = 0;
    // tolower is defined only for EOF and unsigned char values, so a negative char has to be cast
    // first.
    for (; szSrc[i]; ++i)
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(szSrc[i])));
    out[i] = '\0';
    return out;
}
