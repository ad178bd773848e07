#include "proc/proc_conn_impl.hpp"

#include "internal/vlibc.hpp"
#include "platform/platform_spawn_pipe.hpp"

#include <vexocore/file.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vlibc::conn {

bool read_process_name(const char *path, char *buf, std::size_t size) noexcept {
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd || size == 0)
        return false;
    LineReader reader(fd.get());
    std::string_view line;
    while (reader.next(&line)) {
        if (line.substr(0, 5) != "Name:")
            continue;
        line = until_nul(line.substr(5));
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        std::size_t n = line.size() < size - 1 ? line.size() : size - 1;
        std::memcpy(buf, line.data(), n);
        buf[n] = '\0';
        return true;
    }
    return false;
}

int argv0_holds(unsigned pid, std::string_view text) noexcept {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/cmdline", pid);
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return -1;
    std::string argv0;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const void *nul = std::memchr(chunk, '\0', static_cast<std::size_t>(n));
        std::size_t take = nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - chunk)
                               : static_cast<std::size_t>(n);
        try {
            argv0.append(chunk, take);
        } catch (...) {
            return -1;
        }
        if (nul)
            break;
    }
    return argv0.find(text) != std::string::npos ? 1 : 0;
}

namespace {

int start(const char *option, const char *name, pid_t *pid) noexcept {
    char *argv[4] = {const_cast<char *>(kStatusProgram), const_cast<char *>(option),
                     const_cast<char *>(name), nullptr};
    if (!option)
        argv[1] = nullptr;
    int locks[32];
    int n = 0;
    for (const LockEntry *row = rgslckList; row->iLockBit && n < 32; ++row)
        if (row->fp)
            locks[n++] = ::fileno(row->fp);
    return platform::spawn_reader(kStatusProgram, argv, locks, n, pid);
}

} // namespace

StatusOutput::StatusOutput(const char *option, const char *name) noexcept
    : fd_(start(option, name, &pid_)), reader_(fd_) {}

StatusOutput::~StatusOutput() {
    if (fd_ < 0)
        return;
    int saved = errno;
    ::close(fd_);
    platform::wait_child(pid_);
    errno = saved;
}

bool StatusOutput::next(std::string_view *line) noexcept {
    if (fd_ < 0 || !reader_.next(line))
        return false;
    return *line != "\n";
}

} // namespace vlibc::conn
