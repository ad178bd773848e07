#include "platform/platform_proc_scan.hpp"

#include "internal/vlibc.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace vlibc::platform {
namespace {

constexpr unsigned kPfKthread = 0x00200000; // PF_KTHREAD of the task flags
constexpr pid_t kThreadStarter = 2;         // kthreadd, the parent of every kernel thread

// A heap block that only grows, never cleared (a command line may be
// megabytes long, most are a few dozen bytes).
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
    char *text() { return p.get(); }
};

// Appends the content of the /proc file "PID/name" (relative to dir) to
// line.  A read shorter than asked is the end of such a file: the kernel
// fills what it can at once.  Returns false when the file cannot be opened,
// read or held.
bool append_file(int dir, const char *pid, const char *name, Line &line) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/%s", pid, name);
    UniqueFd fd(::openat(dir, path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return false;
    for (;;) {
        if (!line.reserve(line.len + 4096 + 1))
            return false;
        std::size_t room = line.cap - line.len - 1; // one byte kept for the NUL
        ssize_t n = ::read(fd.get(), line.text() + line.len, room);
        if (n < 0)
            return false;
        line.len += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < room)
            return true;
        if (!line.reserve(line.cap * 2))
            return false;
    }
}

// The content of "/proc/PID/file" in buf (NUL-ended, cut to fit); its
// length, or -1.
ssize_t read_small(pid_t pid, const char *file, char *buf, std::size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), file);
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return -1;
    ssize_t n = ::read(fd.get(), buf, size - 1);
    if (n < 0)
        return -1;
    buf[n] = '\0';
    return n;
}

// The name and the fields after it of a "stat" line: "PID (NAME) S PPID ...".
// The name may hold anything, ')' too: it ends at the last ')'.
bool split_stat(char *text, std::string_view *name, char **rest) {
    char *open = std::strchr(text, '(');
    char *close = std::strrchr(text, ')');
    if (!open || !close || close < open)
        return false;
    *name = std::string_view(open + 1, static_cast<std::size_t>(close - open - 1));
    *rest = close + 1;
    return true;
}

// The field after the blanks at *s, as a number; *s moves past it.
long next_field(char **s) {
    char *end = nullptr;
    long v = std::strtol(*s, &end, 10);
    *s = end;
    return v;
}

bool parse_stat(char *text, ProcStat *st) {
    std::string_view name;
    char *rest = nullptr;
    if (!split_stat(text, &name, &rest) || rest[0] != ' ' || !rest[1] || rest[2] != ' ')
        return false;
    // state ppid pgrp session tty_nr tpgid flags (this runs for every kernel thread)
    char *s = rest + 2;
    long ppid = next_field(&s);
    for (int skip = 0; skip < 4; ++skip)
        next_field(&s);
    char *before = s;
    unsigned long flags = std::strtoul(s, &s, 10);
    if (s == before)
        return false;
    st->ppid = static_cast<pid_t>(ppid);
    st->kernel_thread = (flags & kPfKthread) != 0;
    return true;
}

// The candidates for kernel threads, found without opening a file of each:
// the children of the thread starter, when it is one (in a pid namespace of
// its own pid 2 is an ordinary process and no kernel thread is listed).
// Each is still checked when it is listed: a helper program that the kernel
// starts is a child of the same parent, and has a command line.
class KernelThreads {
  public:
    KernelThreads() {
        ProcStat st{};
        if (!read_proc_stat(kThreadStarter, &st) || !st.kernel_thread)
            return;
        Line list;
        char task[48];
        std::snprintf(task, sizeof task, "%d/task/%d", static_cast<int>(kThreadStarter),
                      static_cast<int>(kThreadStarter));
        int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (proc < 0)
            return;
        bool read = append_file(proc, task, "children", list);
        ::close(proc);
        if (!read)
            return;
        list.text()[list.len] = '\0';
        std::size_t count =
            1 + static_cast<std::size_t>(std::count(list.text(), list.text() + list.len, ' '));
        pids_.reset(static_cast<pid_t *>(std::malloc(count * sizeof(pid_t))));
        if (!pids_)
            return;
        pids_.get()[n_++] = kThreadStarter;
        for (char *s = list.text(), *end = nullptr; n_ < count; s = end) {
            long v = std::strtol(s, &end, 10);
            if (end == s)
                break;
            pids_.get()[n_++] = static_cast<pid_t>(v);
        }
        std::sort(pids_.get(), pids_.get() + n_);
    }
    bool candidate(pid_t pid) const {
        return std::binary_search(pids_.get(), pids_.get() + n_, pid);
    }

  private:
    UniqueMalloc<pid_t> pids_;
    std::size_t n_ = 0;
};

