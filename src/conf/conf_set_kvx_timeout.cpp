/*
 * Stores a positive timeout as the decimal text of kvxtimeout; VLIBCINFOSetKeyValue takes the info
 * lock itself.
 */
#include "internal/vlibc.hpp"

#include <vexocore/conf.h>

#include <cstdio>

namespace {
// The failure line names the function, not this file.
constexpr char kCaller[] = "VLIBCConfSetKVXTimeout";
} // namespace

int VLIBCConfSetKVXTimeout(int timeout) {
    if (timeout <= 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // Room for any 32-bit int: 2147483647 needs 10 digits and the NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", timeout);
    if (VLIBCINFOSetKeyValue("kvxtimeout", text) < 0) {
        VLIBC_LOG_CALL(LOG_ERR, kCaller, "Failed to set key value %s", "kvxtimeout");
        return -1;
    }
    return 0;
}
