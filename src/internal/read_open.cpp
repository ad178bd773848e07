/*
 * Opens a file without waiting, then judges the open descriptor rather than the path, so the file
 * that was checked is the file that gets read. The type checks come before O_NONBLOCK is cleared,
 * because only accepted files may block.
 */
#include "internal/read_open.hpp"
#include "internal/line_reader.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlibc {

UniqueFd open_for_reading(const char *path) noexcept {
    UniqueFd fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0)
        return UniqueFd();
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode) && !(S_ISFIFO(st.st_mode) && st.st_uid == ::geteuid())) {
        errno = EPERM;
        return UniqueFd();
    }
    // Reads of a pipe wait for its writer, as a pipe is read.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // F_SETFL replaces the whole set of status flags, so the current ones are read first.
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return UniqueFd();
    return fd;
}

int read_failure(const LineReader &reader) noexcept {
    return reader.out_of_memory() ? ERR_OUT_OF_MEMORY : ERR_READ_FAILED;
}

} // namespace vlibc
