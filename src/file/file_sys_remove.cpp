/*
 * Hands the path to remove() and returns its result unchanged.
 */
#include <vexocore/file.h>

#include <cstdio>

int VLIBCSysRemove(const char *szPath) {
    return ::remove(szPath);
}
