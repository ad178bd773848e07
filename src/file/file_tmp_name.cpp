#include "internal/vlibc.hpp"

#include <vexocore/file.h>

#include <atomic>
#include <cstring>

namespace {
// Each call takes a number of its own, also in threads that call at once.
std::atomic<unsigned int> g_counter{0};
} // namespace

int VLIBCFileITmpName(const char *szPrefix, char *szDest, int cbDest) {
    if (!szPrefix || !szDest || cbDest < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    std::memset(szDest, 0, static_cast<size_t>(cbDest));
    const unsigned int n = g_counter.fetch_add(1, std::memory_order_relaxed);
    char suffix[128];
    std::snprintf(suffix, sizeof suffix, "%d-%d", static_cast<int>(::getpid()),
                  static_cast<int>(n));
    if (std::strlen(szPrefix) + std::strlen(suffix) + 1 > static_cast<size_t>(cbDest)) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    // The length is checked above and the destination is zeroed, so the two
    // copies make the terminated "%s%s" of prefix and suffix.
    std::size_t plen = std::strlen(szPrefix);
    std::memcpy(szDest, szPrefix, plen);
    std::memcpy(szDest + plen, suffix, std::strlen(suffix));
    return 0;
}
