/*
 * Compares a key's stored value with an expected one, ignoring case; a failed read, such as a
 * value too long for the 512-byte buffer, gives 0.
 */
#include <vexocore/file.h>

#include "internal/vlibc.hpp"

#include <strings.h>

int VLIBCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szExpected,
                           int iMissing) {
    if (!szFile || !szKey || !szExpected) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return 0;
    }
    char value[512] = {};
    int r = VLIBCFileGetKeyValue(szFile, szKey, value, sizeof value, 0);
    if (r < 0) {
        VLIBC_LOG(LOG_DEBUG, "VLIBCFileGetKeyValue(%s) failed [0x%04X %s:%d]", szKey, VLIBCErrGet(),
                  VLIBCErrorGetFile(), VLIBCErrorGetLine());
        return 0;
    }
    // Zero means that the key has no value here, and the caller picks the answer for that case.
    if (r == 0)
        return iMissing;
    return strcasecmp(value, szExpected) == 0 ? 1 : 0;
}
