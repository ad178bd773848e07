#include "proc/proc_impl.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vlibc::proc {

pid_t wait_child(pid_t pid, int *status) {
    pid_t r;
    do
        r = ::waitpid(pid, status, 0);
    while (r < 0 && errno == EINTR);
    return r;
}

namespace {

// The SIGCHLD turn: 0 free, 1 taken.  Held across a child's whole run, so
// the fork handlers do not wait for it: the child of a fork gets it free,
// since the thread that held it is not there.
std::atomic<int> g_sigchld_turn{0};

void free_turn_in_child() {
    g_sigchld_turn.store(0, std::memory_order_relaxed);
}

const bool g_turn_registered = ::pthread_atfork(nullptr, nullptr, free_turn_in_child) == 0;

} // namespace

SigchldTurn::SigchldTurn() {
    (void)g_turn_registered;
    while (g_sigchld_turn.exchange(1, std::memory_order_acquire) != 0)
        g_sigchld_turn.wait(1, std::memory_order_relaxed);
}

SigchldTurn::~SigchldTurn() {
    g_sigchld_turn.store(0, std::memory_order_release);
    g_sigchld_turn.notify_one();
}

SigchldGuard::SigchldGuard() {
    struct sigaction sa {};
    if (::sigaction(SIGCHLD, nullptr, &sa) != 0 || !(sa.sa_flags & SA_NOCLDWAIT))
        return;
    had_nocldwait_ = true;
    // With the flag set the kernel discards the status of an ended child, and waitpid would fail
    // with ECHILD.
    sa.sa_flags &= ~SA_NOCLDWAIT;
    ::sigaction(SIGCHLD, &sa, nullptr);
}

SigchldGuard::~SigchldGuard() {
    if (!had_nocldwait_)
        return;
    struct sigaction sa {};
    // The action is read afresh, so a handler installed while the guard lived is kept and only the
    // flag is added.
    if (::sigaction(SIGCHLD, nullptr, &sa) != 0)
        return;
    sa.sa_flags |= SA_NOCLDWAIT;
    ::sigaction(SIGCHLD, &sa, nullptr);
}

PathOnlyEnv::PathOnlyEnv() {
    if (const char *p = std::getenv("PATH")) {
        path_ = std::string("PATH=") + p;
        // This points into path_, so the vector is valid only while this object lives.
        envp_[0] = path_.data();
    }
}

void null_stdio() {
    int fd = ::open("/dev/null", O_RDWR);
    if (fd < 0)
        return;
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    // If one of 0 to 2 was closed before, open may return that very number; closing it would undo
    // the redirection.
    if (fd > 2)
        ::close(fd);
}

void reduce_env_to_path() {
    const char *p = std::getenv("PATH");
    // getenv points into the environment, so the value is copied before clearenv drops it.
    std::string saved = p ? p : "";
    ::clearenv();
    if (p)
        ::setenv("PATH", saved.c_str(), 1);
}

ArgVector::ArgVector(const char *path, const char *a1, const char *a2, const char *a3,
                     const char *a4)
    : v{const_cast<char *>(path), nullptr, nullptr, nullptr, nullptr, nullptr} {
    const char *args[] = {a1, a2, a3, a4};
    for (int i = 0; i < 4 && args[i]; ++i)
        v[i + 1] = const_cast<char *>(args[i]);
}

} // namespace vlibc::proc
