#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: vexocore lock [--shared] [--nonblock | --timeout S] NAME... -- COMMAND [ARG...]";

// Exit statuses as flock(1) gives them.
constexpr int kConflict = 1;
constexpr int kCannotRun = 126;
constexpr int kNotFound = 127;

int run_locked(char **command) {
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("vexocore: fork");
        return vexocli::kExitFailed;
    }
    if (pid == 0) {
        // The child drops its share of the lock descriptions without
        // unlocking, so the locks stay with this process.
        VLIBCFileCloseLock();
        execvp(command[0], command);
        int err = errno;
        std::fprintf(stderr, "vexocore: %s: %s\n", command[0], std::strerror(err));
        _exit(err == ENOENT ? kNotFound : kCannotRun);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int main_lock(int argc, char **argv) {
    bool shared = false, nonblock = false;
    int timeout = -1;
    uint32_t bits = 0;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--"); ++i) {
        if (vexocli::is_help(argv[i])) {
            std::printf(
                "%s\nHolds the named locks (vexoinfo, pw, ...) while COMMAND runs and exits\n"
                "with its status (128+N when signal N ended it); 1 when a lock is held\n"
                "elsewhere and --nonblock or --timeout was given.\n",
                kUsage);
            return vexocli::kExitOk;
        }
        if (!std::strcmp(argv[i], "--shared")) {
            shared = true;
        } else if (!std::strcmp(argv[i], "--nonblock")) {
            nonblock = true;
        } else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc) {
            std::optional<int> t = vexocli::parse_timeout(argv[++i]);
            if (!t)
                return vexocli::usage_error(std::string("bad timeout '") + argv[i] + "'");
            timeout = *t;
        } else if (std::optional<uint32_t> bit = vexocli::lock_bit(argv[i])) {
            bits |= *bit;
        } else {
            return vexocli::usage_error(std::string("unknown lock '") + argv[i] + "'");
        }
    }
    if (!bits || i + 1 >= argc || (nonblock && timeout >= 0))
        return vexocli::usage_error(kUsage);

    int op = shared ? LOCK_SH : LOCK_EX;
    int limit = 0; // one blocking attempt: flock waits for the lock
    if (nonblock || timeout >= 0) {
        op |= LOCK_NB;
        limit = nonblock ? 0 : timeout;
    }
    if (VLIBCFileLock(static_cast<int>(bits) | op, limit) != 0) {
        if (VLIBCErrGet() == ERR_LOCK_FAILED && (op & LOCK_NB))
            return kConflict;
        return vexocli::fail("lock");
    }
    int status = run_locked(argv + i + 1);
    VLIBCFileUnlock(static_cast<int>(bits));
    return status;
}

const vexocli::Command cmd("lock",
                           "lock [--shared] [--nonblock | --timeout S] NAME... -- COMMAND [ARG...]"
                           "  run a command under named locks",
                           &main_lock);

} // namespace
