// What the process commands share: signals by name, the selection of
// processes by pattern ("ps", "kill"), a command line made safe to print,
// and why a process file is not trusted.
#pragma once

#include "command.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vexocli {

// A signal given as a number or a name, with or without "SIG" (TERM, HUP,
// SIGUSR1, WINCH, ...); -1 if neither.
int parse_signal(const char *text);

// The options that select processes, for a command's table entry:
// -x/--exact and -u/--user.
extern const Option kOptExactName;
extern const Option kOptUser;

// The processes that call's PATTERN (its first argument) and selection
// options find, leaving out those never signalled (pid 1, kernel threads,
// this process and its ancestors): their pids into *pids.  Returns -1, or
// the exit status of a usage error or failure (said on stderr).
int find_processes(const Call &call, std::vector<int> *pids);

// The command line of pid (its arguments joined by spaces) on one line:
// every byte that is not printable text is shown as '?', as ps(1) does.
// "[name]" when it has none (a zombie); empty when the process is gone.
std::string printable_command_line(int pid);

// Why the library does not trust the process file at path ("owned by uid
// N", "writable by others", "a symbolic link", ...), or "" when nothing
// about the file itself explains a refusal.  A lock file, whose content is
// never read, may be written by others (for_content false).
std::string untrusted_reason(const char *path, bool for_content = true);

} // namespace vexocli
