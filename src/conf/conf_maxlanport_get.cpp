/*
 * Reads maxlanport from kDefaultsFile as a number; a failed lookup is logged and gives 0, as does
 * non-numeric text.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

int VLIBCMaxLanPortGet(void) {
    char value[64] = {};
    if (VLIBCFileGetKeyValue(vlibc::conf::kDefaultsFile, "maxlanport", value, sizeof value, 0) <=
        0) {
        VLIBC_LOG(LOG_ERR, "Failed to VLIBCFileGetKeyValue(%s,%s)", vlibc::conf::kDefaultsFile,
                  "maxlanport");
        return 0;
    }
    return std::atoi(value);
}
