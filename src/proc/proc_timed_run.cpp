#include "proc/proc_timed_impl.hpp"

#include "internal/vlibc.hpp"
#include "platform/platform_spawn.hpp"
#include "proc/proc_impl.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>

namespace vlibc::proc {
namespace {

// At most 30 arguments after the path reach the program.
constexpr int kMaxArgs = 30;
// A limit beyond this many seconds (about 30 years) is waited as this one.
constexpr unsigned long kMaxSeconds = 1000000000UL;

long long now_ms() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void drain(int fd) {
    char buf[4096];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

// Waits until the child ends or the deadline passes.  Returns the child's
// pid with *status, -1 with errno when the wait failed, or 0 at the deadline.
// A byte in the pipe only says that some child ended: another child of the
// caller ending does not end the wait.
pid_t wait_until(pid_t child, int wake_fd, long long deadline, int *status) {
    // SIGCHLD is let through while waiting, even for a caller that blocks it.
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    sigdelset(&mask, SIGCHLD);
    for (;;) {
        pid_t r = ::waitpid(child, status, WNOHANG);
        if (r != 0)
            return r;
        long long left = deadline - now_ms();
        if (left <= 0)
            return 0;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(wake_fd, &set);
        struct timespec ts {};
        ts.tv_sec = static_cast<time_t>(left / 1000);
        ts.tv_nsec = static_cast<long>(left % 1000 * 1000000);
        int n = ::pselect(wake_fd + 1, &set, nullptr, nullptr, &ts, &mask);
        if (n > 0)
            drain(wake_fd);
        else if (n < 0 && errno != EINTR)
            return wait_child(child, status);
    }
}

// The write end of the running call's pipe, -1 outside a call, and the
// number of handlers between reading it and their write.  The handler may
// run in any thread, also while the call closes its pipe: the call takes the
// descriptor away first and closes it only once no handler can still write
// to it, so that a byte never goes to a descriptor that has been reused.
// Lock-free atomics, which a signal handler may use.
std::atomic<int> g_wake_fd{-1};
std::atomic<int> g_waking{0};

void stop_waking() {
    g_wake_fd.store(-1);
    while (g_waking.load() != 0)
        sched_yield();
}

} // namespace

void timed_wake() {
    int saved = errno;
    g_waking.fetch_add(1);
    const int fd = g_wake_fd.load();
    if (fd >= 0) {
        char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
    g_waking.fetch_sub(1);
    errno = saved;
}

int timed_exec(const TimedPolicy &policy, unsigned long seconds, const char *path, va_list args) {
    const char *source = policy.source;
    if (!(0 < seconds)) {
        VLIBC_LOG_AS(LOG_ERR, source, "Invaild Argument (%s)=[%d]\n", "0 < ulSecTimeout", 0);
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, source);
        return -1;
    }
    if (!path) {
        VLIBC_LOG_AS(LOG_ERR, source, "Invaild Argument (%s)=[%d]\n", "((void *)0) != szfProg", 0);
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, source);
        return -1;
    }
    if (!*path) {
        VLIBC_LOG_AS(LOG_ERR, source, "Invaild Argument (%s)=[%d]\n", "0 != *szfProg", 0);
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, source);
        return -1;
    }
    char *argv[kMaxArgs + 2] = {const_cast<char *>(path)};
    for (int i = 1; i <= kMaxArgs; ++i) {
        const char *a = va_arg(args, const char *);
        if (!a)
            break;
        argv[i] = const_cast<char *>(a);
    }

    // The handler, the pipe and the action restored at the end are one per
    // process: one timed execution at a time.
    SigchldTurn turn;
    struct sigaction saved {};
    ::sigaction(SIGCHLD, nullptr, &saved);
    struct sigaction cleared = saved;
    cleared.sa_flags &= ~SA_NOCLDWAIT;
    ::sigaction(SIGCHLD, &cleared, nullptr);

    int *pipe = policy.pipe;
    int result = -1;
    // The pipe is close-on-exec: the program has no use for it.
    if (::pipe2(pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
        g_wake_fd.store(pipe[1]);
        struct sigaction handler {};
        handler.sa_handler = policy.on_sigchld;
        ::sigaction(SIGCHLD, &handler, nullptr);

        PathOnlyEnv env;
        vlibc::platform::SpawnSetup setup;
        setup.null_stdio = setup.close_locks = setup.new_session = setup.chdir_root = true;
        setup.envp = policy.keep_env ? nullptr : env.get();
        pid_t child;
        int err = vlibc::platform::spawn(&child, path, argv, setup);
        if (err == 0) {
            if (seconds > kMaxSeconds)
                seconds = kMaxSeconds;
            long long deadline = now_ms() + static_cast<long long>(seconds) * 1000;
            int status = 0;
            pid_t r = wait_until(child, pipe[0], deadline, &status);
            if (r == 0) {
                ::kill(child, SIGTERM);
                if (policy.kill_pause_us)
                    ::usleep(policy.kill_pause_us);
                ::kill(child, SIGKILL);
                wait_child(child, &status);
                VLIBC_ERR_AS(ERR_TIMER_EXPIRED, source);
                result = 0;
            } else if (r == child) {
                result = decode_status(status);
            } else if (errno == ECHILD) {
                result = 0;
            }
        } else if (vlibc::platform::spawn_exec_failed(err)) {
            result = 255; // the exit status of a child whose exec failed
        }
    }
    ::sigaction(SIGCHLD, &saved, nullptr);
    stop_waking();
    if (result == -1)
        VLIBC_ERR_AS(ERR_OP_FAILURE, source);
    for (int i = 0; i < 2; ++i) {
        if (pipe[i] >= 0)
            ::close(pipe[i]);
        pipe[i] = -1;
    }
    return result;
}

} // namespace vlibc::proc
