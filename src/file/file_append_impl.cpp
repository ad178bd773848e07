/*
 * Runs an Appender on a file opened for appending, or creates the file from the text of its
 * new_file(). Creation is tried only after the open reports kMissing; if another creator takes the
 * name in between, the loop returns to the open and appends to that file.
 */
#include "file/file_append_impl.hpp"

#include "internal/target_open.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace vlibc::file {

namespace {

// A creation loses the name only to another creator: a few tries suffice.
constexpr int kTries = 4;

} // namespace

int append_in_place(const char *path, Appender &appender, int directory_error, const char *source) {
    vlibc::TargetDir dir;
    if (!dir.open(path)) {
        VLIBC_ERR_AS(ERR_OPEN_FAILED, source);
        return -1;
    }
    for (int i = 0; i < kTries; ++i) {
        vlibc::UniqueFd fd;
        struct stat st;
        switch (dir.open_target(vlibc::TargetAccess::kAppend, &fd, &st)) {
        case vlibc::TargetStatus::kOpened: {
            int r = appender.append(fd.get());
            // release() gives up ownership first, so the descriptor is closed only once. A failed
            // close changes the result only when append() returned 1.
            if (::close(fd.release()) != 0 && r == 1) {
                VLIBC_ERR_AS(ERR_WRITE_FAILED, source);
                return -1;
            }
            return r;
        }
        case vlibc::TargetStatus::kDirectory:
            VLIBC_ERR_AS(directory_error, source);
            return -1;
        case vlibc::TargetStatus::kMissing:
            break;
        default:
            VLIBC_ERR_AS(ERR_OPEN_FAILED, source);
            return -1;
        }
        // A later try may ask again, so new_file() must be able to build its text more than once.
        const char *bytes;
        std::size_t len;
        if (!appender.new_file(&bytes, &len))
            return -1;
        switch (vlibc::create_target(dir, bytes, len, 0666)) {
        case vlibc::TargetCreate::kCreated:
            return 1;
        case vlibc::TargetCreate::kExists:
            continue; // made meanwhile: append to it
        case vlibc::TargetCreate::kCannotCreate:
            VLIBC_ERR_AS(ERR_OPEN_FAILED, source);
            return -1;
        case vlibc::TargetCreate::kWriteFailed:
        // Counts as a failure here, whereas VLIBCErrLogSet accepts it as success.
        case vlibc::TargetCreate::kNotDurable:
            break;
        }
        VLIBC_ERR_AS(ERR_WRITE_FAILED, source);
        return -1;
    }
    // Reached when each try found the name missing at the open but taken at the creation.
    VLIBC_ERR_AS(ERR_OPEN_FAILED, source);
    return -1;
}

} // namespace vlibc::file
