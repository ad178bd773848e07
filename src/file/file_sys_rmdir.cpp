/*
 * Hands the path to rmdir() and returns its result unchanged.
 */
#include <vexocore/file.h>

#include <unistd.h>

int VLIBCSysRmdir(const char *szPath) {
    return ::rmdir(szPath);
}
