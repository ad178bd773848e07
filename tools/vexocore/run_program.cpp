/*
 * Finds a program and runs it, either as a child whose exit status is returned or in place of this
 * process. run_program forks; the child runs prepare and then exec_program, while the parent
 * relays signals to it and waits. The relay goes through g_child, which has room for one child at
 * a time.
 */
#include "run_program.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexocli {
namespace {

constexpr int kForwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// Shared with the signal handler, hence the type; 0 means no child yet.
volatile sig_atomic_t g_child = 0;

// The regular-file test turns away directories, which usually carry execute permission too.
bool runnable(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

void forward(int sig) {
    // The test matters because kill() with 0 would signal the whole process group.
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
        return call.error(std::string(call.entry().name) + ": pipe: " + std::strerror(errno));
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : kForwarded)
        sigaddset(&block, sig);
    // Blocked before the fork, so that a signal arriving before g_child and the handlers are set
    // stays pending instead of ending the parent alone. It is delivered once the old mask returns.
    sigprocmask(SIG_BLOCK, &block, &old);
    pid_t pid = ::fork();
    if (pid < 0) {
        // Saved at once, since the calls below may change errno.
        int err = errno;
        sigprocmask(SIG_SETMASK, &old, nullptr);
        ::close(report[0]);
        ::close(report[1]);
        return call.error(std::string(call.entry().name) + ": cannot start " + command[0] + ": " +
                          std::strerror(err));
    }
    if (pid == 0) {
        // A signal mask survives exec, so without this the program would start with these signals
        // blocked.
        sigprocmask(SIG_SETMASK, &old, nullptr);
        ::close(report[0]);
        if (prepare) {
            int err = prepare();
            if (err != 0) {
                if (::write(report[1], &err, sizeof err) != static_cast<ssize_t>(sizeof err))
                    std::fprintf(stderr, "vexocore: %s: %s\n", call.entry().name,
                                 std::strerror(err));
                // _exit skips the exit handlers and the stdio buffers copied from the parent.
                _exit(kExitToolFailed);
            }
        }
        _exit(exec_program(call, command));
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
    // Waits until exec or exit closes the child's end of the pipe. The parent's own write end must
    // be closed by now, or end of file would never come.
    do
        n = ::read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    // The handlers are set without SA_RESTART, so a forwarded signal can interrupt the wait, which
    // then has to be repeated.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return call.error(std::string(call.entry().name) +
                              ": waitpid: " + std::strerror(errno));
    // A whole int means prepare failed. The child is already reaped, and -1 cannot be confused
    // with an exit status.
    if (n == static_cast<ssize_t>(sizeof err)) {
        if (prepare_err)
            *prepare_err = err;
        return -1;
    }
    // The shell convention: a child ended by SIGTERM (15) gives 143.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Returns only when exec fails, giving the status to exit with.
int exec_program(const Call &call, char **command) {
    ::execvp(command[0], command);
    int err = errno;
    std::fprintf(stderr, "vexocore: %s: %s: %s\n", call.entry().name, command[0],
                 std::strerror(err));
    return err == ENOENT ? kExitNotFound : kExitCannotRun;
}

std::string find_program(const Call &call, const char *name, int *status) {
    std::string found;
    if (std::strchr(name, '/')) {
        found = name;
    } else {
        const char *path = std::getenv("PATH");
        std::string_view dirs = path ? path : "/usr/bin:/bin";
        // The <= admits an empty last entry: "/bin:" tries "/bin" and then ".", as an empty entry
        // means the current directory.
        for (std::size_t at = 0; at <= dirs.size() && found.empty();) {
            std::size_t end = dirs.find(':', at);
            if (end == dirs.npos)
                end = dirs.size();
            std::string dir(dirs.substr(at, end - at));
            std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
            if (runnable(candidate))
                found = candidate;
            at = end + 1;
        }
    }
    struct stat st {};
    if (found.empty() || ::stat(found.c_str(), &st) != 0) {
        std::fprintf(stderr, "vexocore: %s: %s: %s\n", call.entry().name, name,
                     std::strerror(ENOENT));
        *status = kExitNotFound;
        return "";
    }
    // The PATH search accepts runnable candidates alone, so this case is for a name given with a
    // slash.
    if (!runnable(found)) {
        std::fprintf(stderr, "vexocore: %s: %s: %s\n", call.entry().name, name,
                     std::strerror(EACCES));
        *status = kExitCannotRun;
        return "";
    }
    return found;
}

} // namespace vexocli
