#include "conf/conf_tmp_impl.hpp"
#include "internal/vlibc.hpp"

#include <vexocore/conf.h>

#include <cstdio>
#include <fcntl.h>

int VLIBCInfoGetKeyValFromTmp(const char *key, char *buffer, int size) {
    using namespace vlibc::conf;
    if (!tmp_key_is_valid(key) || !buffer || size <= 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char path[kTmpPathSize];
    std::snprintf(path, sizeof path, "/tmp/%s", key);
    // The value file is only ever made by rename of a regular file; a link in
    // its place was planted in the world-writable /tmp and is not followed.
    vlibc::UniqueFd fd(::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return -1;
    vlibc::UniqueFile file(::fdopen(fd.get(), "r"));
    if (!file)
        return -1;
    fd.release();
    // An empty file leaves the caller's buffer as it was.
    [[maybe_unused]] char *line = std::fgets(buffer, size, file.get());
    return 0;
}
