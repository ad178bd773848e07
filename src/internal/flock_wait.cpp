#include "internal/flock_wait.hpp"

#include <cerrno>
#include <ctime>
#include <sys/file.h>

namespace vlibc {
namespace {

constexpr long long kNsPerS = 1000000000;
constexpr long kStepNs = 10 * 1000 * 1000;

long long now_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * kNsPerS + ts.tv_nsec;
}

} // namespace

bool flock_within(int fd, int seconds) noexcept {
    const long long deadline = now_ns() + seconds * kNsPerS;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (now_ns() >= deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        const timespec step{0, kStepNs};
        ::nanosleep(&step, nullptr);
    }
    return true;
}

} // namespace vlibc
