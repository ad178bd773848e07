#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

namespace {
// What the management interface uses when nothing sensible is configured.
constexpr int kDefaultTimeout = 15;
} // namespace

int VLIBCConfGetKVXTimeout(void) {
    char value[1024] = {};
    int found = VLIBCFileGetKeyValue(vlibc::conf::kInfoFile, "kvxtimeout", value, sizeof value, 0);
    if (found < 0)
        return -1;
    int timeout = std::atoi(value);
    return timeout > 0 ? timeout : kDefaultTimeout;
}
