#include "platform/platform_spawn.hpp"

#include "file/file_lock_impl.hpp"

#include <vexocore/file.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace vlibc::platform {
namespace {

// Opens the null device on a descriptor above 2 that the program does not
// inherit: the child only copies it onto 0 to 2.
int open_null() {
    int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 || fd > 2)
        return fd;
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return high;
}

class Actions {
  public:
    Actions() : ok_(posix_spawn_file_actions_init(&a_) == 0) {}
    ~Actions() {
        if (ok_)
            posix_spawn_file_actions_destroy(&a_);
    }
    Actions(const Actions &) = delete;
    Actions &operator=(const Actions &) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t *get() { return &a_; }

  private:
    posix_spawn_file_actions_t a_;
    bool ok_;
};

class Attr {
  public:
    Attr() : ok_(posix_spawnattr_init(&a_) == 0) {}
    ~Attr() {
        if (ok_)
            posix_spawnattr_destroy(&a_);
    }
    Attr(const Attr &) = delete;
    Attr &operator=(const Attr &) = delete;
    bool ok() const { return ok_; }
    posix_spawnattr_t *get() { return &a_; }

  private:
    posix_spawnattr_t a_;
    bool ok_;
};

} // namespace

int spawn(pid_t *pid, const char *path, char *const argv[], const SpawnSetup &setup) {
    Actions actions;
    Attr attr;
    if (!actions.ok() || !attr.ok())
        return ENOMEM;
    int err = 0;
    // Opened before the lock descriptors are read: another thread may close
    // one of them meanwhile, and the null device must not get its number.
    int null_fd = setup.null_stdio ? open_null() : -1;
    // Lock descriptors first: one of them may sit on 0 to 2 when the caller
    // had those closed, and the null device goes there afterwards.
    if (setup.close_locks) {
        int locks[vlibc::lock::kRows];
        const int n = vlibc::lock::held_descriptors(locks);
        for (int i = 0; i < n && !err; ++i)
            err = posix_spawn_file_actions_addclose(actions.get(), locks[i]);
    }
    for (int fd = 0; fd <= 2 && null_fd >= 0 && !err; ++fd)
        err = posix_spawn_file_actions_adddup2(actions.get(), null_fd, fd);
    if (setup.stdout_fd >= 0 && !err) // dup2 clears close-on-exec on the copy only
        err = posix_spawn_file_actions_adddup2(actions.get(), setup.stdout_fd, STDOUT_FILENO);
    if (setup.chdir_root && !err)
        err = posix_spawn_file_actions_addchdir_np(actions.get(), "/");
    short flags = setup.new_session ? POSIX_SPAWN_SETSID : 0;
    if (setup.default_signals && !err) {
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        err = posix_spawnattr_setsigdefault(attr.get(), &all);
        if (!err)
            err = posix_spawnattr_setsigmask(attr.get(), &none);
        flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    }
    if (flags && !err)
        err = posix_spawnattr_setflags(attr.get(), flags);
    if (!err)
        err = posix_spawn(pid, path, actions.get(), attr.get(), argv,
                          setup.envp ? setup.envp : environ);
    if (null_fd >= 0)
        ::close(null_fd);
    return err;
}

bool spawn_exec_failed(int err) {
    // The clone itself fails only for want of processes or memory; every
    // other error is execve's, reported back by the child before it exits.
    return err != EAGAIN && err != ENOMEM && err != ENOSYS;
}

int spawn_reader(const char *path, char *const argv[], pid_t *pid) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    SpawnSetup setup;
    setup.close_locks = true;
    setup.default_signals = true;
    setup.stdout_fd = fds[1];
    int err = spawn(pid, path, argv, setup);
    ::close(fds[1]);
    if (err) {
        ::close(fds[0]);
        errno = err;
        return -1;
    }
    return fds[0];
}

} // namespace vlibc::platform
