#include "internal/vlibc.hpp"

#include <vexocore/file.h>

#include <unistd.h>

FILE *VLIBCFileTempFileOpen(char *szTemplate) {
    if (!szTemplate) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    int fd = ::mkstemp(szTemplate);
    if (fd < 0) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return nullptr;
    }
    std::FILE *fp = ::fdopen(fd, "w");
    if (!fp) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        ::close(fd);
        ::unlink(szTemplate);
    }
    return fp;
}
