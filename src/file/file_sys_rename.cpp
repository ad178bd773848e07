/*
 * Hands both paths to rename() and returns its result unchanged.
 */
#include <vexocore/file.h>

#include <cstdio>

int VLIBCSysRename(const char *szOldPath, const char *szNewPath) {
    return ::rename(szOldPath, szNewPath);
}
