/*
 * Repeats write(2) on the unwritten tail until it is empty.
 */
#include "internal/write_all.hpp"

#include <cerrno>
#include <unistd.h>

namespace vlibc {

bool write_all(int fd, const char *p, std::size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0 && errno == EINTR)
            continue;
        // On failure, earlier parts may already have been written.
        if (n <= 0)
            return false;
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace vlibc
