#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

#include <cstring>
#include <strings.h>

int VLIBCSupportGet(const char *key) {
    if (!key)
        return 0;
    // "yes" and its NUL fit; anything of 5 bytes or more fails to and is "no".
    char value[5] = {};
    if (VLIBCFileGetKeyValue(vlibc::conf::kDefaultsFile, key, value, sizeof value, 0) <= 0)
        return 0;
    return strcasecmp(value, "yes") == 0;
}
