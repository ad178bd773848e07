/*
 * Runs a program with its output readable by the caller, and waits for it afterwards. spawn_reader
 * gathers the child's set-up in SpawnObjects, each step running only while err is 0, then closes
 * its own write end, without which the reader would never see end of file. The caller owns the
 * returned descriptor and passes the pid to wait_child, so that the child does not remain a
 * zombie.
 */
#include "platform/platform_spawn_pipe.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vlibc::platform {
namespace {

// posix_spawn's attribute and file-action objects, destroyed on scope exit.
struct SpawnObjects {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    bool have_actions = false, have_attr = false;
    ~SpawnObjects() {
        if (have_actions)
            posix_spawn_file_actions_destroy(&actions);
        if (have_attr)
            posix_spawnattr_destroy(&attr);
    }
};

} // namespace

int spawn_reader(const char *path, char *const argv[], const int *close_fds, int n_close,
                 pid_t *pid) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    SpawnObjects o;
    int err = posix_spawn_file_actions_init(&o.actions);
    // Records which init succeeded, because the destructor may destroy only initialized objects.
    o.have_actions = err == 0;
    if (!err)
        err = posix_spawnattr_init(&o.attr);
    o.have_attr = o.have_actions && err == 0;
    // The write end becomes the child's stdout; dup2 clears close-on-exec
    // on the copy only.
    if (!err)
        err = posix_spawn_file_actions_adddup2(&o.actions, fds[1], STDOUT_FILENO);
    // Actions run in the order added, so closing descriptor 1 here would undo the dup2 above; 0 to
    // 2 are skipped.
    for (int i = 0; !err && i < n_close; ++i)
        if (close_fds[i] > STDERR_FILENO)
            err = posix_spawn_file_actions_addclose(&o.actions, close_fds[i]);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (!err)
        err = posix_spawnattr_setsigdefault(&o.attr, &all);
    if (!err)
        err = posix_spawnattr_setsigmask(&o.attr, &none);
    if (!err)
        err = posix_spawnattr_setflags(&o.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (!err)
        err = posix_spawn(pid, path, &o.actions, &o.attr, argv, environ);
    ::close(fds[1]);
    if (err) {
        ::close(fds[0]);
        // The posix_spawn calls return their error instead of setting errno; it is stored after
        // the closes, which could overwrite it.
        errno = err;
        return -1;
    }
    return fds[0];
}

int wait_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

} // namespace vlibc::platform
