#include "run_program.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vexocli {
namespace {

constexpr int kForwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
volatile sig_atomic_t g_child = 0;

void forward(int sig) {
    if (g_child > 0)
        ::kill(static_cast<pid_t>(g_child), sig);
}

} // namespace

int run_program(const Call &call, char **command, const std::function<int()> &prepare,
                int *prepare_err) {
    // The child reports a failed preparation through a pipe that its exec
    // closes: nothing read means the program runs.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return call.error(std::string(call.spec().name) + ": pipe: " + std::strerror(errno));
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : kForwarded)
        sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old);
    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        sigprocmask(SIG_SETMASK, &old, nullptr);
        ::close(report[0]);
        ::close(report[1]);
        return call.error(std::string(call.spec().name) + ": cannot start " + command[0] + ": " +
                          std::strerror(err));
    }
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        ::close(report[0]);
        if (prepare) {
            int err = prepare();
            if (err != 0) {
                if (::write(report[1], &err, sizeof err) != static_cast<ssize_t>(sizeof err))
                    std::fprintf(stderr, "vexocore: %s: %s\n", call.spec().name,
                                 std::strerror(err));
                _exit(kExitToolFailed);
            }
        }
        ::execvp(command[0], command);
        int err = errno;
        std::fprintf(stderr, "vexocore: %s: %s: %s\n", call.spec().name, command[0],
                     std::strerror(err));
        _exit(err == ENOENT ? kExitNotFound : kExitCannotRun);
    }
    ::close(report[1]);
    g_child = pid;
    struct sigaction sa {};
    sa.sa_handler = forward;
    sigemptyset(&sa.sa_mask);
    for (int sig : kForwarded)
        sigaction(sig, &sa, nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    int err = 0;
    ssize_t n;
    do
        n = ::read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return call.error(std::string(call.spec().name) + ": waitpid: " + std::strerror(errno));
    if (n == static_cast<ssize_t>(sizeof err)) {
        if (prepare_err)
            *prepare_err = err;
        return -1;
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace vexocli
