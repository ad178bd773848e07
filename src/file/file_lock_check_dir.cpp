#include "file/file_lock_impl.hpp"
#include "internal/vlibc.hpp"
#include "platform/platform.hpp"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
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

// One check at a time: two at once could each find an untrusted directory
// and the second move aside the fresh one the first just made.  Also
// guards g_checked and the aside counter.
vlibc::ForkSafeMutex g_mutex(vlibc::ForkRank::kLockDir);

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

// Whoever may write the lock directory may rename a lock file that another
// process holds, and the next check makes a new one that a second process
// then locks too: only root or the caller itself may own it, and nobody else
// may write it.
bool trusted(const struct stat &st) {
    return S_ISDIR(st.st_mode) && (st.st_uid == 0 || st.st_uid == ::geteuid()) &&
           !(st.st_mode & (S_IWGRP | S_IWOTH));
}

// A root caller moves an untrusted lock directory (or whatever else stands
// at its name) aside to a name of its own and makes a fresh one; both names
// are logged, since the programs that used the old one lose its exclusion.
vlibc::UniqueFd replace_untrusted(const struct stat *old) {
    static unsigned counter = 0;
    for (int i = 0; i < 4; ++i) {
        char aside[64];
        std::snprintf(aside, sizeof aside, "%s.untrusted.%d.%u", vlibc::lock::kDir,
                      static_cast<int>(::getpid()), counter++);
        if (::renameat2(AT_FDCWD, vlibc::lock::kDir, AT_FDCWD, aside, RENAME_NOREPLACE) == 0)
            syslog(LOG_ERR, "%s:%d untrusted lock directory %s (owner %u, mode %04o) moved to %s",
                   VLIBC_SOURCE, __LINE__, vlibc::lock::kDir, old ? old->st_uid : 0u,
                   old ? old->st_mode & 07777 : 0u, aside);
        else if (errno == EEXIST)
            continue;
        else if (errno != ENOENT)
            return vlibc::UniqueFd();
        vlibc::UniqueFd dir = make_dir();
        struct stat st;
        if (dir && ::fstat(dir.get(), &st) == 0 && trusted(st))
            return dir;
        old = nullptr;
    }
    return vlibc::UniqueFd();
}

} // namespace

namespace vlibc::lock {

void forget_dir_check() {
    vlibc::ForkSafeLock hold(g_mutex);
    g_checked.valid = false;
}

} // namespace vlibc::lock

namespace {

int check_dir() {
    if (unchanged_since_check())
        return 0;
    g_checked.valid = false;
    vlibc::UniqueFd dir = open_dir();
    if (!dir)
        dir = make_dir();
    // Only something other than a directory at the name (a link, a file) is
    // a squat to move aside; a directory that cannot be opened for want of
    // descriptors or memory is no reason to take it away from its users.
    const bool squatted = dir || errno == ELOOP || errno == ENOTDIR;
    // Taken before the listing, so that a change while it runs shows.
    struct stat before;
    bool have_before = dir && ::fstat(dir.get(), &before) == 0;
    if (!have_before || !trusted(before)) {
        if (::geteuid() != 0 || !squatted) {
            if (have_before)
                syslog(LOG_ERR, "%s:%d lock directory %s not trusted (owner %u, mode %04o)",
                       VLIBC_SOURCE, __LINE__, vlibc::lock::kDir, before.st_uid,
                       before.st_mode & 07777);
            else
                syslog(LOG_ERR, "%s:%d lock directory %s cannot be made or opened", VLIBC_SOURCE,
                       __LINE__, vlibc::lock::kDir);
            VLIBC_ERR(ERR_CREATE_FAILED);
            return -1;
        }
        dir = replace_untrusted(have_before ? &before : nullptr);
        have_before = dir && ::fstat(dir.get(), &before) == 0;
        if (!have_before) {
            VLIBC_ERR(ERR_CREATE_FAILED);
            return -1;
        }
    }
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

} // namespace

int VLIBCILockCheckDir(void) {
    vlibc::ForkSafeLock hold(g_mutex);
    return check_dir();
}
