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
};

// Runs the shell command under strace (its output discarded), tracing the
// comma-separated calls, and lists them in order; log is a scratch file.
std::vector<Syscall> trace_syscalls(const std::string &command, const std::string &calls,
                                    const std::string &log);

} // namespace vexotest
