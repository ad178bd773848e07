// vexocore kill [OPTION]... PATTERN: ends the processes that match.
#include "command.hpp"
#include "proc_util.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kDefaultGrace = 0.1;
constexpr double kMaxGrace = 86400;

// A process that has ended: gone, or a zombie waiting for its parent.
bool ended(int pid) {
    char path[32], buf[512];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return true;
    buf[n] = '\0';
    const char *close = std::strrchr(buf, ')');
    return !close || close[1] != ' ' || close[2] == 'Z' || close[2] == 'X';
}

// Waits up to seconds for every one of pids to end.
void wait_for_end(const std::vector<int> &pids, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (std::size_t k = 0; k < pids.size();) {
        if (ended(pids[k])) {
            ++k;
            continue;
        }
        if (std::chrono::steady_clock::now() >= until)
            return;
        ::usleep(10000);
    }
}

// Sends sig to pid: 0, or the errno of the failure, said on stderr unless
// the process has ended meanwhile (ESRCH).
int send(int pid, int sig) {
    if (::kill(pid, sig) == 0)
        return 0;
    int err = errno;
    if (err != ESRCH)
        vexocli::message("kill: cannot signal process " + std::to_string(pid) + ": " +
                         std::strerror(err));
    return err;
}

int run(vexocli::Call &call) {
    const char *pattern = call.args[0];
    int sig = call.has("force") ? SIGKILL : SIGTERM;
    if (const char *text = call.value("signal")) {
        sig = vexocli::parse_signal(text);
        if (sig <= 0)
            return call.usage_error(std::string("bad signal '") + text + "'");
    }
    double grace = kDefaultGrace;
    if (const char *text = call.value("grace")) {
        char *end = nullptr;
        grace = std::strtod(text, &end);
        if (end == text || *end || !std::isfinite(grace) || grace < 0 || grace > kMaxGrace)
            return call.usage_error(std::string("bad number of seconds '") + text + "'");
    }
    std::vector<int> pids, signalled, refused;
    if (int status = vexocli::find_processes(call, &pids); status >= 0)
        return status;
    for (int pid : pids) {
        int err = send(pid, sig);
        if (!err)
            signalled.push_back(pid);
        else if (err != ESRCH) // one that has ended meanwhile is no failure
            refused.push_back(pid);
    }
    if (!call.has("no-kill")) {
        // Whatever still matches after the grace period gets SIGKILL, but
        // for those that refused the first signal already.
        if (!call.has("force"))
            wait_for_end(signalled, grace);
        std::vector<int> left;
        if (int status = vexocli::find_processes(call, &left); status >= 0)
            return status;
        for (int pid : left)
            if (std::find(refused.begin(), refused.end(), pid) == refused.end())
                send(pid, SIGKILL);
    }
    std::printf("%zu\n", signalled.size());
    if (pids.empty() && call.verbose())
        vexocli::message(std::string("no process matches '") + pattern + "'");
    if (std::fflush(stdout) != 0)
        return vexocli::kExitFailed;
    // As pkill: 1 when none could be signalled, whatever matched.
    return signalled.empty() ? vexocli::kExitNo : vexocli::kExitOk;
}

const vexocli::Command cmd({
    .name = "kill",
    .usage = {"[OPTION]... PATTERN"},
    .summary = "End the processes that \"vexocore ps PATTERN\" lists",
    .help = "Sends SIGTERM (or the signal of --signal) to the processes that \"vexocore\n"
            "ps\" with the same PATTERN and options lists, waits until they have ended\n"
            "or the grace period has passed, and sends SIGKILL to those that still\n"
            "match, as pkill followed by pkill -KILL would; --no-kill sends only the\n"
            "first signal (\"kill -s HUP --no-kill\" to make daemons reload), --force\n"
            "sends SIGKILL at once.  Never signalled: pid 1, kernel threads, this tool\n"
            "and the processes that started it; a PATTERN that matches every command\n"
            "line is refused.  Prints how many processes were signalled first; a\n"
            "process that cannot be signalled (another user's: \"Operation not\n"
            "permitted\") is named on standard error and gets no SIGKILL, one that\n"
            "has ended meanwhile is passed over.\n"
            "\n"
            "exit status, as pkill: 0 one was signalled; 1 none matched (said with\n"
            "-v) or none could be signalled (said on standard error); 2 failed or a\n"
            "usage error.\n",
    .options = {{"signal", 's', "SIGNAL",
                 "send SIGNAL (a name such as HUP or a number) first; default TERM", nullptr,
                 "force"},
                {"grace", 0, "SECONDS",
                 "wait up to SECONDS (a fraction too) before the SIGKILL; default 0.1", nullptr,
                 "no-kill"},
                {"no-kill", 0, nullptr, "send only the first signal, never SIGKILL"},
                {"force", 0, nullptr, "send SIGKILL at once"},
                vexocli::kOptExactName,
                vexocli::kOptUser,
                vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .run = run,
});

} // namespace
