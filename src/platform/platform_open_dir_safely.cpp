#include "internal/vlibc.hpp"
#include "platform/platform.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace vlibc::platform {
namespace {

// As the kernel's own bound on the links of one path.
constexpr int kMaxLinks = 40;
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int fail(int err) {
    errno = err;
    return -1;
}

// Reads the link open as an O_PATH|O_NOFOLLOW handle (an empty name reads
// the handle itself).
bool read_link(int fd, std::string *to) {
    char buf[PATH_MAX];
    ssize_t n = ::readlinkat(fd, "", buf, sizeof buf);
    if (n < 0)
        return false;
    if (n == 0 || static_cast<std::size_t>(n) >= sizeof buf) {
        errno = n == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    to->assign(buf, static_cast<std::size_t>(n));
    return true;
}

// Opens name in dir: a directory for reading (so that the last one can be
// synced), else as a handle, which is all a link, or a directory that may
// be searched but not read, can be opened as.  *readable tells which.
UniqueFd open_step(int dir, const char *name, bool *readable) {
    UniqueFd fd(::openat(dir, name, kDirFlags | O_NOFOLLOW));
    *readable = static_cast<bool>(fd);
    if (!fd && (errno == ENOTDIR || errno == ELOOP || errno == EACCES))
        fd.reset(::openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return fd;
}

} // namespace

int open_dir_safely(const char *path, UnsafeStep unsafe, struct stat *st, bool *readable) {
    const char *start = *path == '/' ? "/" : ".";
    UniqueFd cur(::openat(AT_FDCWD, start, kDirFlags));
    *readable = static_cast<bool>(cur);
    if (!cur && errno == EACCES)
        cur.reset(::openat(AT_FDCWD, start, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!cur)
        return -1;
    // The next step is taken from the directory walked into last, or from
    // the link just read: its owner answers for where its text leads.  The
    // start, "/" or the working directory, is the caller's choice, and "/"
    // counts as root's wherever a link leads there.
    struct stat from {};
    const uid_t me = ::geteuid();
    bool walked = false; // st describes cur
    std::string todo(path);
    std::size_t at = 0;
    int links = 0;
    for (;;) {
        at = todo.find_first_not_of('/', at);
        if (at == std::string::npos)
            break;
        std::size_t end = todo.find('/', at);
        if (end == std::string::npos)
            end = todo.size();
        const std::string name = todo.substr(at, end - at);
        at = end;
        if (name == ".")
            continue;
        if (name.size() > NAME_MAX)
            return fail(ENAMETOOLONG);
        bool next_readable = false;
        UniqueFd next = open_step(cur.get(), name.c_str(), &next_readable);
        struct stat next_st;
        if (!next || ::fstat(next.get(), &next_st) != 0)
            return -1;
        if (unsafe(from, next_st, me))
            return fail(ENOLINK);
        if (S_ISLNK(next_st.st_mode)) {
            std::string to;
            if (++links > kMaxLinks)
                return fail(ELOOP);
            if (!read_link(next.get(), &to))
                return -1;
            if (to[0] == '/') {
                const struct stat root {};
                if (unsafe(next_st, root, me))
                    return fail(ENOLINK);
                UniqueFd root_fd(::openat(AT_FDCWD, "/", kDirFlags));
                next_readable = static_cast<bool>(root_fd);
                if (!root_fd)
                    root_fd.reset(::openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!root_fd)
                    return -1;
                cur = std::move(root_fd);
                *readable = next_readable;
                walked = false;
            }
            from = next_st;
            todo = to + "/" + todo.substr(at);
            at = 0;
            continue;
        }
        if (!S_ISDIR(next_st.st_mode))
            return fail(ENOTDIR);
        cur = std::move(next);
        *readable = next_readable;
        from = next_st;
        *st = next_st;
        walked = true;
    }
    if (!walked && ::fstat(cur.get(), st) != 0)
        return -1;
    return cur.release();
}

} // namespace vlibc::platform
