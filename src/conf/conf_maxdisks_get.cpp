#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

int VLIBCMaxDiskGet(void) {
    char value[64] = {};
    if (VLIBCFileGetKeyValue(vlibc::conf::kDefaultsFile, "maxdisks", value, sizeof value, 0) <= 0) {
        syslog(LOG_ERR, "%s:%d Failed to VLIBCFileGetKeyValue(%s,%s)", VLIBC_SOURCE, __LINE__,
               vlibc::conf::kDefaultsFile, "maxdisks");
        return 0;
    }
    return std::atoi(value);
}
