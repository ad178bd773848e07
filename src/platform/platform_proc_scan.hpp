// The process listing read straight from /proc: one line per process, as a
// process lister prints it, without running one.
#pragma once

#include <string_view>
#include <sys/types.h>

namespace vlibc::platform {

// Calls fn(pid, line) for every process, where line is "PID COMMAND-LINE"
// with the arguments joined by spaces, or "PID [name]" for a process
// without a command line; line.data() is NUL-terminated.  fn returns false
// to stop.  Returns 0, or -1 when
// /proc cannot be read.
int scan_processes(bool (*fn)(void *ctx, pid_t pid, std::string_view line), void *ctx);

} // namespace vlibc::platform
