/*
 * Creates, opens and replaces a file by its last name component, relative to one directory
 * descriptor, so a later change to the directory's path cannot redirect a step. TargetDir::open()
 * must succeed first: it splits the path and stores the descriptor, the name and the trust level
 * that open_target() judges by. New content travels from make_temp() through a write and fsync to
 * link_new() or replace_with(), which put it at the name and then sync the directory.
 * create_target() runs that sequence for a missing file and removes the temporary name when it
 * fails.
 */
#include "internal/target_open.hpp"
#include "internal/write_all.hpp"
#include "platform/platform.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace vlibc {
namespace {

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// A temporary name is the target's path and ".XXXXXX" in a buffer of this
// size (as mkstemp's template would be).
constexpr std::size_t kPathBuffer = 4096;
// Counts the dot and six characters but not the terminating NUL.
constexpr std::size_t kSuffix = 7; // ".XXXXXX"
constexpr int kTempTries = 100;

int access_flags(TargetAccess access) {
    switch (access) {
    case TargetAccess::kAppend:
        return O_RDWR | O_APPEND;
    case TargetAccess::kWrite:
        return O_WRONLY;
    case TargetAccess::kUpdate:
        return O_RDWR;
    case TargetAccess::kRead:
        break;
    }
    return O_RDONLY;
}

// Six characters as mkstemp picks them.
void fill_suffix(char *x) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned long long> counter{0};
    unsigned char r[6];
    if (::getrandom(r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
        struct timespec ts {};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        // The increment gives threads that read the same clock value different seeds.
        unsigned long long v = static_cast<unsigned long long>(ts.tv_nsec) ^
                               (static_cast<unsigned long long>(::getpid()) << 32) ^ ++counter;
        for (unsigned char &c : r) {
            v = v * 6364136223846793005ull + 1442695040888963407ull;
            // The top byte is taken because the low bits of a generator modulo 2^64 repeat after
            // short periods.
            c = static_cast<unsigned char>(v >> 56);
        }
    }
    // 256 is 4 * 62 + 8, so the first eight characters come up slightly more often; uniqueness
    // rests on O_EXCL in make_temp(), not on this choice.
    for (int i = 0; i < 6; ++i)
        x[i] = kChars[r[i] % 62];
}

} // namespace

