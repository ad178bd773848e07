#include "conf/conf_impl.hpp"

#include <vexocore/conf.h>

#include <cstring>

namespace {
// The range that the surveillance service listens on unless configured.
constexpr int kDefaultLowPort = 55736;
constexpr int kDefaultHighPort = 55863;
} // namespace

int VLIBCConfSurvPortGet(int *low, int *high) {
    using namespace vlibc::conf;
    if (!low || !high) {
        VLIBC_LOG(LOG_ERR, "Parameters error.");
        return -1;
    }
    // A range is only answered for a readable model description; the count
    // itself is not used.
    int cameras = 0;
    if (VLIBCConfSurvMaxCamGet(&cameras) < 0) {
        VLIBC_LOG(LOG_ERR, "Get surveillance max camera count failed.");
        return -1;
    }
    char lowText[16] = {};
    char highText[16] = {};
    if (VLIBCFileGetKeyValue(kInfoFile, "surveillance_low_port", lowText, sizeof lowText, 0) < 0 ||
        VLIBCFileGetKeyValue(kInfoFile, "surveillance_high_port", highText, sizeof highText, 0) <
            0) {
        VLIBC_LOG(LOG_ERR, "Get surveillance port range failed.");
        return -1;
    }
    int lowPort = std::atoi(lowText);
    int highPort = std::atoi(highText);
    if (lowPort > 0 && highPort != 0) {
        *low = lowPort;
        *high = highPort;
    } else {
        *low = kDefaultLowPort;
        *high = kDefaultHighPort;
    }
    return 0;
}
