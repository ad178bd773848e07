/*
 * Copies a string with a backslash before each byte, failing with the cut text when the buffer is
 * too small.
 */
#include <vexocore/proc.h>

int VLIBCEncShParam(const char *szSrc, char *szDst, int cbDst) {
    if (!szSrc || !szDst)
        return -1;
    if (cbDst < 1)
        return *szSrc ? -1 : 0;
    int n = 0;
    for (; *szSrc; ++szSrc) {
        // Each step needs room for the backslash, the byte and the final NUL.
        if (cbDst - n < 3) {
            szDst[n] = '\0';
            return -1;
        }
        szDst[n++] = '\\';
        szDst[n++] = *szSrc;
    }
    szDst[n] = '\0';
    return 0;
}
