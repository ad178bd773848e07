// Starting a program without copying the caller and without a shell:
// posix_spawn creates the child in the caller's memory (a vfork-style
// clone), so the cost of a start does not grow with the caller's size as
// fork's page-table copy does, and the arguments reach the program exactly
// as given.
#pragma once

#include <sys/types.h>

namespace vlibc::platform {

// What the child sets up before it executes the program.
struct SpawnSetup {
    bool null_stdio = false;      // descriptors 0 to 2 on "/dev/null" when it opens
    bool close_locks = false;     // the named lock descriptors closed, not unlocked
    bool new_session = false;     // setsid
    bool chdir_root = false;      // working directory "/"
    bool default_signals = false; // every signal at its default action, none blocked
    int stdout_fd = -1;           // put on descriptor 1 (after the null device), when >= 0
    char *const *envp = nullptr;  // the program's environment; null: the caller's
};

// Starts path with the vector argv (null-terminated) after the set-up.
// Returns 0 and the child's pid in *pid, or an errno value with no child
// left: either no child could be made, or the program could not be executed
// (spawn_exec_failed tells which).
int spawn(pid_t *pid, const char *path, char *const argv[], const SpawnSetup &setup);

// True when an error of spawn came from executing the program (a missing or
// unexecutable file), false when no child could be made at all.
bool spawn_exec_failed(int err);

// Starts path with the vector argv (null-terminated) and the caller's
// environment, its standard output on a pipe, the named lock descriptors
// closed, every signal at its default action and none blocked.  Returns the
// read end of the pipe (close-on-exec) with the child's pid in *pid, or -1
// with errno when no child runs (the program cannot be executed either).
int spawn_reader(const char *path, char *const argv[], pid_t *pid);

} // namespace vlibc::platform
