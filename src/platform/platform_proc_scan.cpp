#include "platform/platform_proc_scan.hpp"

#include "internal/vlibc.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace vlibc::platform {
namespace {

// The line being built: a heap block that only grows, never cleared (a
// command line may be megabytes long, most are a few dozen bytes).
struct Line {
    UniqueMalloc<char> p;
    std::size_t cap = 0, len = 0;

    bool reserve(std::size_t want) {
        if (want <= cap)
            return true;
        std::size_t n = std::max(want, cap * 2);
        char *q = static_cast<char *>(std::realloc(p.get(), n));
        if (!q)
            return false;
        p.release();
        p.reset(q);
        cap = n;
        return true;
    }
    bool append(const char *s, std::size_t n) {
        if (!reserve(len + n + 1))
            return false;
        std::memcpy(p.get() + len, s, n);
        len += n;
        return true;
    }
};

// Appends the content of the /proc file "PID/name" to line.  A read shorter
// than asked is the end of such a file: the kernel fills what it can at
// once.  Returns false when the file cannot be opened, read or held.
bool append_file(int proc, const char *pid, const char *name, Line &line) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/%s", pid, name);
    UniqueFd fd(::openat(proc, path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return false;
    for (;;) {
        if (!line.reserve(line.len + 4096 + 1))
            return false;
        std::size_t room = line.cap - line.len - 1; // one byte kept for the NUL
        ssize_t n = ::read(fd.get(), line.p.get() + line.len, room);
        if (n < 0)
            return false;
        line.len += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < room)
            return true;
        if (!line.reserve(line.cap * 2))
            return false;
    }
}

} // namespace

int scan_processes(bool (*fn)(void *ctx, pid_t pid, std::string_view line), void *ctx) {
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return -1;
    Line line;
    if (!line.reserve(65536)) {
        ::closedir(proc);
        return -1;
    }
    while (struct dirent *e = ::readdir(proc)) {
        const char *name = e->d_name;
        std::size_t digits = std::strspn(name, "0123456789");
        if (*name < '1' || *name > '9' || name[digits])
            continue;
        line.len = 0;
        line.append(name, digits);
        line.append(" ", 1);
        std::size_t start = line.len;
        if (!append_file(::dirfd(proc), name, "cmdline", line))
            continue; // ended since the directory was read
        char *text = line.p.get();
        // The arguments are NUL-separated: joined by spaces, as ps shows them.
        while (line.len > start && text[line.len - 1] == '\0')
            --line.len;
        if (line.len == start) {
            // A kernel thread or a zombie: its name between brackets.
            line.append("[", 1);
            std::size_t at = line.len;
            if (!append_file(::dirfd(proc), name, "comm", line))
                continue;
            text = line.p.get();
            while (line.len > at && text[line.len - 1] == '\n')
                --line.len;
            line.append("]", 1);
            text = line.p.get();
        } else {
            std::replace(text + start, text + line.len, '\0', ' ');
        }
        text[line.len] = '\0';
        if (!fn(ctx, static_cast<pid_t>(std::atoi(name)), std::string_view(text, line.len)))
            break;
    }
    ::closedir(proc);
    return 0;
}

} // namespace vlibc::platform
