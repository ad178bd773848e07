// The one way in which the library opens a file it writes, or a file it
// reads from a directory that others can write (/tmp).  Every writer goes
// through here: safe replacement (and so every writer on it), the in-place
// appenders, the log files, pid files, touch.  A new writer calls these; it
// never opens its target by itself.
//
// The rules:
//   1. The directory that holds the name is opened once (TargetDir) and
//      everything else is done relative to it: the target, the temporary
//      file, the rename or link that puts a new file in place, and the fsync
//      of the directory that makes that change durable.
//   2. The target is opened with O_NOFOLLOW|O_NONBLOCK|O_NOCTTY|O_CLOEXEC and
//      fstat'ed; only a regular file is used.  A FIFO never blocks the
//      caller, a device is never written, a directory is reported as such.
//   3. Who else can put a name in the directory decides what is trusted
//      there (dir_trust() below, the one rule of every writer).  A
//      symbolic link at the name is followed only in a trusted directory,
//      where nobody but root and the caller can have put it.  Elsewhere it
//      is refused, and so is a target owned by a user other than root, the
//      caller and (in a directory only its owner can write) that owner, and
//      (for the in-place modes, which write into the file itself) one with
//      more than one hard link.
//   3a. The directory's own path is walked one component at a time
//      (platform::open_dir_safely), so that a link or directory of an
//      untrusted user on the way never leads into one of root or the
//      caller: "/tmp/x/cache/app.conf" with "cache" a link that someone
//      else planted never reaches "/etc" (ENOLINK).
//   4. A missing target is created through a temporary file beside it that
//      is linked into place exclusively (linkat): never through a link
//      planted at the name, and a crash leaves no empty or partial file.
//
// Nothing here sets the error state: the callers know which code each
// outcome is for their function.  errno tells the cause.
//
// Typical use (an in-place append; safe_replace() does the rewrite case):
//
//   vlibc::TargetDir dir;
//   if (!dir.open(path)) ...                       // ERR_OPEN_FAILED
//   vlibc::UniqueFd fd;
//   struct stat st;
//   switch (dir.open_target(vlibc::TargetAccess::kAppend, &fd, &st)) {
//   case vlibc::TargetStatus::kOpened:  ... write to fd, fsync ...
//   case vlibc::TargetStatus::kMissing: vlibc::create_target(dir, bytes, len, 0666) ...
//   default: ...                                   // refused: ERR_OPEN_FAILED
//   }
#pragma once

#include "internal/vlibc.hpp"

#include <climits>
#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace vlibc {

// How far a directory is trusted by the caller (whose effective uid is me).
enum class DirTrust {
    kTrusted, // owned by root or the caller, and nobody else can write it
    kOwner,   // owned by another user, and nobody but that owner can write it
    kShared,  // others can write it: world-writable, or group-writable by a
              // group other than root's
};

// The trust rule: group write counts only for root's group, whose members
// may be root anyway.  Header-only, so that the tool applies it too.
inline DirTrust dir_trust(const struct stat &dir, uid_t me) noexcept {
    if ((dir.st_mode & S_IWOTH) || ((dir.st_mode & S_IWGRP) && dir.st_gid != 0))
        return DirTrust::kShared;
    return dir.st_uid == 0 || dir.st_uid == me ? DirTrust::kTrusted : DirTrust::kOwner;
}

// Whether an object of root or the caller is reached from one of another
// user: a step that the directory walk refuses.
inline bool unsafe_step(const struct stat &from, const struct stat &to, uid_t me) noexcept {
    const auto trusted = [me](uid_t uid) { return uid == 0 || uid == me; };
    return !trusted(from.st_uid) && trusted(to.st_uid);
}

// How the target is opened.
enum class TargetAccess {
    kRead,   // O_RDONLY: the source of a rewrite, or a reader
    kAppend, // O_RDWR|O_APPEND: read, then append in place
    kWrite,  // O_WRONLY, never truncated by the open: the caller checks, then
             // truncates (ftruncate) if it wants to
    kUpdate, // O_RDWR without O_APPEND: read and rewritten in place (databases)
};

