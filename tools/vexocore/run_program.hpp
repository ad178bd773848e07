// Running the program of a command that runs one: in a child, with the
// signals that end a wrapper passed on to it while the wrapper waits ("lock",
// "sem lock", "exec", "pidfile create --remove"), or in place of the tool
// ("pidfile create", "op run").
#pragma once

#include "command.hpp"

#include <functional>
#include <string>

namespace vexocli {

// Runs command (argv, searched in PATH) in a child.  prepare, when given,
// runs first in the child and returns 0 or an errno value; on failure the
// program does not run, *prepare_err gets that value and the result is -1.
// Otherwise returns the program's exit status (128+N when signal N ended
// it), 126 or 127 when it cannot be executed or was not found (said on
// stderr), or the call's failure status.  SIGTERM, SIGINT, SIGHUP and
// SIGQUIT are passed on to the child while it runs.
int run_program(const Call &call, char **command, const std::function<int()> &prepare = nullptr,
                int *prepare_err = nullptr);

// How run_program_as runs a program, beyond run_program.
struct RunSetup {
    std::function<int()> prepare; // as run_program's
    int *prepare_err = nullptr;   // as run_program's
    const char *path = nullptr;   // executed as it is (execv), not searched in PATH
    unsigned long time_limit = 0; // seconds, 0 for none: then SIGTERM and SIGKILL
    bool *timed_out = nullptr;    // set when the time limit ended the program
    pid_t *child = nullptr;       // the program's pid, once it was started
};

// run_program with setup: the same results and signals passed on.
int run_program_as(const Call &call, char **command, const RunSetup &setup);

// Replaces this process by command (argv, searched in PATH); returns only on
// failure, 127 when the program was not found and 126 when it cannot be
// executed, after saying why on stderr.
int exec_program(const Call &call, char **command);

// The path of a program named as on a shell's command line: a name holding
// '/' as it is, others searched in PATH.  Returns "" when it cannot be run,
// with *status 127 (not found) or 126 (not executable), said on stderr.
std::string find_program(const Call &call, const char *name, int *status);

} // namespace vexocli
