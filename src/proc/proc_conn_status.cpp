/*
 * Implements the /proc lookups and the reader of the status program's output. A StatusOutput
 * starts the program when constructed, hands out its lines through next(), and closes the
 * descriptor and reaps the child when destroyed. Callers check started() first to tell a failed
 * start from an empty list.
 */
#include "proc/proc_conn_impl.hpp"

#include "internal/vlibc.hpp"
#include "platform/platform_spawn.hpp"
#include "proc/proc_impl.hpp"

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
    // A size of 0 would make size - 1 below wrap to a huge length.
    if (!fd || size == 0)
        return false;
    LineReader reader(fd.get());
    std::string_view line;
    while (reader.next(&line)) {
        if (line.substr(0, 5) != "Name:")
            continue;
        // The TAB stays: "Name:", TAB, "sshd" yields TAB and "sshd", so callers should search the
        // name rather than compare it whole.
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
    std::string argv0;
    bool ended = false;
    if (proc::read_argv0(pid, &argv0, &ended) != 0)
        return -1;
    return argv0.find(text) != std::string::npos ? 1 : 0;
}

namespace {

int start(const char *option, const char *name, pid_t *pid) noexcept {
    char *argv[4] = {const_cast<char *>(kStatusProgram), const_cast<char *>(option),
                     const_cast<char *>(name), nullptr};
    // A null option ends the vector right after the program, so a name given without an option is
    // not passed.
    if (!option)
        argv[1] = nullptr;
    return platform::spawn_reader(kStatusProgram, argv, pid);
}

} // namespace

// Members are initialised in declaration order: fd_ has to come before reader_, which is built on
// it.
StatusOutput::StatusOutput(const char *option, const char *name) noexcept
    : fd_(start(option, name, &pid_)), reader_(fd_) {}

StatusOutput::~StatusOutput() {
    if (fd_ < 0)
        return;
    // The descriptor is closed before the wait: a program still writing into a full pipe would
    // otherwise block, and the wait with it. errno is kept for the caller that is leaving on an
    // error.
    int saved = errno;
    ::close(fd_);
    int status = 0;
    proc::wait_child(pid_, &status);
    errno = saved;
}

bool StatusOutput::next(std::string_view *line) noexcept {
    if (fd_ < 0 || !reader_.next(line))
        return false;
    // The empty line gives false although *line was set, so callers must not use the line then.
    return *line != "\n";
}

} // namespace vlibc::conn
