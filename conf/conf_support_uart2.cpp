#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

#include <cstring>

namespace {
int asked;
int answer;
} // namespace

int VLIBCSupportUart2(void) {
    if (asked)
        return answer;
    asked = 1;
    char value[512] = {};
    // Only the exact lower-case "yes" counts here, unlike the other flags.
    answer = VLIBCFileGetKeyValue(vlibc::conf::kDefaultsFile, "supportuart2", value, sizeof value,
                                  0) > 0 &&
             std::strcmp(value, "yes") == 0;
    return answer;
}
