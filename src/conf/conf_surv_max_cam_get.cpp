/*
 * Reads surveillance_camera_max from kDefaultsFile into *count; a negative lookup leaves *count
 * untouched, while empty or non-numeric text gives 0.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

int VLIBCConfSurvMaxCamGet(int *count) {
    if (!count) {
        VLIBC_LOG(LOG_ERR, "Parameters error.");
        return -1;
    }
    char value[16] = {};
    if (VLIBCFileGetKeyValue(vlibc::conf::kDefaultsFile, "surveillance_camera_max", value,
                             sizeof value, 0) < 0) {
        VLIBC_LOG(LOG_ERR, "Get surveillance max camera count failed.");
        return -1;
    }
    *count = std::atoi(value);
    return 0;
}
