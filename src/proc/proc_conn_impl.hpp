// Private helpers of connection counting and the file-server sessions: the
// process name and argv[0] read from /proc, and the status program's output.
#pragma once

#include "internal/line_reader.hpp"

#include <vexocore/list.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <sys/types.h>

namespace vlibc::conn {

inline constexpr char kStatusProgram[] = "/usr/vexo/bin/smbstatus";

struct ListFree {
    void operator()(SzList *l) const noexcept { VLIBCSzListFree(l); }
};
// A string list freed on scope exit.  Functions that may grow it take the
// address of a plain pointer: release it for the call, reset it after.
using UniqueList = std::unique_ptr<SzList, ListFree>;

// The text after "Name:" of the first line of the status file at path that
// begins with it (the TAB included), cut to size - 1 bytes and NUL-ended in
// buf; false when the file cannot be read or has no such line.
bool read_process_name(const char *path, char *buf, std::size_t size) noexcept;

// 1 when argv[0] of pid (its "/proc/PID/cmdline" up to the first NUL) holds
// text, 0 when it does not or is empty, -1 when the file cannot be read.
int argv0_holds(unsigned pid, std::string_view text) noexcept;

// The output of the status program run with the given options (none, or an
// option and a name), read line by line while the object lives; the
// program is waited for when it goes.  The named lock descriptors are
// closed in the program, so it never holds this process's locks.
class StatusOutput {
  public:
    StatusOutput(const char *option, const char *name) noexcept;
    ~StatusOutput();
    StatusOutput(const StatusOutput &) = delete;
    StatusOutput &operator=(const StatusOutput &) = delete;

    // False when the program could not be started.
    bool started() const noexcept { return fd_ >= 0; }
    // The next session line with its LF (if any), or false at the end of
    // the output or at the empty line that ends the list.
    bool next(std::string_view *line) noexcept;

  private:
    pid_t pid_ = -1; // before fd_: starting the program sets it
    int fd_ = -1;
    LineReader reader_;
};

} // namespace vlibc::conn
