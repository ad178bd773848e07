#include "internal/vlibc.hpp"

#include <vexocore/conf.h>

#include <cstdio>

int VLIBCConfSetKVXTimeout(int timeout) {
    if (timeout <= 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", timeout);
    if (VLIBCINFOSetKeyValue("kvxtimeout", text) < 0) {
        syslog(LOG_ERR, "%s(%d): Failed to set key value %s", "VLIBCConfSetKVXTimeout", __LINE__,
               "kvxtimeout");
        return -1;
    }
    return 0;
}
