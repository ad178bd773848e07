#include <vexocore/file.h>
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/file.h>

namespace {

constexpr int kDefaultLimit = 32;
// The limit "maxservices", -1 until first needed; read once per process.
// Atomic so that threads that race its first read are well defined: both
// read the same file and store the same value.
std::atomic<int> g_limit{-1};

int read_limit() {
    char text[16];
    if (VLIBCFileGetKeyValue("/etc.defaults/vexoinfo.conf", "maxservices", text, sizeof text, 0) <=
        0)
        return kDefaultLimit;
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    if (v < 0)
        return kDefaultLimit;
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

} // namespace

int VLIBCConnectionCountLogin(int iLockSeconds, int fLogin) {
    constexpr int kConnect = static_cast<int>(VLIBC_LOCK_CONNECT);
    if (VLIBCFileLock(kConnect | LOCK_EX | LOCK_NB, iLockSeconds) != 0) {
        VLIBC_ERR(ERR_LOCK_FAILED);
        return -1;
    }
    int limit = g_limit.load(std::memory_order_relaxed);
    if (limit < 0) {
        limit = read_limit();
        g_limit.store(limit, std::memory_order_relaxed);
    }
    int result = -1, count = 0;
    if (VLIBCConnectionCountGet(&count) != 0)
        VLIBC_ERR(ERR_READ_FAILED);
    else if (fLogin ? count < limit : count <= limit)
        result = count;
    else
        VLIBC_ERR(ERR_OP_FAILURE);
    if (VLIBCFileUnlock(kConnect) != 0)
        VLIBC_ERR(ERR_UNLOCK_FAILED);
    return result;
}
