/*
 * Returns 1 for a regular file, links followed, and otherwise 0.
 */
#include <vexocore/file.h>

#include <sys/stat.h>

int VLIBCFileExist(const char *szPath) {
    struct stat st;
    return szPath && stat(szPath, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}
