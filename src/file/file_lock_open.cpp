#include "file/file_lock_impl.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vlibc::lock {

std::FILE *open_lock_stream(const char *path) {
    // The directory check of this call has just seen a regular file here; a
    // squatter who swaps it for a link since is refused by O_NOFOLLOW, and
    // one who swaps it for a FIFO cannot make the open wait (O_NONBLOCK
    // changes nothing for a regular file, which is never read).
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE *fp = ::fdopen(fd, "re");
    if (!fp) {
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return fp;
}

} // namespace vlibc::lock
