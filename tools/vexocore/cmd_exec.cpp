// vexocore exec [-t SECONDS] [--keep-env] -- PROGRAM [ARG]...: runs a program
// detached through the library's timed execution.
#include "command.hpp"
#include "locks.hpp"
#include "run_program.hpp"

#include <vexocore/error.h>
#include <vexocore/proc.h>

#include <climits>
#include <optional>
#include <string>

namespace {

// PROGRAM's own exit status is passed through, so a program that itself ends with 124 looks like a
// timeout; the message under -v tells the two apart.
constexpr int kExitTimedOut = 124;
// Tied to the call in run, which spells out a[0] to a[29], and to the help text: change all three
// together.
constexpr int kMaxArgs = 30;

int run(vexocli::Call &call) {
    unsigned long limit = ULONG_MAX; // no limit: the library waits as long as it may
    if (const char *text = call.value("time-limit")) {
        std::optional<int> s = vexocli::parse_seconds(text);
        // Zero has to be refused here, since parse_seconds accepts it: for a lock wait it means
        // one attempt.
        if (!s || *s == 0)
            return call.usage_error(std::string("bad time limit '") + text + "'");
        limit = static_cast<unsigned long>(*s);
    }
    if (!call.command)
        return call.usage_error("the program to run goes after \"--\"");
    char **command = call.command;
    int argc = 0;
    // Counts what follows the program name: {"ls", "-l", "/", null} gives 2. command[0] must not
    // be null, as the scan starts behind it.
    while (command[argc + 1])
        ++argc;
    // Must come before the copy below, which would otherwise run past the end of a.
    if (argc > kMaxArgs)
        return call.usage_error("at most " + std::to_string(kMaxArgs) + " arguments to PROGRAM");
    // find_program sets this when it returns an empty path, and it then becomes the exit status.
    int status = 0;
    // The library runs a path as given: search PATH here, as a shell would.
    std::string prog = vexocli::find_program(call, command[0], &status);
    if (prog.empty())
        return status;
    // All slots start as null, and the last one stays so because argc is at most 30.
    const char *a[kMaxArgs + 1] = {};
    for (int k = 0; k < argc; ++k)
        a[k] = command[k + 1];
    auto exec = call.has("keep-env") ? &VLIBCTimedExecWithEnv : &VLIBCTimedExec;
    // Clears an old code, which could make a normal exit with 0 look like a timeout below.
    VLIBCErrSet(0);
    // A variadic call cannot be given a length at run time, so all 30 slots are passed and the
    // first null ends the list. With two arguments that is a[2]; with 30 it is the final nullptr.
    int r = exec(limit, prog.c_str(), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                 a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21],
                 a[22], a[23], a[24], a[25], a[26], a[27], a[28], a[29], nullptr);
    // A result of 0 means either that PROGRAM succeeded or that the time ran out; the error code
    // decides.
    if (r == 0 && VLIBCErrGet() == ERR_TIMER_EXPIRED) {
        if (call.verbose())
            vexocli::message(std::string(command[0]) + ": time limit of " + std::to_string(limit) +
                             " s expired");
        return kExitTimedOut;
    }
    if (r < 0)
        return vexocli::report_failure(command[0], "cannot run or wait for it",
                                       vexocli::kExitToolFailed);
    return r;
}

const vexocli::Command cmd({
    .name = "exec",
    .usage = {"[OPTION]... -- PROGRAM [ARG]..."},
    .summary = "Run PROGRAM detached, optionally under a time limit",
    .help = "PROGRAM (searched in PATH) runs with at most 30 arguments in a session of\n"
            "its own, with \"/\" as working directory, /dev/null as input and output,\n"
            "and only PATH in its environment (all of it with --keep-env).  With a\n"
            "time limit it is killed when it runs longer (a fraction of a second is\n"
            "rounded up).\n"
            "\n"
            "exit status: that of PROGRAM; 124 the time limit expired (said with -v);\n"
            "125 vexocore failed, a signal ended PROGRAM, or a usage error; 126 PROGRAM\n"
            "cannot be executed; 127 PROGRAM was not found.\n",
    .options = {vexocli::kOptTimeLimit,
                {"keep-env", 0, nullptr, "give PROGRAM the whole environment, not only PATH"},
                vexocli::kOptVerbose},
    .runs_program = true,
    .command_after_dashes = true,
    .run = run,
});

} // namespace
