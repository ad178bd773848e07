// Private helpers of the process functions: waiting for a child, the
// SIGCHLD guard, the detached child's environment, the hardened open of pid
// and lock files, and the process listing.
#pragma once

#include <cstddef>
#include <signal.h>
#include <string>
#include <sys/types.h>

namespace vlibc::proc {

// waitpid(pid, status, 0), again while it is interrupted.
pid_t wait_child(pid_t pid, int *status);

// A wait status as the waiting functions report it: the exit status 0 to
// 255, or -1 when a signal ended the child.
inline int decode_status(int status) {
    return (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1;
}

// Clears SA_NOCLDWAIT from the SIGCHLD action while it lives, so that a child
// can be waited for, and sets it again at the end if it was set.
class SigchldGuard {
  public:
    SigchldGuard();
    ~SigchldGuard();
    SigchldGuard(const SigchldGuard &) = delete;
    SigchldGuard &operator=(const SigchldGuard &) = delete;

  private:
    bool had_nocldwait_ = false;
};

// The environment of a detached program: "PATH" with the caller's value, or
// nothing when the caller has none.
class PathOnlyEnv {
  public:
    PathOnlyEnv();
    char *const *get() { return envp_; }

  private:
    std::string path_;
    char *envp_[2] = {nullptr, nullptr};
};

// The null-device redirection of a forked child: "/dev/null" on 0 to 2 when
// it opens, the inherited descriptors otherwise.
void null_stdio();

// Reduces this process's environment to "PATH" (in a forked child).
void reduce_env_to_path();

// The argument vector of the separate-argument form: path, then the
// arguments up to the first null one.
struct ArgVector {
    ArgVector(const char *path, const char *a1, const char *a2, const char *a3, const char *a4);
    char *v[6];
};

// Opens a pid or lock file that may lie in a directory others can write:
// never through a symbolic link, never waiting on a FIFO, close-on-exec, and
// only when it is a regular file owned by root or the effective user.  With
// O_CREAT in flags a missing file is created exclusively with mode.  Returns
// the descriptor, or -1 with errno set (ELOOP for a link, EINVAL for a file
// that is not regular, EPERM for another owner).
int open_guarded(const char *path, int flags, mode_t mode);

} // namespace vlibc::proc
