#include <vexocore/file.h>

// The leading 's' of the mode: see file_sys_fdopen.
FILE *VLIBCSysFreopen(const char *szPath, const char *szMode, FILE *fp) {
    char mode[8];
    snprintf(mode, sizeof mode, "s%s", szMode);
    return freopen(szPath, mode + 1, fp);
}
