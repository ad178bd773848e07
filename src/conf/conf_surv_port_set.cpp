#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

#include <cstdio>

namespace {

int set_port(const char *key, int port) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", port);
    return VLIBCFileSetKeyValue(vlibc::conf::kInfoFile, key, text, vlibc::conf::kInfoFormat);
}

} // namespace

int VLIBCConfSurvPortSet(int low, int high) {
    using namespace vlibc::conf;
    if (low < 0 || high < 0) {
        syslog(LOG_ERR, "%s:%d Parameters error.", VLIBC_SOURCE, __LINE__);
        return -1;
    }
    if (VLIBCFileLock(kInfoLock, kInfoLockSeconds) < 0) {
        syslog(LOG_ERR, "%s:%d Failed to lock vexoinfo.conf", VLIBC_SOURCE, __LINE__);
        return -1;
    }
    if (set_port("surveillance_low_port", low) < 0 ||
        set_port("surveillance_high_port", high) < 0) {
        syslog(LOG_ERR, "%s:%d Set surveillance port range failed.", VLIBC_SOURCE, __LINE__);
        VLIBCFileUnlock(kInfoUnlock);
        return -1;
    }
    VLIBCFileUnlock(kInfoUnlock);
    return 0;
}
