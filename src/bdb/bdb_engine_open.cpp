// Opening a database file by path.  The file is opened the way every writer
// opens its target (internal/target_open.hpp): relative to its directory,
// never through a link that another user can have planted, regular files
// only, never blocking on a FIFO, created exclusively.  A file that is not a
// B-tree file is removed only when it is still the file that was checked.
#include "bdb/bdb_engine.hpp"

#include "internal/target_open.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlibc::bdb {

namespace {

// The page size db(3) gives a new file: the file system's block size, kept
// within the format's bounds.
std::uint32_t new_page_size(const struct stat &st) {
    std::uint64_t n = st.st_blksize > 0 ? static_cast<std::uint64_t>(st.st_blksize) : 4096;
    if (n < kMinPage)
        n = kMinPage;
    if (n > kMaxPage)
        n = kMaxPage;
    return static_cast<std::uint32_t>(n & ~std::uint64_t{1});
}

// Removes the name if it still names the file that was found invalid.
bool remove_checked(const TargetDir &dir, const struct stat &checked) {
    struct stat now;
    if (::fstatat(dir.fd(), dir.name(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (now.st_dev != checked.st_dev || now.st_ino != checked.st_ino) {
        errno = ESTALE;
        return false;
    }
    return ::unlinkat(dir.fd(), dir.name(), 0) == 0;
}

} // namespace

OpenResult open_tree(const char *path, int flags, bool dups, bool remove_invalid, DB **out,
                     const char **why, bool *removed) {
    *removed = false;
    const bool writable = (flags & O_ACCMODE) != O_RDONLY;
    TargetDir dir;
    if (!dir.open(path))
        return OpenResult::kFailed;
    const TargetAccess access = writable ? TargetAccess::kUpdate : TargetAccess::kRead;
    UniqueFd fd;
    struct stat st;
    TargetStatus status = dir.open_target(access, &fd, &st);
    if (status == TargetStatus::kMissing) {
        if (!(flags & O_CREAT)) {
            errno = ENOENT;
            return OpenResult::kFailed;
        }
        switch (create_target(dir, "", 0, 0666)) {
        case TargetCreate::kCreated:
        case TargetCreate::kNotDurable:
            break;
        case TargetCreate::kExists:
            if (flags & O_EXCL) {
                errno = EEXIST;
                return OpenResult::kFailed;
            }
            break;
        default:
            return OpenResult::kFailed;
        }
        status = dir.open_target(access, &fd, &st);
    } else if (status == TargetStatus::kOpened && (flags & O_CREAT) && (flags & O_EXCL)) {
        errno = EEXIST;
        return OpenResult::kFailed;
    }
    switch (status) {
    case TargetStatus::kOpened:
        break;
    case TargetStatus::kDirectory:
        errno = EISDIR;
        return OpenResult::kFailed;
    case TargetStatus::kMissing:
        errno = ENOENT;
        return OpenResult::kFailed;
    default:
        return OpenResult::kFailed;
    }
    if (writable && (flags & O_TRUNC)) {
        if (::ftruncate(fd.get(), 0) != 0)
            return OpenResult::kFailed;
        st.st_size = 0;
    }
    try {
        std::unique_ptr<Tree> tree;
        if (st.st_size == 0) {
            // An empty file is an empty database.
            tree = std::make_unique<Tree>(fd.get(), writable, false, new_page_size(st), dups);
        } else if (Tree::read_meta(fd.get(), static_cast<std::uint64_t>(st.st_size), writable,
                                   &tree, why)) {
            try {
                tree->check_root();
            } catch (const Fault &f) {
                *why = f.what;
                tree.reset();
            }
        }
        if (!tree) {
            if (remove_invalid)
                *removed = remove_checked(dir, st);
            return OpenResult::kInvalid;
        }
        *out = make_db(std::move(tree), std::move(fd));
        return OpenResult::kOpened;
    } catch (const IoError &e) {
        errno = e.err;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
    }
    return OpenResult::kFailed;
}

} // namespace vlibc::bdb
