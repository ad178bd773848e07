/*
 * Looks for a directory of the given name under /sys/module: 1 when it is there, 0 when the name
 * does not exist, -1 with an error code otherwise.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

int VLIBCModuleIsLoad(const char *szName) {
    // A slash would let the name reach a path outside that one directory level.
    if (!szName || !*szName || std::strchr(szName, '/')) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char path[4096];
    struct stat st {};
    // A name too long for the buffer fails as stat fails on it.
    if (std::snprintf(path, sizeof path, "/sys/module/%s", szName) >= int{sizeof path}) {
        VLIBC_ERR(ERR_STAT_FAILED);
        return -1;
    }
    if (::stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return 1;
        VLIBC_ERR(ERR_NOT_A_DIRECTORY);
        return -1;
    }
    // Only a missing name means "not loaded"; another errno leaves the question open.
    if (errno == ENOENT)
        return 0;
    VLIBC_ERR(ERR_STAT_FAILED);
    return -1;
}
