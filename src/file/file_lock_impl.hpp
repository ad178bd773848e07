// Private helpers of the named locks: the lock directory and the way a lock
// file is opened.
#pragma once

#include <vexocore/file.h>

#include "internal/fork_safe.hpp"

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

// Every read and change of the table's rows (fp, cRef, iLockOp) is made
// under this mutex, so that the table's rule holds across threads: a thread
// that asks for a lock its process holds is counted in and does not wait,
// and the counts stay exact.  It is never held across a wait: the retries'
// sleeps and a blocking flock happen without it.
extern vlibc::ForkSafeMutex g_table_mutex;

// VLIBCFileUnlock and VLIBCFileResetLock for a caller that holds the mutex.
int unlock_rows(uint32_t word);
int reset_rows(uint32_t word);

// Copies the descriptors of the held lock files into fds (room for kRows).
// Returns their number.
int held_descriptors(int *fds);

// Makes the next VLIBCILockCheckDir look at the directory again, even if it
// seems unchanged (a lock file was found gone).
void forget_dir_check();

} // namespace vlibc::lock
