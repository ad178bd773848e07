/*
 * Opens a stream, passing on at most seven characters of the mode.
 */
#include <vexocore/file.h>

FILE *VLIBCSysFopen(const char *szPath, const char *szMode) {
    char mode[8];
    snprintf(mode, sizeof mode, "%s", szMode);
    return fopen(szPath, mode);
}
