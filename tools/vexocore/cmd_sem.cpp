// vexocore sem lock|trylock KEY -- PROGRAM [ARG]...: runs a program holding
// the control semaphore of an IPC key.
#include "command.hpp"
#include "run_program.hpp"

#include <vexocore/sem.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int run_with(vexocli::Call &call, bool wait) {
    if (!call.command)
        return call.usage_error("the program to run goes after \"--\"");
    const char *text = call.args[0];
    char *end = nullptr;
    errno = 0;
    long key = std::strtol(text, &end, 0);
    if (!*text || *end || errno || key < INT_MIN || key > INT_MAX)
        return call.usage_error(std::string("bad IPC key '") + text + "'");
    int handle = VLIBCSemOpen(static_cast<key_t>(key));
    if (handle < 0)
        return call.error(std::string("sem ") + text + ": cannot open: " + std::strerror(errno));
    // The program's own process takes the lock before it starts: the undo
    // record is the process's and survives exec, so the lock lasts as long
    // as the program, and the kernel frees it when the program ends however
    // it ends.
    int err = 0;
    int status = vexocli::run_program(
        call, call.command,
        [&] {
            int rc;
            do
                rc = wait ? VLIBCSemLock(handle) : VLIBCSemTryLock(handle);
            while (rc != 0 && errno == EINTR);
            return rc == 0 ? 0 : errno;
        },
        &err);
    VLIBCSemClose(handle);
    if (status >= 0)
        return status;
    if (!wait && err == EAGAIN) {
        vexocli::message(std::string("sem ") + text + ": held by another process");
        return vexocli::kExitNo;
    }
    return call.error(std::string("sem ") + text + ": cannot lock: " + std::strerror(err));
}

int run_lock(vexocli::Call &call) {
    return run_with(call, true);
}

int run_trylock(vexocli::Call &call) {
    return run_with(call, false);
}

constexpr char kHelp[] =
    "KEY is the IPC key the cooperating programs agree on (decimal, or hex with\n"
    "0x).  The semaphore set of KEY is opened (created with the lock free when\n"
    "it is new) and closed afterwards, the last close removing it.  PROGRAM\n"
    "holds the lock for its whole life: the kernel frees it when PROGRAM ends,\n"
    "however it ends.  SIGTERM, SIGINT, SIGHUP and SIGQUIT are passed on to it.\n"
    "\n"
    "exit status: that of PROGRAM (128+N when signal N ended it); 1 the lock is\n"
    "held elsewhere (trylock; PROGRAM did not run); 125 vexocore failed or a\n"
    "usage error; 126 PROGRAM cannot be executed; 127 PROGRAM was not found.\n";

const vexocli::Command lock({
    .name = "sem lock",
    .usage = {"KEY -- PROGRAM [ARG]..."},
    .summary = "Run PROGRAM holding the control semaphore of KEY, waiting for it",
    .help = kHelp,
    .min_args = 1,
    .max_args = 1,
    .runs_program = true,
    .command_after_dashes = true,
    .run = run_lock,
});

const vexocli::Command trylock({
    .name = "sem trylock",
    .usage = {"KEY -- PROGRAM [ARG]..."},
    .summary = "Run PROGRAM holding the control semaphore of KEY, if it is free",
    .help = kHelp,
    .min_args = 1,
    .max_args = 1,
    .runs_program = true,
    .command_after_dashes = true,
    .run = run_trylock,
});

} // namespace
