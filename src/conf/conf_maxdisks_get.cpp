/*
 * Reads maxdisks from kDefaultsFile as a number; a failed lookup is logged and gives 0, as does
 * non-numeric text.
 */
#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

int VLIBCMaxDiskGet(void) {
    char value[64] = {};
    if (VLIBCFileGetKeyValue(vlibc::conf::kDefaultsFile, "maxdisks", value, sizeof value, 0) <= 0) {
        VLIBC_LOG(LOG_ERR, "Failed to VLIBCFileGetKeyValue(%s,%s)", vlibc::conf::kDefaultsFile,
                  "maxdisks");
        return 0;
    }
    return std::atoi(value);
}
