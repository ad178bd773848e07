#include "platform/platform_proc_scan.hpp"

#include "internal/vlibc.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vlibc::platform {
namespace {

// Reads the whole of the /proc file name under dir into buf (which grows),
// after the bytes already there.  Returns false on a failed open or read.
bool read_all(int dir, const char *name, std::string &buf) {
    int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    UniqueFd hold(fd);
    std::size_t used = buf.size();
    for (;;) {
        if (buf.size() - used < 4096)
            buf.resize(used + 4096 + used / 2);
        ssize_t n = ::read(fd, buf.data() + used, buf.size() - used);
        if (n < 0) {
            buf.resize(used);
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    buf.resize(used);
    return true;
}

} // namespace

int scan_processes(bool (*fn)(void *ctx, pid_t pid, std::string_view line), void *ctx) {
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return -1;
    std::string line;
    line.reserve(8192);
    while (struct dirent *e = ::readdir(proc)) {
        const char *name = e->d_name;
        if (*name < '1' || *name > '9' || std::strspn(name, "0123456789") != std::strlen(name))
            continue;
        int dir = ::openat(::dirfd(proc), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            continue; // ended since the directory was read
        UniqueFd hold(dir);
        line.assign(name);
        line += ' ';
        std::size_t start = line.size();
        if (!read_all(dir, "cmdline", line))
            continue;
        // The arguments are NUL-separated: joined by spaces, as ps shows them.
        while (line.size() > start && line.back() == '\0')
            line.pop_back();
        if (line.size() == start) {
            // A kernel thread or a zombie: its name between brackets.
            line += '[';
            std::size_t at = line.size();
            if (!read_all(dir, "comm", line))
                continue;
            while (line.size() > at && line.back() == '\n')
                line.pop_back();
            line += ']';
        } else {
            std::replace(line.begin() + static_cast<std::ptrdiff_t>(start), line.end(), '\0', ' ');
        }
        if (!fn(ctx, static_cast<pid_t>(std::atoi(name)), line))
            break;
    }
    ::closedir(proc);
    return 0;
}

} // namespace vlibc::platform
