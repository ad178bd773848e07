// vexocore exec [-t SECONDS] [--keep-env] [--keep-output] -- PROGRAM [ARG]...:
// runs a program detached, optionally under a time limit, as timeout(1) does.
#include "command.hpp"
#include "locks.hpp"
#include "run_program.hpp"

#include <vexocore/file.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The status timeout(1) gives for an expired limit, and the one the help text promises. PROGRAM
// may exit with 124 by itself, so only the message under -v tells the two cases apart.
constexpr int kExitTimedOut = 124;
// Counts the ARGs alone, without PROGRAM. The help text spells the number out, so the two change
// together.
constexpr int kMaxArgs = 30;

// The child as the library's timed execution sets it up: the null device
// on the standard descriptors (input only, with keep_output), no lock
// descriptors, a session of its own, "/" as working directory, and only
// PATH in the environment unless keep_env.  0, or an errno value.
int detach(bool keep_output, bool keep_env) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        if (!keep_output) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // open() takes the lowest free descriptor, so null is itself 0, 1 or 2 when vexocore was
        // started with one of them closed. Closing it then would undo the redirection.
        if (null > 2)
            ::close(null);
    }
    VLIBCFileCloseLock();
    ::setsid();
    if (::chdir("/") != 0)
        return errno;
    if (!keep_env) {
        const char *path = std::getenv("PATH");
        // Copied before clearenv(), because getenv() points into the environment that is about to
        // go. An unset PATH stays unset, while an empty one is set again as empty.
        std::string value = path ? path : "";
        ::clearenv();
        if (path && ::setenv("PATH", value.c_str(), 1) != 0)
            return errno;
    }
    return 0;
}

int run(vexocli::Call &call) {
    // 0 stands for no limit, which is why a given limit of 0 is refused below instead of being
    // passed on.
    unsigned long limit = 0;
    if (const char *text = call.value("time-limit")) {
        std::optional<int> s = vexocli::parse_seconds(text);
        if (!s || *s == 0)
            return call.usage_error(std::string("bad time limit '") + text + "'");
        limit = static_cast<unsigned long>(*s);
    }
    // Words before "--" land in call.args. They are repeated in the message, so "exec ls /tmp" is
    // answered with "vexocore exec [OPTION]... -- ls /tmp".
    if (!call.args.empty()) {
        std::string shown;
        for (const char *a : call.args)
            shown += std::string(" ") + a;
        return call.usage_error(
            "the program to run goes after \"--\": vexocore exec [OPTION]... --" + shown);
    }
    if (!call.command)
        return call.usage_error("the program to run goes after \"--\"");
    char **command = call.command;
    int argc = 0;
    // Starts at command[1] and so relies on command[0] being the program name. For "ls -l /tmp"
    // argc ends as 2.
    while (command[argc + 1])
        ++argc;
    if (argc > kMaxArgs)
        return call.usage_error("at most " + std::to_string(kMaxArgs) + " arguments to PROGRAM");
    int status = 0;
    // An empty path means that the search failed and left the exit status in status.
    std::string prog = vexocli::find_program(call, command[0], &status);
    if (prog.empty())
        return status;
    // The program gets its path as argv[0], as the library's executions give it.
    std::vector<char *> argv(command, command + argc + 1);
    // Points into prog's own buffer, so prog must stay alive and unchanged until run_program_as
    // returns.
    argv[0] = prog.data();
    // The copy above stops before the null that ends command, and an exec argument vector needs
    // one.
    argv.push_back(nullptr);
    bool keep_output = call.has("keep-output"), keep_env = call.has("keep-env");
    vexocli::RunSetup setup;
    int err = 0;
    bool timed_out = false;
    // Runs in the child, since detach replaces the descriptors, directory and environment of the
    // process that calls it. The lambda and the pointers below refer to locals of this function,
    // so setup must not be used after it returns.
    setup.prepare = [&] { return detach(keep_output, keep_env); };
    setup.prepare_err = &err;
    setup.path = prog.c_str();
    setup.time_limit = limit;
    setup.timed_out = &timed_out;
    status = vexocli::run_program_as(call, argv.data(), setup);
    // Tested before status: a program ended by the limit dies from a signal, and the help promises
    // 124 for it, not 128+N.
    if (timed_out) {
        if (call.verbose())
            vexocli::message(std::string(command[0]) + ": time limit of " + std::to_string(limit) +
                             " s expired");
        return kExitTimedOut;
    }
    // A negative status means that PROGRAM was never started properly; err then holds the reason
    // as an errno value, for example the one detach returns when chdir fails.
    if (status < 0)
        return call.error(std::string("exec: cannot set up ") + command[0] + ": " +
                          std::strerror(err));
    return status;
}

// max_args of -1 lets words before "--" through to run, which answers them with its own hint. The
// limit of 30 is also checked there.
const vexocli::Command cmd({
    .name = "exec",
    .usage = {"[OPTION]... -- PROGRAM [ARG]..."},
    .summary = "Run PROGRAM detached, optionally under a time limit",
    .help = "PROGRAM (searched in PATH, and given its path as argv[0]) runs with at\n"
            "most 30 arguments in a session of its own, with \"/\" as working\n"
            "directory, /dev/null as input and output (--keep-output leaves its output\n"
            "and errors on those of vexocore), and only PATH in its environment (all\n"
            "of it with --keep-env).  With a time limit it gets SIGTERM and SIGKILL\n"
            "when it runs longer (a fraction of a second is rounded up), as\n"
            "timeout(1) does.  SIGTERM, SIGINT, SIGHUP and SIGQUIT sent to vexocore are\n"
            "passed on to PROGRAM.\n"
            "\n"
            "exit status: that of PROGRAM (128+N when signal N ended it); 124 the time\n"
            "limit expired (said with -v); 125 vexocore failed or a usage error; 126\n"
            "PROGRAM cannot be executed; 127 PROGRAM was not found.\n",
    .options = {vexocli::kOptTimeLimit,
                {"keep-env", 0, nullptr, "give PROGRAM the whole environment, not only PATH"},
                {"keep-output", 0, nullptr,
                 "leave PROGRAM's standard output and error on those of vexocore"},
                vexocli::kOptVerbose},
    .max_args = -1,
    .runs_program = true,
    .command_after_dashes = true,
    .run = run,
});

} // namespace
