// Running a command from the command line, with the exit statuses of
// timeout(1) and env(1) for the tool's own failures: 125 when the tool
// fails, 126 when the command cannot be executed, 127 when it is not found.
#pragma once

#include <string>

namespace vexocli {

constexpr int kExitToolFailed = 125;
constexpr int kExitCannotRun = 126;
constexpr int kExitNotFound = 127;

// The path of a program named as on a shell's command line: a name holding
// '/' as it is, others searched in PATH.  Sets *status to 127 (not found) or
// 126 (not executable, with a message printed) and returns "" when it cannot
// be run.
std::string find_program(const char *name, int *status);

// Replaces this process by argv[0] (searched in PATH) with its arguments;
// returns only on failure, with the exit status to give (126 or 127) after
// printing why.
int exec_command(char **argv);

} // namespace vexocli
