// Starting a program with its standard output on a pipe, without a shell:
// the arguments reach it exactly as given.
#pragma once

#include <sys/types.h>

namespace vlibc::platform {

// Starts path with the vector argv (null-terminated) and the caller's
// environment, its standard output on a pipe; every descriptor of
// close_fds[0..n_close) is closed in the child (not in the caller), and the
// child starts with every signal at its default action and none blocked.
// Returns the read end of the pipe (close-on-exec) with the child's pid in
// *pid, or -1 with errno when no child runs (the program cannot be executed
// either).
int spawn_reader(const char *path, char *const argv[], const int *close_fds, int n_close,
                 pid_t *pid);

// Waits for the child pid (retrying when a signal interrupts the wait).
// Returns its wait status, or -1 with errno (ECHILD where the caller has
// SIGCHLD ignored).
int wait_child(pid_t pid);

} // namespace vlibc::platform
