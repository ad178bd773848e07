/*
 * Reads surveillance_high_port from kInfoFile into *port, which is left untouched on failure.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

int VLIBCConfSurvHighPortGet(int *port) {
    if (!port) {
        syslog(LOG_ERR, "%s:%d Parameters error.", VLIBC_SOURCE, __LINE__);
        return -1;
    }
    char value[16] = {};
    // Only a negative result fails; with 0 and an empty value, the port becomes 0.
    if (VLIBCFileGetKeyValue(vlibc::conf::kInfoFile, "surveillance_high_port", value, sizeof value,
                             0) < 0) {
        syslog(LOG_ERR, "%s:%d Get surveillance high port failed.", VLIBC_SOURCE, __LINE__);
        return -1;
    }
    *port = std::atoi(value);
    return 0;
}
