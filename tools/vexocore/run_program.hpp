// Running the program of a command that runs one ("lock", "sem lock"):
// the signals that end a wrapper are passed on to it, and the wrapper waits.
#pragma once

#include "command.hpp"

#include <functional>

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

} // namespace vexocli
