// The timed execution shared by VLIBCTimedExec and VLIBCTimedExecWithEnv.
// Each of them owns its self-pipe and the SIGCHLD handler that writes to it.
#pragma once

#include <cstdarg>
#include <unistd.h>

namespace vlibc::proc {

struct TimedPolicy {
    int *pipe;                // the function's pipe pair, -1 between calls
    void (*on_sigchld)(int);  // its handler, writing a byte to pipe[1]
    bool keep_env;            // the program keeps the caller's environment
    useconds_t kill_pause_us; // pause between SIGTERM and SIGKILL
    const char *source;       // the function's source-file name
};

// Runs the call; args are the arguments after the path, up to a null one.
int timed_exec(const TimedPolicy &policy, unsigned long seconds, const char *path, va_list args);

// The body of a SIGCHLD handler: one byte into the pipe's write end.
void timed_wake(int fd);

} // namespace vlibc::proc
