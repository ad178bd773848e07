/*
 * Reads surveillance_low_port from kInfoFile into *port; a negative lookup leaves *port untouched,
 * while empty or non-numeric text gives 0.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

int VLIBCConfSurvLowPortGet(int *port) {
    if (!port) {
        VLIBC_LOG(LOG_ERR, "Parameters error.");
        return -1;
    }
    char value[16] = {};
    if (VLIBCFileGetKeyValue(vlibc::conf::kInfoFile, "surveillance_low_port", value, sizeof value,
                             0) < 0) {
        VLIBC_LOG(LOG_ERR, "Get surveillance port range failed.");
        return -1;
    }
    *port = std::atoi(value);
    return 0;
}
