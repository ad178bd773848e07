#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_timed_impl.hpp"

namespace {

// The self-pipe of this function (read end, write end); -1 between calls.
int g_pipe[2] = {-1, -1};

void on_sigchld(int) {
    vlibc::proc::timed_wake();
}

} // namespace

int VLIBCTimedExec(unsigned long ulSecTimeout, const char *szProg, ...) {
    static const vlibc::proc::TimedPolicy policy{g_pipe, &on_sigchld, false, 0, VLIBC_SOURCE};
    va_list args;
    va_start(args, szProg);
    int result = vlibc::proc::timed_exec(policy, ulSecTimeout, szProg, args);
    va_end(args);
    return result;
}
