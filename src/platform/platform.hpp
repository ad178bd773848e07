// The library's only calls that are particular to the Linux kernel, behind
// small functions (with the extended stat of platform_ext_stat.hpp and the
// caseless lookup of platform_caseless.hpp): everything else in src/ is
// plain POSIX and C++.
#pragma once

#include <sys/stat.h>

namespace vlibc::platform {

// Opens path (flags as for open(2), O_DIRECTORY or O_NOFOLLOW for instance)
// as a handle that only names the file, for fstat and the *at calls: it
// needs search right on the path, not read right on the file.  Returns the
// descriptor, or -1 with errno set.
int open_path_handle(const char *path, int flags);

// Says whether going from the directory or link from to the entry to that
// it leads to is a step the walk below must not take, for the caller of
// effective uid me.
using UnsafeStep = bool (*)(const struct stat &from, const struct stat &to, uid_t me);

// Opens the directory path, walking it one component at a time (openat
// with O_NOFOLLOW from "/" or the working directory), following each
// symbolic link by hand, at most 40 of them (ELOOP beyond), and checking
// every step: into a component from its directory, into ".." from the
// directory left, and into "/" (as root's) from an absolute link.  A step
// that unsafe() refuses fails with ENOLINK, so that no link or directory
// someone else made can lead the caller where that someone may not go.
// Returns the descriptor, open for reading (*readable true) or, for a
// directory that may be searched but not read, as a handle (O_PATH), with
// its stat in *st; or -1 with errno set.
int open_dir_safely(const char *path, UnsafeStep unsafe, struct stat *st, bool *readable);

// Called once for each entry of a directory listing with its name and its
// d_type (DT_UNKNOWN where the file system does not say).
using DirVisitor = void (*)(void *ctx, const char *name, unsigned char type);

// Lists the directory open on dirfd from its current position to its end,
// in as few system calls as the kernel allows.  Returns 0, or -1 with errno
// set when it cannot be read (then some entries may have been visited).
int list_dir(int dirfd, DirVisitor visit, void *ctx);

} // namespace vlibc::platform
