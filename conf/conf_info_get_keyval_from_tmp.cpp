/*
 * Reads the first line of /tmp/<key>, at most size - 1 bytes and with its newline if that fits,
 * into the caller's buffer.
 */
#include "conf/conf_tmp_impl.hpp"
#include "internal/vlibc.hpp"

#include <vexocore/conf.h>

#include <cstdio>

int VLIBCInfoGetKeyValFromTmp(const char *key, char *buffer, int size) {
    using namespace vlibc::conf;
    if (!tmp_key_is_valid(key) || !buffer || size <= 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char path[kTmpPathSize];
    std::snprintf(path, sizeof path, "/tmp/%s", key);
    // A file that cannot be opened gives -1 without VLIBC_ERR.
    vlibc::UniqueFile file(std::fopen(path, "re"));
    if (!file)
        return -1;
    // An empty file leaves the caller's buffer as it was.
    std::fgets(buffer, size, file.get());
    return 0;
}
