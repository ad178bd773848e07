// The one way in which the library opens a caller's file to read it (the
// key, section, pair and line readers).  A reader never blocks on the open
// and never reads what is not a file of the caller's choosing:
//   - the path is opened with O_RDONLY|O_NONBLOCK|O_NOCTTY|O_CLOEXEC (so
//     that a FIFO without a writer cannot hang the open) and fstat'ed;
//   - a regular file is read (the files of /proc included);
//   - a FIFO or pipe is read only when the caller owns it ("<(command)",
//     /dev/stdin), then as a blocking descriptor, as a pipe is read;
//   - a directory fails with EISDIR; another user's FIFO, a device or a
//     socket with EPERM, at once.
// Links are followed: readers act on nothing, so where a file comes from
// is the caller's choice (the writers' rules are in target_open.hpp).
//
// Nothing here sets the error state: the readers report ERR_OPEN_FAILED
// with the errno left here, and read_failure() when reading stopped short.
#pragma once

#include "internal/vlibc.hpp"

namespace vlibc {

class LineReader;

// The descriptor of path open for reading, or an invalid one with errno set.
UniqueFd open_for_reading(const char *path) noexcept;

// The code of a reader whose line reader stopped short of the end: a file
// that could not be read whole says nothing about what it holds, so this is
// a failure, never a negative answer.  ERR_OUT_OF_MEMORY for a line that it
// could not hold, else ERR_READ_FAILED.
int read_failure(const LineReader &reader) noexcept;

} // namespace vlibc
