#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

int VLIBCINFORemoveKey(const char *key) {
    using namespace vlibc::conf;
    if (!key) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCFileLock(kInfoLock, kInfoLockSeconds) < 0)
        return -1;
    // A key that was not there is as good as removed.
    int result = VLIBCFileRemoveKey(kInfoFile, key) < 0 ? -1 : 0;
    // The change is on disk by now; a failed release does not undo it.
    VLIBCFileUnlock(kInfoUnlock);
    return result;
}