// Whether a candidate is a kernel thread, from its stat file, which also
// gives its name: "[name]" is appended to line with_name.  False when it is
// not one, or is gone; line is then as it was.
bool kernel_thread(int dir, const char *pid, Line &line, bool with_name) {
    const std::size_t at = line.len;
    if (!append_file(dir, pid, "stat", line))
        return false;
    char *text = line.text() + at;
    text[line.len - at] = '\0';
    std::string_view name;
    char *rest = nullptr;
    ProcStat st{};
    bool yes = split_stat(text, &name, &rest) && parse_stat(text, &st) && st.kernel_thread;
    line.len = at;
    if (yes && with_name) {
        std::memmove(text + 1, name.data(), name.size());
        text[0] = '[';
        line.len = at + 1 + name.size();
        line.append("]", 1);
    }
    return yes;
}

} // namespace

int scan_processes(bool (*fn)(void *ctx, const ProcLine &line), void *ctx, ScanText mode) {
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return -1;
    Line line;
    if (!line.reserve(65536)) {
        ::closedir(proc);
        return -1;
    }
    KernelThreads kernel;
    while (struct dirent *e = ::readdir(proc)) {
        const char *name = e->d_name;
        std::size_t digits = std::strspn(name, "0123456789");
        if (*name < '1' || *name > '9' || name[digits])
            continue;
        const auto pid = static_cast<pid_t>(std::atoi(name));
        line.len = 0;
        line.append(name, digits);
        line.append(" ", 1);
        const std::size_t start = line.len;
        bool kthread = false;
        if (mode == ScanText::kName) {
            if (!append_file(::dirfd(proc), name, "comm", line))
                continue; // ended since the directory was read
            if (line.len > start && line.text()[line.len - 1] == '\n')
                --line.len;
        } else if (kernel.candidate(pid) &&
                   kernel_thread(::dirfd(proc), name, line, mode == ScanText::kListing)) {
            // No command line: one read instead of two.
            kthread = true;
        } else {
            if (!append_file(::dirfd(proc), name, "cmdline", line))
                continue;
            char *text = line.text();
            // The arguments are NUL-separated: joined by spaces, as ps shows them.
            while (line.len > start && text[line.len - 1] == '\0')
                --line.len;
            if (line.len == start && mode == ScanText::kListing) {
                // A kernel thread or a zombie: its name between brackets.
                line.append("[", 1);
                std::size_t at = line.len;
                if (!append_file(::dirfd(proc), name, "comm", line))
                    continue;
                text = line.text();
                while (line.len > at && text[line.len - 1] == '\n')
                    --line.len;
                line.append("]", 1);
            } else {
                std::replace(text + start, text + line.len, '\0', ' ');
            }
        }
        line.text()[line.len] = '\0';
        std::string_view all(line.text(), line.len);
        if (!fn(ctx, ProcLine{pid, all, all.substr(start), kthread}))
            break;
    }
    ::closedir(proc);
    return 0;
}

bool read_proc_stat(pid_t pid, ProcStat *st) {
    char buf[1024];
    return read_small(pid, "stat", buf, sizeof buf) > 0 && parse_stat(buf, st);
}

bool read_proc_status(pid_t pid, ProcStatus *st) {
    char buf[4096];
    if (read_small(pid, "status", buf, sizeof buf) <= 0)
        return false;
    const char *ppid = std::strstr(buf, "\nPPid:");
    const char *uid = std::strstr(buf, "\nUid:");
    unsigned ruid = 0, euid = 0;
    int parent = 0;
    if (!ppid || !uid || std::sscanf(ppid, "\nPPid: %d", &parent) != 1 ||
        std::sscanf(uid, "\nUid: %u %u", &ruid, &euid) != 2)
        return false;
    st->ppid = parent;
    st->ruid = ruid;
    st->euid = euid;
    return true;
}

bool command_line_is(pid_t pid, std::string_view text) {
    Line line;
    char name[16];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
    int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return false;
    bool read = append_file(proc, name, "cmdline", line);
    ::close(proc);
    if (!read)
        return false;
    while (line.len > 0 && line.text()[line.len - 1] == '\0')
        --line.len;
    std::replace(line.text(), line.text() + line.len, '\0', ' ');
    return std::string_view(line.text(), line.len) == text;
}

int read_proc_name(pid_t pid, char *buf, std::size_t size) {
    char text[128];
    ssize_t n = read_small(pid, "comm", text, sizeof text);
    if (n < 0 || size == 0)
        return -1;
    if (n > 0 && text[n - 1] == '\n')
        --n;
    auto len = std::min(static_cast<std::size_t>(n), size - 1);
    std::memcpy(buf, text, len);
    buf[len] = '\0';
    return static_cast<int>(len);
}

} // namespace vlibc::platform
