// Starting a program without copying the caller: posix_spawn creates the
// child in the caller's memory (a vfork-style clone), so the cost of a start
// does not grow with the caller's size as fork's page-table copy does.
#pragma once

#include <sys/types.h>

namespace vlibc::platform {

// What the child sets up before it executes the program.
struct SpawnSetup {
    bool null_stdio = false;     // descriptors 0 to 2 on "/dev/null" when it opens
    bool close_locks = false;    // the named lock descriptors closed, not unlocked
    bool new_session = false;    // setsid
    bool chdir_root = false;     // working directory "/"
    char *const *envp = nullptr; // the program's environment; null: the caller's
};

// Starts path with the vector argv (null-terminated) after the set-up.
// Returns 0 and the child's pid in *pid, or an errno value with no child
// left: either no child could be made, or the program could not be executed
// (spawn_exec_failed tells which).
int spawn(pid_t *pid, const char *path, char *const argv[], const SpawnSetup &setup);

// True when an error of spawn came from executing the program (a missing or
// unexecutable file), false when no child could be made at all.
bool spawn_exec_failed(int err);

} // namespace vlibc::platform
