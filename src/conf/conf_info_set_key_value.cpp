/*
 * Writes one setting to kInfoFile under the info lock, after is_shell_safe_setting has accepted
 * the pair.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

int VLIBCINFOSetKeyValue(const char *key, const char *value) {
    using namespace vlibc::conf;
    if (!key || !value || !is_shell_safe_setting(key, value)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCFileLock(kInfoLock, kInfoLockSeconds) < 0)
        return -1;
    if (VLIBCFileSetKeyValue(kInfoFile, key, value, kInfoFormat) < 0) {
        VLIBCFileUnlock(kInfoUnlock);
        return -1;
    }
    // A failed release is reported as -1 even though the value is already written.
    return VLIBCFileUnlock(kInfoUnlock) < 0 ? -1 : 0;
}
