/*
 * Tells whether an absolute path other than "/" names a directory; errors also read as 0.
 */
#include "internal/vlibc.hpp"

#include <vexocore/file.h>

#include <cstring>
#include <sys/stat.h>

int VLIBCFileCheckDir(const char *szPath) {
    if (!szPath || std::strlen(szPath) <= 1 || szPath[0] != '/') {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        VLIBC_LOG(LOG_ERR, "Parameters error. [0x%04X %s:%d]", VLIBCErrGet(), VLIBCErrorGetFile(),
                  VLIBCErrorGetLine());
        return 0;
    }
    struct stat st;
    // stat follows links, so a link to a directory counts.
    return ::stat(szPath, &st) == 0 && S_ISDIR(st.st_mode);
}
