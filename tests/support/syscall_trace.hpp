// The system calls of a command, as strace lists them: for tests that pick
// one call and make it fail from outside (strace --inject ... when=N).
#pragma once

#include <string>
#include <vector>

namespace vexotest {

struct Syscall {
    std::string name;
    int nth; // 1-based among the calls of that name
    std::string args;
    long result;

    // Whether this is the call named generic (fchown32 is fchown).
    bool is(const std::string &generic) const {
        return name == generic || (generic == "fchown" && name == "fchown32");
    }
};

// strace's options that set the traced program's environment.  A command
// traced or failed from outside starts with them rather than with env(1):
// env's own calls would be counted with the program's, and counted apart
// from them where the program is of another personality (i386, whose call
// numbers differ), so that when=N would name another call.
inline const std::string kTraceEnv = "-E ASAN_OPTIONS=detect_leaks=0 ";

// Runs the command (a program with its arguments, after strace's options)
// under strace (its output discarded), tracing the comma-separated calls,
// and lists them in order; log is a scratch file.  A 32-bit program changes
// owners with fchown32: tracing fchown traces both.
std::vector<Syscall> trace_syscalls(const std::string &command, const std::string &calls,
                                    const std::string &log);

} // namespace vexotest