bool TargetDir::open(const char *path) noexcept {
    std::size_t len = path ? std::strlen(path) : 0;
    if (len == 0) {
        errno = ENOENT;
        return false;
    }
    // The longest path accepted is 4088 bytes, so the copies into dir below always fit with their
    // NUL.
    if (len + kSuffix >= kPathBuffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    // For "/tmp/a//" len is 8, end stops at 6 and begin at 5: the directory is "/tmp/", the name
    // "a", and must_be_dir_ is set.
    std::size_t end = len;
    while (end > 0 && path[end - 1] == '/')
        --end;
    must_be_dir_ = end < len;
    std::size_t begin = end;
    while (begin > 0 && path[begin - 1] != '/')
        --begin;
    char dir[kPathBuffer];
    if (end == 0) { // "/" itself
        std::strcpy(dir, "/");
        std::strcpy(name_, ".");
    } else {
        // Limits the name to 248 bytes, which make_temp() relies on: 248 + 7 + the NUL fills
        // TempName exactly.
        if (end - begin + kSuffix > NAME_MAX) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(name_, path + begin, end - begin);
        name_[end - begin] = '\0';
        if (begin == 0) {
            std::strcpy(dir, ".");
        } else {
            std::memcpy(dir, path, begin);
            dir[begin] = '\0';
        }
    }
    // A directory this caller may search and write but not list still
    // serves; it cannot be synced then.
    struct stat st;
    fd_.reset(platform::open_dir_safely(dir, unsafe_step, &st, &can_sync_));
    if (!fd_)
        return false;
    trust_ = dir_trust(st, ::geteuid());
    owner_ = st.st_uid;
    return true;
}

TargetStatus TargetDir::open_target(TargetAccess access, UniqueFd *fd, struct stat *st,
                                    bool trusted_only) const noexcept {
    const int flags = access_flags(access);
    UniqueFd f(::openat(fd_.get(), name_, flags | kOpenFlags));
    if (!f && errno == ELOOP) {
        // A link here is trusted only when nobody else can have made it.
        if (trust_ != DirTrust::kTrusted || trusted_only)
            return TargetStatus::kRefused;
        // Opens again without O_NOFOLLOW, so the checks below apply to the file that the link
        // leads to.
        f.reset(::openat(fd_.get(), name_, flags | (kOpenFlags & ~O_NOFOLLOW)));
        if (!f && errno == ENOENT)
            return TargetStatus::kFailed; // dangling: never created through
    }
    if (!f) {
        if (errno == EISDIR)
            return TargetStatus::kDirectory;
        // A missing "name/" is a failure rather than kMissing, so that a caller does not create a
        // regular file where a directory was asked for.
        if (errno == ENOENT && !must_be_dir_)
            return TargetStatus::kMissing;
        return TargetStatus::kFailed;
    }
    struct stat s;
    if (::fstat(f.get(), &s) != 0)
        return TargetStatus::kFailed;
    if (S_ISDIR(s.st_mode)) {
        errno = EISDIR; // for the caller's error state, as an open for writing says
        return TargetStatus::kDirectory;
    }
    if (must_be_dir_) {
        errno = ENOTDIR;
        return TargetStatus::kFailed;
    }
    // Set once here as the cause for each kRefused return below.
    errno = EPERM;
    if (!S_ISREG(s.st_mode))
        return TargetStatus::kRefused;
    const uid_t me = ::geteuid();
    const bool foreign = s.st_uid != 0 && s.st_uid != me;
    // The one other user who can put files in a directory of their own:
    // their files there are theirs to give (a service account's settings).
    const bool owners = trust_ == DirTrust::kOwner && s.st_uid == owner_;
    // With root as caller, a file of uid 1000 is refused in a shared directory but accepted in one
    // that only uid 1000 can write. A second hard link still rules out the writing modes there,
    // since the write could change a file known by another name elsewhere.
    if (trust_ != DirTrust::kTrusted &&
        ((foreign && !owners) || (access != TargetAccess::kRead && s.st_nlink > 1)))
        return TargetStatus::kRefused;
    if (trusted_only && (foreign || (s.st_mode & (S_IWGRP | S_IWOTH)) || s.st_nlink != 1))
        return TargetStatus::kRefused;
    *fd = std::move(f);
    *st = s;
    return TargetStatus::kOpened;
}

UniqueFd TargetDir::make_temp(mode_t mode, TempName *temp) const noexcept {
    const std::size_t n = std::strlen(name_);
    std::memcpy(temp->s, name_, n);
    std::memcpy(temp->s + n, ".XXXXXX", kSuffix + 1);
    for (int i = 0; i < kTempTries; ++i) {
        fill_suffix(temp->s + n + 1);
        UniqueFd fd(::openat(fd_.get(), temp->s,
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
        // Only a name already taken is worth another try; after 100 of them errno is still EEXIST.
        if (fd || errno != EEXIST)
            return fd;
    }
    return UniqueFd();
}

bool TargetDir::sync() const noexcept {
    return !can_sync_ || ::fsync(fd_.get()) == 0 || errno == EINVAL;
}

TargetCommit TargetDir::replace_with(const TempName &temp) const noexcept {
    if (::renameat(fd_.get(), temp.s, fd_.get(), name_) != 0)
        return TargetCommit::kFailed;
    return sync() ? TargetCommit::kDone : TargetCommit::kNotDurable;
}

TargetCommit TargetDir::replace_with(const TargetDir &from) const noexcept {
    // Only the receiving directory is synced; the one that lost the name is not.
    if (::renameat(from.fd_.get(), from.name_, fd_.get(), name_) != 0)
        return TargetCommit::kFailed;
    return sync() ? TargetCommit::kDone : TargetCommit::kNotDurable;
}

UniqueFd TargetDir::create_new(mode_t mode) const noexcept {
    return UniqueFd(::openat(fd_.get(), name_,
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
}

TargetCommit TargetDir::link_new(const TempName &temp) const noexcept {
    if (::linkat(fd_.get(), temp.s, fd_.get(), name_, 0) == 0) {
        ::unlinkat(fd_.get(), temp.s, 0);
    } else if (errno == EEXIST) {
        // Returns before the temporary name is removed, which leaves that to the caller, as
        // create_target() does.
        return TargetCommit::kExists;
    } else if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
        // A file system without hard links: a rename that refuses to
        // replace does the same.
        if (::renameat2(fd_.get(), temp.s, fd_.get(), name_, RENAME_NOREPLACE) != 0)
            return errno == EEXIST ? TargetCommit::kExists : TargetCommit::kFailed;
    } else {
        return TargetCommit::kFailed;
    }
    return sync() ? TargetCommit::kDone : TargetCommit::kNotDurable;
}

TargetCreate create_target(const TargetDir &dir, const char *bytes, std::size_t len,
                           mode_t mode) noexcept {
    TempName temp;
    UniqueFd fd = dir.make_temp(mode, &temp);
    if (!fd)
        return TargetCreate::kCannotCreate;
    // The data is synced before the name appears, so a crash cannot leave the name on content that
    // never reached the disk.
    bool ok = (len == 0 || write_all(fd.get(), bytes, len)) && ::fsync(fd.get()) == 0;
    // The close stands on the left of && so that it runs even after a failed write, and release()
    // keeps the destructor from closing the descriptor twice.
    ok = ::close(fd.release()) == 0 && ok;
    TargetCommit commit = ok ? dir.link_new(temp) : TargetCommit::kFailed;
    if (commit == TargetCommit::kDone)
        return TargetCreate::kCreated;
    if (commit == TargetCommit::kNotDurable)
        return TargetCreate::kNotDurable;
    // The unlink may overwrite errno, which must still tell the caller why the creation failed.
    int saved = errno;
    ::unlinkat(dir.fd(), temp.s, 0);
    errno = saved;
    // A failed write also left commit at kFailed, so ok is tested first to tell it from a failed
    // link.
    if (!ok)
        return TargetCreate::kWriteFailed;
    return commit == TargetCommit::kExists ? TargetCreate::kExists : TargetCreate::kCannotCreate;
}

} // namespace vlibc
