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

int fail(int err) {
    errno = err;
    return -1;
}

} // namespace

int open_dir_safely(const char *path, UnsafeStep unsafe) {
    const int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    UniqueFd cur(::open(*path == '/' ? "/" : ".", kDirFlags));
    // The next step is taken from the directory walked into last, or from
    // the link just read: its owner answers for where its text leads.
    struct stat from;
    if (!cur || ::fstat(cur.get(), &from) != 0)
        return -1;
    // What is left to walk; a link's destination is put in front of it.
    std::string todo(path);
    std::size_t at = 0;
    int links = 0;
    for (;;) {
        at = todo.find_first_not_of('/', at);
        if (at == std::string::npos)
            return cur.release();
        std::size_t end = todo.find('/', at);
        if (end == std::string::npos)
            end = todo.size();
        const std::string name = todo.substr(at, end - at);
        at = end;
        if (name == ".")
            continue;
        if (name.size() > NAME_MAX)
            return fail(ENAMETOOLONG);
        UniqueFd next(::openat(cur.get(), name.c_str(),
                               (name == ".." ? kDirFlags : O_PATH | O_CLOEXEC) | O_NOFOLLOW));
        struct stat next_st;
        if (!next || ::fstat(next.get(), &next_st) != 0)
            return -1;
        if (unsafe(from, next_st))
            return fail(ENOLINK);
        if (S_ISLNK(next_st.st_mode)) {
            std::string to;
            if (++links > kMaxLinks)
                return fail(ELOOP);
            if (!read_link(next.get(), &to))
                return -1;
            if (to[0] == '/') {
                UniqueFd root(::open("/", kDirFlags));
                struct stat root_st;
                if (!root || ::fstat(root.get(), &root_st) != 0)
                    return -1;
                if (unsafe(next_st, root_st))
                    return fail(ENOLINK);
                cur = std::move(root);
            }
            from = next_st;
            todo = to + "/" + todo.substr(at);
            at = 0;
            continue;
        }
        if (!S_ISDIR(next_st.st_mode))
            return fail(ENOTDIR);
        cur = std::move(next);
        from = next_st;
    }
}

} // namespace vlibc::platform
