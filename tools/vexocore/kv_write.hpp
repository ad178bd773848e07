// The shared body of the key-value commands.
#pragma once

#include "command.hpp"

#include <string>

namespace vexocli {

// "set" (append false) and "append": checks key, value and format, takes the
// locks, writes, and returns the exit status.
int write_key(Call &call, bool append);

// What failed, for the library's error state after a call on path:
// "cannot open", "cannot create temporary file in DIR", ...  rewrites: the
// call replaces the file through a temporary copy.
std::string failed_step(const std::string &path, bool rewrites);

// The options of the commands that change a file.
extern const Option kOptValueStdin;

} // namespace vexocli
