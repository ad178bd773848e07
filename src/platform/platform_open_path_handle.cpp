/*
 * Adds O_PATH, which leaves only O_CLOEXEC, O_DIRECTORY and O_NOFOLLOW effective among flags.
 */
#include "platform/platform.hpp"

#include <fcntl.h>

namespace vlibc::platform {

int open_path_handle(const char *path, int flags) {
    return ::open(path, O_PATH | flags);
}

} // namespace vlibc::platform
