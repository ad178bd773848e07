#include "file/file_lock_impl.hpp"
#include "internal/vlibc.hpp"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRows = 28;

// Opens the lock directory without following a link in its place.
vlibc::UniqueFd open_dir() {
    return vlibc::UniqueFd(
        ::open(vlibc::lock::kDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A missing directory is made 0700 first and opened up to 0755 afterwards, so
// that nobody else can put anything into it between the two steps.
vlibc::UniqueFd make_dir() {
    if (::mkdir(vlibc::lock::kDir, 0700) != 0)
        return {};
    vlibc::UniqueFd dir = open_dir();
    if (dir && ::fchmod(dir.get(), 0755) != 0)
        dir.reset();
    return dir;
}

int row_of(const char *name) {
    if (std::strncmp(name, "lock_", 5) != 0)
        return -1;
    for (int i = 0; i < kRows; ++i)
        if (!std::strcmp(vlibc::lock::row_name(rgslckList[i]), name))
            return i;
    return -1;
}

// Marks the rows whose lock file is a regular file, from one listing of the
// directory.  Entries of unknown type are looked at one by one.
bool list_regular(int dirfd, bool (&regular)[kRows]) {
    alignas(struct dirent64) char buf[8192];
    for (;;) {
        ssize_t n = ::getdents64(dirfd, buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t off = 0; off < n;) {
            auto *d = reinterpret_cast<struct dirent64 *>(buf + off);
            off += d->d_reclen;
            int row = row_of(d->d_name);
            if (row < 0)
                continue;
            unsigned char type = d->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(dirfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(st.st_mode))
                    type = DT_REG;
            }
            regular[row] = type == DT_REG;
        }
    }
}

// Makes a missing lock file (0666 less the umask).  The file is never
// truncated and never reached through a link; what is there and is not a
// regular file (a directory, a link, a FIFO, a device) counts as a file that
// cannot be made.
bool make_lock_file(int dirfd, const char *name) {
    vlibc::UniqueFd fd(::openat(
        dirfd, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    struct stat st;
    return fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int VLIBCILockCheckDir(void) {
    vlibc::UniqueFd dir = open_dir();
    if (!dir) {
        dir = make_dir();
        if (!dir) {
            VLIBC_ERR(ERR_CREATE_FAILED);
            return -1;
        }
    }
    bool regular[kRows] = {};
    if (!list_regular(dir.get(), regular))
        std::memset(regular, 0, sizeof regular);
    for (int i = 0; i < kRows; ++i) {
        if (regular[i])
            continue;
        if (!make_lock_file(dir.get(), vlibc::lock::row_name(rgslckList[i]))) {
            VLIBC_ERR(ERR_OPEN_FAILED);
            return -1;
        }
    }
    return 0;
}
