#include <vexocore/file.h>

// The appliance's own C library takes a leading 's' in a stream mode; this
// one refuses any mode that does not begin with r, w or a, so the letter is
// put in (keeping the 7-byte limit on what the caller's mode contributes) and
// then left out of what is passed on.
FILE *VLIBCSysFdopen(int fd, const char *szMode) {
    char mode[8];
    snprintf(mode, sizeof mode, "s%s", szMode);
    return fdopen(fd, mode + 1);
}
