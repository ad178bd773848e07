#include "file/file_open_impl.hpp"
#include "internal/vlibc.hpp"

#include <vexocore/file.h>

int VLIBCFileTouch(const char *szPath) {
    if (!szPath) {
        syslog(LOG_ERR, "%s:%d Bad parameters", VLIBC_SOURCE, __LINE__);
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCFileExist(szPath))
        return 0;
    // Not a regular file (links followed): create one, but never through a
    // link, on a FIFO or a device; an existing file is not truncated.
    int fd = vlibc::file::open_regular(szPath, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) {
        syslog(LOG_ERR, "%s:%d file exist: %s, errno=%m", VLIBC_SOURCE, __LINE__, szPath);
        return -1;
    }
    ::close(fd);
    return 0;
}