enum class TargetStatus {
    kOpened,    // a regular file, open; *st describes it
    kMissing,   // nothing at the name (not even a link)
    kDirectory, // a directory (or, where links are followed, a link to one); errno EISDIR
    kRefused,   // not a regular file, or the rules refuse it (errno EPERM or ELOOP)
    kFailed,    // the open failed otherwise (errno); a dangling link is this
};

// What putting a new file in place gave.
enum class TargetCommit {
    kDone,       // in place, and the directory synced
    kExists,     // creation only: something appeared at the name (nothing changed)
    kFailed,     // the rename or link failed (errno); nothing changed
    kNotDurable, // in place, but the directory fsync failed (errno): the change
                 // is visible and may not survive a power loss
};

// "<name>.XXXXXX": the name of a temporary file in the target's directory.
struct TempName {
    char s[NAME_MAX + 1];
};

// The directory that holds a target name, opened once.
class TargetDir {
  public:
    TargetDir() = default;
    TargetDir(const TargetDir &) = delete;
    TargetDir &operator=(const TargetDir &) = delete;

    // Opens the directory of path ("." for a bare name) by the walk of
    // rule 3a and keeps path's last component.  Returns false with errno
    // set (ENOENT for an empty path, ENAMETOOLONG for a name that would
    // leave no room for a temporary file's suffix, ENOLINK for a refused
    // step, or the directory's open error).
    bool open(const char *path) noexcept;

    int fd() const noexcept { return fd_.get(); }
    const char *name() const noexcept { return name_; }
    // How far the directory is trusted (rule 3).
    DirTrust trust() const noexcept { return trust_; }

    // Opens the target by the rules above.  With trusted_only, the file must
    // also be owned by root or the caller, not writable by group or others,
    // and have one link, wherever it is (a value that a root program acts
    // on).  *fd and *st are set for kOpened only.
    TargetStatus open_target(TargetAccess access, UniqueFd *fd, struct stat *st,
                             bool trusted_only = false) const noexcept;

    // Makes a new temporary file "<name>.XXXXXX" here, open for reading and
    // writing with close-on-exec, with mode (less the umask): 0600 for the
    // copy of a rewrite, the new file's mode for a creation.  Returns the
    // descriptor and its name, or an invalid descriptor with errno set.
    UniqueFd make_temp(mode_t mode, TempName *temp) const noexcept;

    // Renames the temporary file over the target (a link at the name is
    // replaced, not followed) and syncs the directory.
    TargetCommit replace_with(const TempName &temp) const noexcept;

    // Renames the name of from (another directory, or this one) over the
    // target and syncs this directory: kFailed with errno EXDEV when the two
    // lie on different file systems.
    TargetCommit replace_with(const TargetDir &from) const noexcept;

    // Creates a new file at the name itself, exclusively and never through
    // a link, open for reading and writing with close-on-exec, with mode
    // (less the umask): the copy of a rewrite whose name is fixed or
    // foreseeable.  An invalid descriptor with errno set when something is
    // there or it cannot be made.
    UniqueFd create_new(mode_t mode) const noexcept;

    // Links the temporary file in at the name, exclusively, removes the
    // temporary name and syncs the directory.  kExists (temporary file still
    // there) when something stands at the name.
    TargetCommit link_new(const TempName &temp) const noexcept;

    // fsync of the directory.  A file system that cannot sync a directory
    // (EINVAL), or a directory that could only be opened for searching,
    // counts as synced.
    bool sync() const noexcept;

  private:
    UniqueFd fd_;
    char name_[NAME_MAX + 1] = {};
    DirTrust trust_ = DirTrust::kShared;
    uid_t owner_ = 0;
    bool must_be_dir_ = false; // the path ended in '/'
    bool can_sync_ = true;
};

// What create_target() gave.
enum class TargetCreate {
    kCreated,      // in place and durable
    kExists,       // something appeared at the name meanwhile; nothing changed
    kCannotCreate, // no temporary file, or it could not be linked in (errno)
    kWriteFailed,  // a write, fsync or close failed (errno); nothing left
    kNotDurable,   // in place, but the directory could not be synced (errno)
};

// Creates the missing target holding len bytes, owned by the caller, with
// mode less the umask (0666 gives what fopen "w" would), through a
// temporary file and link_new().
TargetCreate create_target(const TargetDir &dir, const char *bytes, std::size_t len,
                           mode_t mode) noexcept;

} // namespace vlibc
