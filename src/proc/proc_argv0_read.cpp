/*
 * Reads a process's command line from /proc chunk by chunk and keeps only the bytes before the
 * first NUL, retrying interrupted reads.
 */
#include "internal/vlibc.hpp"
#include "proc/proc_impl.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>

namespace vlibc::proc {

int read_argv0(unsigned pid, std::string *argv0, bool *ended) noexcept {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/cmdline", pid);
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return -1;
    // The outputs are reset only once the open has succeeded; a failed open leaves them untouched.
    argv0->clear();
    *ended = false;
    char chunk[4096];
    while (!*ended) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop with result 0 and *ended still false.
        if (n <= 0)
            break;
        const void *nul = std::memchr(chunk, '\0', static_cast<std::size_t>(n));
        // With "ls", NUL, "-l", NUL in the chunk, n is 6 and the NUL is found at offset 2, so two
        // bytes are taken.
        std::size_t take = nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - chunk)
                               : static_cast<std::size_t>(n);
        try {
            argv0->append(chunk, take);
        } catch (const std::bad_alloc &) {
            errno = ENOMEM;
            return -1;
        }
        *ended = nul != nullptr;
    }
    return 0;
}

} // namespace vlibc::proc
