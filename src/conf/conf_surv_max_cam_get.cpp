#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

int VLIBCConfSurvMaxCamGet(int *count) {
    if (!count) {
        syslog(LOG_ERR, "%s:%d Parameters error.", VLIBC_SOURCE, __LINE__);
        return -1;
    }
    char value[16] = {};
    if (VLIBCFileGetKeyValue(vlibc::conf::kDefaultsFile, "surveillance_camera_max", value,
                             sizeof value, 0) < 0) {
        syslog(LOG_ERR, "%s:%d Get surveillance max camera count failed.", VLIBC_SOURCE, __LINE__);
        return -1;
    }
    *count = std::atoi(value);
    return 0;
}
