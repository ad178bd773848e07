#include "internal/vlibc.hpp"

#include <vexocore/file.h>

#include <fcntl.h>
#include <unistd.h>

FILE *VLIBCFileTempFileOpen(char *szTemplate) {
    if (!szTemplate) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    // Close-on-exec: a program the caller starts must not keep the file.
    int fd = ::mkostemp(szTemplate, O_CLOEXEC);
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
