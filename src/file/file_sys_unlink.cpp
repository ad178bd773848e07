/*
 * Hands the path to unlink() and returns its result unchanged.
 */
#include <vexocore/file.h>

#include <unistd.h>

int VLIBCSysUnlink(const char *szPath) {
    return ::unlink(szPath);
}
