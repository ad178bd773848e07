// The timed execution shared by VLIBCTimedExec and VLIBCTimedExecWithEnv.
// Each of them owns its self-pipe and the SIGCHLD handler that writes to it.
#pragma once

#include <cstdarg>
#include <unistd.h>

namespace vlibc::proc {

struct TimedPolicy {
    int *pipe;                // the function's pipe pair, -1 between calls
    void (*on_sigchld)(int);  // its handler, calling timed_wake
    bool keep_env;            // the program keeps the caller's environment
    useconds_t kill_pause_us; // pause between SIGTERM and SIGKILL
    const char *source;       // the function's source-file name
};

// Runs the call; args are the arguments after the path, up to a null one.
int timed_exec(const TimedPolicy &policy, unsigned long seconds, const char *path, va_list args);

// The body of a SIGCHLD handler: one byte into the write end of the pipe of
// the timed execution that runs (there is one at a time), if any.
void timed_wake();

} // namespace vlibc::proc
