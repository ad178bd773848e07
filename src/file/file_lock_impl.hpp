// Private helpers of the named locks: the lock directory and the way a lock
// file is opened.
#pragma once

#include <vexocore/file.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vlibc::lock {

inline constexpr const char kDir[] = "/tmp/lock";
// Rows of rgslckList before its terminating empty row, one lock file each.
inline constexpr int kRows = 28;
// Length of "/tmp/lock/": the name of a row's file starts there.
inline constexpr std::size_t kDirPrefixLen = sizeof kDir;

// The bits of a lock word that name lock files, and the flock operation.
inline constexpr uint32_t kOpMask = 0xF;

inline const char *row_name(const LockEntry &row) {
    return row.szPath + kDirPrefixLen;
}

// Opens a row's lock file for reading as fopen(path, "re") would (close on
// exec: a program the caller starts, and any it leaves behind, must not keep
// the lock), but never through a symbolic link and never waiting on a FIFO.
// Returns null (errno set) when it cannot be opened.
std::FILE *open_lock_stream(const char *path);

// Makes the next VLIBCILockCheckDir look at the directory again, even if it
// seems unchanged (a lock file was found gone).
void forget_dir_check();

} // namespace vlibc::lock
