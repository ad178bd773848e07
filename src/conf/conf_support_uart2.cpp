#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

#include <cstring>

namespace {
vlibc::conf::CachedAnswer cache;
} // namespace

int VLIBCSupportUart2(void) {
    return cache.get([] {
        char value[512] = {};
        // Only the exact lower-case "yes" counts here, unlike the other flags.
        return VLIBCFileGetKeyValue(vlibc::conf::kDefaultsFile, "supportuart2", value, sizeof value,
                                    0) > 0 &&
               std::strcmp(value, "yes") == 0;
    });
}
