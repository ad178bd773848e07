/*
 * Rewrites text so that the result holds no colon: ':' becomes ";," and ';' becomes ";;", which
 * keeps the two distinct. "a:b;" yields "a;,b;;" and returns 6.
 */
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

int VLIBCStrEncodeColon(const char *szSrc, char *szDst, int cbMax) {
    if (!szSrc || !szDst || szSrc == szDst) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    int count = 0;
    for (const char *p = szSrc; *p; ++p) {
        bool escaped = *p == ':' || *p == ';';
        int size = escaped ? 2 : 1;
        // Room is tested for both bytes of an escape at once, so a pair is never split.
        if (count + size > cbMax) {
            VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
            return -1;
        }
        if (escaped) {
            szDst[count] = ';';
            szDst[count + 1] = *p == ':' ? ',' : ';';
        } else {
            szDst[count] = *p;
        }
        count += size;
    }
    szDst[count] = '\0';
    return count;
}
