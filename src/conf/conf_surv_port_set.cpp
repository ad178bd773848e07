/*
 * Stores both ends of the surveillance port range in kInfoFile under a single hold of the info
 * lock.
 */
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
    // Zero is accepted: VLIBCConfSurvPortGet answers its default range when either end reads as 0.
    if (low < 0 || high < 0) {
        VLIBC_LOG(LOG_ERR, "Parameters error.");
        return -1;
    }
    if (VLIBCFileLock(kInfoLock, kInfoLockSeconds) < 0) {
        VLIBC_LOG(LOG_ERR, "Failed to lock vexoinfo.conf");
        return -1;
    }
    // The low port goes first, and the high port is not tried if that fails.
    if (set_port("surveillance_low_port", low) < 0 ||
        set_port("surveillance_high_port", high) < 0) {
        VLIBC_LOG(LOG_ERR, "Set surveillance port range failed.");
        VLIBCFileUnlock(kInfoUnlock);
        return -1;
    }
    VLIBCFileUnlock(kInfoUnlock);
    return 0;
}
