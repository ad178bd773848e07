#include "conf/conf_tmp_impl.hpp"
#include "internal/target_open.hpp"
#include "internal/vlibc.hpp"

#include <vexocore/conf.h>

#include <cstdio>
#include <sys/stat.h>

int VLIBCInfoGetKeyValFromTmp(const char *key, char *buffer, int size) {
    using namespace vlibc::conf;
    if (!tmp_key_is_valid(key) || !buffer || size <= 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char path[kTmpPathSize];
    std::snprintf(path, sizeof path, "/tmp/%s", key);
    // Anybody may put a file at this name in /tmp, and root programs act on
    // the value: only a regular file that root or the caller made, that
    // nobody else may write and that has no other name is believed.
    // Anything else (a link, a FIFO, another user's file) reads as missing.
    vlibc::TargetDir dir;
    vlibc::UniqueFd fd;
    struct stat st;
    if (!dir.open(path) ||
        dir.open_target(vlibc::TargetAccess::kRead, &fd, &st, true) != vlibc::TargetStatus::kOpened)
        return -1;
    vlibc::UniqueFile file(::fdopen(fd.get(), "r"));
    if (!file)
        return -1;
    fd.release();
    // An empty file leaves the caller's buffer as it was.
    [[maybe_unused]] char *line = std::fgets(buffer, size, file.get());
    return 0;
}
