/*
 * Opens a file to be written in place and returns its descriptor only when it is a regular file.
 */
#include "file/file_impl.hpp"

#include "internal/vlibc.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace vlibc::file {

int open_in_place(const char *path, int flags, mode_t mode) {
    UniqueFd fd(::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (!fd)
        return -1;
    struct stat st;
    // Testing the open descriptor, not the path, ties the answer to the file actually opened.
    if (::fstat(fd.get(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd.release();
}

} // namespace vlibc::file
