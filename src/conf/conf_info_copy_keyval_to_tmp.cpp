#include "conf/conf_impl.hpp"
#include "conf/conf_tmp_impl.hpp"
#include "internal/write_all.hpp"

#include <vexocore/conf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int VLIBCInfoCopyKeyValToTmp(const char *key) {
    using namespace vlibc::conf;
    if (!tmp_key_is_valid(key)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char value[64] = {};
    if (VLIBCFileGetKeyValue(kInfoFile, key, value, sizeof value, 0) <= 0)
        return -1;

    char tmpPath[kTmpPathSize];
    char path[kTmpPathSize];
    std::snprintf(tmpPath, sizeof tmpPath, "/tmp/%s.tmp", key);
    std::snprintf(path, sizeof path, "/tmp/%s", key);

    // /tmp is writable by everyone: whatever stands at the temporary path may
    // have been planted there, so it is removed and the file made anew, and
    // an entry that reappears in between makes the creation fail rather than
    // be followed.
    ::unlink(tmpPath);
    vlibc::UniqueFd fd(::open(tmpPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
        VLIBC_LOG(LOG_ERR, "failed to create/truncate file %s", tmpPath);
        return -1;
    }
    // The reader believes only a file that nobody else may write: the mode
    // is set whatever the caller's umask.
    bool written =
        ::fchmod(fd.get(), 0644) == 0 && vlibc::write_all(fd.get(), value, std::strlen(value));
    if (::close(fd.release()) != 0)
        written = false;
    if (!written) {
        VLIBC_LOG(LOG_ERR, "failed to write %s to file %s", value, tmpPath);
        return -1;
    }
    // rename replaces whatever stands at the value path, a link included,
    // without following it.
    if (::rename(tmpPath, path) != 0) {
        VLIBC_LOG(LOG_ERR, "failed to rename %s to %s", tmpPath, path);
        return -1;
    }
    return 0;
}
