// The process listing read straight from /proc: one line per process, as a
// process lister prints it, without running one; and the few fields of a
// process's "stat" and "status" files that the process functions decide on.
#pragma once

#include <string_view>
#include <sys/types.h>

namespace vlibc::platform {

// One process of the listing.
struct ProcLine {
    pid_t pid;
    // "PID TEXT", TEXT as ScanText asks: a command line with the arguments
    // joined by spaces, "[name]", or the name.  NUL-terminated.
    std::string_view line;
    // TEXT alone, the line less its "PID " lead (NUL-terminated too).
    std::string_view text;
    // Found to be a kernel thread on the way (the children of the kernel's
    // thread starter are); false does not tell either way.
    bool kernel_thread;
};

// What the line of a process holds.
enum class ScanText {
    kListing,     // its command line, or "[name]" without one, as a process lister shows it
    kCommandLine, // its command line only (empty without one)
    kName,        // its name ("comm") only
};

// Calls fn(line) for every process, in the directory order of /proc; fn
// returns false to stop.  Returns 0, or -1 when /proc cannot be read.
int scan_processes(bool (*fn)(void *ctx, const ProcLine &line), void *ctx,
                   ScanText text = ScanText::kListing);

// The fields of "/proc/PID/stat" used here.
struct ProcStat {
    pid_t ppid;
    bool kernel_thread;
};
// Reads them; false when the process is gone or the file does not parse.
bool read_proc_stat(pid_t pid, ProcStat *st);

// The fields of "/proc/PID/status" used here.
struct ProcStatus {
    pid_t ppid;
    uid_t ruid, euid;
};
// Reads them; false when the process is gone or a line is missing.
bool read_proc_status(pid_t pid, ProcStatus *st);

// Whether the command line of pid, its arguments joined by spaces as in a
// listing, is text; false when it cannot be read.
bool command_line_is(pid_t pid, std::string_view text);

// The process name ("/proc/PID/comm" without its LF) into buf, cut to
// size - 1 bytes and NUL-ended; returns its length, or -1 when it cannot be
// read.
int read_proc_name(pid_t pid, char *buf, std::size_t size);

} // namespace vlibc::platform
