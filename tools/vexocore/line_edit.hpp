// The shared body of the commands that edit lines of a file (line add, set,
// rm; comment): the locks around the edit and its exit status.
#pragma once

#include "command.hpp"

#include <string>

namespace vexocli {

// Takes the locks of call (--lock, --wait), runs edit and gives its exit
// status: 0 for 1 (changed), 1 for 0 with ERR_KEY_NOT_FOUND (no line
// matched; said with -v), otherwise the library's failure on file.
// creates: the edit makes a missing file.
int locked_edit(Call &call, const char *file, bool creates, int (*edit)(Call &call));

// locked_edit for an edit that adds line, unless a line of file equals it
// already (a CR before its LF aside): that is the answer 1, said with -v.
// Looked at under the locks, so that writers that take them add it once.
int locked_edit_unless_present(Call &call, const char *file, const char *line,
                               int (*edit)(Call &call));

// What failed in an edit of file that rewrites it (see failed_step):
// "cannot open" for a missing file unless the edit creates it.
std::string edit_step(const char *file, bool creates);

} // namespace vexocli
