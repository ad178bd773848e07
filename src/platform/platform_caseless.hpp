// Resolving a path without regard to letter case, one component at a time.
#pragma once

#include "internal/vlibc.hpp"

#include <climits>

namespace vlibc::platform {

// Where a path led: the directory that holds its last component (a
// descriptor opened with O_PATH) and that component's name as it stands on
// disk; "." when the path ends in a directory name that is "." or "/".
struct CaselessPath {
    UniqueFd dir;
    char name[NAME_MAX + 1];
};

// Resolves every component but the last, then the last one's name, each as
// given when it exists, else as the lowest name in byte order that equals
// it under Unicode default case folding.  Returns 0, or -1 with errno set
// (ENOENT when a component has no match, ENAMETOOLONG, or the error of an
// open or a directory read).
int resolve_caseless(const char *path, CaselessPath *out);

} // namespace vlibc::platform
