#include "file/file_lock_impl.hpp"
#include "internal/vlibc.hpp"
#include "platform/platform.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRows = vlibc::lock::kRows;

// Opens the lock directory without following a link in its place.
vlibc::UniqueFd open_dir() {
    constexpr int kFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    vlibc::UniqueFd dir(::open(vlibc::lock::kDir, O_RDONLY | kFlags));
    // A directory this caller may search but not list still serves: its
    // files are then looked at one by one.
    if (!dir && errno == EACCES)
        dir.reset(vlibc::platform::open_path_handle(vlibc::lock::kDir, kFlags));
    return dir;
}

// A missing directory is made 0700 first and opened up to 0755 afterwards, so
// that nobody else can put anything into it between the two steps.  Another
// process that makes it at the same moment is no failure.
vlibc::UniqueFd make_dir() {
    if (::mkdir(vlibc::lock::kDir, 0700) != 0)
        return errno == EEXIST ? open_dir() : vlibc::UniqueFd();
    vlibc::UniqueFd dir = open_dir();
    if (dir && ::fchmod(dir.get(), 0755) != 0)
        dir.reset();
    return dir;
}

// The row of a lock-file name, or -1 for any other entry.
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
struct Listing {
    int dirfd;
    bool (&regular)[kRows];
};

void mark_regular(void *ctx, const char *name, unsigned char type) {
    auto &l = *static_cast<Listing *>(ctx);
    int row = row_of(name);
    if (row < 0)
        return;
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(l.dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            type = DT_REG;
    }
    l.regular[row] = type == DT_REG;
}

bool list_regular(int dirfd, bool (&regular)[kRows]) {
    Listing l{dirfd, regular};
    return vlibc::platform::list_dir(dirfd, mark_regular, &l) == 0;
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

// The directory as a complete check last found it.  No entry of a directory
// can appear, go or change its type without changing the directory's ctime,
// which nobody but the clock's owner can set, so while identity and times
// are the same the lock files are still there as regular files.  A ctime that
// was less than a second old at the check is not trusted: a change in the
// same clock tick would leave it as it was.
struct Checked {
    bool valid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {
    }, ctime{};
};
Checked g_checked;

bool same_time(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool unchanged_since_check() {
    struct stat st;
    return g_checked.valid &&
           ::fstatat(AT_FDCWD, vlibc::lock::kDir, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode) && st.st_dev == g_checked.dev && st.st_ino == g_checked.ino &&
           same_time(st.st_mtim, g_checked.mtime) && same_time(st.st_ctim, g_checked.ctime);
}

void remember(const struct stat &st) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - st.st_ctim.tv_sec < 2)
        return;
    g_checked = {true, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

} // namespace

int VLIBCILockCheckDir(void) {
    if (unchanged_since_check())
        return 0;
    g_checked.valid = false;
    vlibc::UniqueFd dir = open_dir();
    if (!dir) {
        dir = make_dir();
        if (!dir) {
            VLIBC_ERR(ERR_CREATE_FAILED);
            return -1;
        }
    }
    // Taken before the listing, so that a change while it runs shows.
    struct stat before;
    bool have_before = ::fstat(dir.get(), &before) == 0;
    bool regular[kRows] = {};
    if (!list_regular(dir.get(), regular)) {
        for (int i = 0; i < kRows; ++i) {
            struct stat st;
            regular[i] = ::fstatat(dir.get(), vlibc::lock::row_name(rgslckList[i]), &st,
                                   AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(st.st_mode);
        }
    }
    for (int i = 0; i < kRows; ++i) {
        if (regular[i])
            continue;
        if (!make_lock_file(dir.get(), vlibc::lock::row_name(rgslckList[i]))) {
            VLIBC_ERR(ERR_OPEN_FAILED);
            return -1;
        }
    }
    if (have_before)
        remember(before);
    return 0;
}
