// vexocore pidfile create|read|signal|alive FILE: pid files.
#include "command.hpp"
#include "proc_util.hpp"
#include "run_program.hpp"

#include <vexocore/error.h>
#include <vexocore/proc.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// "FILE: cannot read (or write) the pid file: REASON", or the reason the
// library did not trust the file when that is why.
int cannot(const vexocli::Call &call, const char *file, const char *what, int err) {
    std::string why = vexocli::untrusted_reason(file);
    if (!why.empty())
        return call.error(std::string(file) + ": not trusted: " + why);
    return call.error(std::string(file) + ": cannot " + what +
                      " the pid file: " + std::strerror(err));
}

// Removes the pid file when it still names pid: a later instance may have
// written its own.
void remove_if_names(const char *file, pid_t pid) {
    if (VLIBCReadPidFile(file) == static_cast<int>(pid))
        ::unlink(file);
}

int run_create(vexocli::Call &call) {
    if (!call.command)
        return call.usage_error("the program to run goes after \"--\"");
    const char *file = call.args[0];
    // As start-stop-daemon: one instance per pid file.
    int running = VLIBCReadPidFile(file);
    if (running > 0 && running != ::getpid() && VLIBCProcAlive(running)) {
        vexocli::message(std::string(file) + ": already running as PID " + std::to_string(running));
        return vexocli::kExitNo;
    }
    // A program that cannot be started leaves no pid file behind.
    int status = 0;
    std::string prog = vexocli::find_program(call, call.command[0], &status);
    if (prog.empty())
        return status;
    if (call.has("remove")) {
        // The program's own process writes the file before it starts.
        vexocli::RunSetup setup;
        int err = 0;
        pid_t child = 0;
        setup.prepare = [file] {
            return VLIBCProcPidFileCreate(file) == 0 ? 0 : errno ? errno : EIO;
        };
        setup.prepare_err = &err;
        setup.path = prog.c_str();
        setup.child = &child;
        status = vexocli::run_program_as(call, call.command, setup);
        if (child > 0)
            remove_if_names(file, child);
        if (status < 0)
            return cannot(call, file, "write", err);
        return status;
    }
    // The pid-file functions set no error code: errno tells why.
    if (VLIBCProcPidFileCreate(file) != 0)
        return cannot(call, file, "write", errno);
    ::execv(prog.c_str(), call.command);
    int err = errno;
    remove_if_names(file, ::getpid());
    std::fprintf(stderr, "vexocore: %s: %s: %s\n", call.entry().name, call.command[0],
                 std::strerror(err));
    return err == ENOENT ? vexocli::kExitNotFound : vexocli::kExitCannotRun;
}

int run_read(vexocli::Call &call) {
    const char *file = call.args[0];
    int pid = VLIBCReadPidFile(file);
    if (pid < 0)
        return cannot(call, file, "read", errno);
    if (pid == 0) {
        if (call.verbose())
            vexocli::message(std::string(file) + ": holds no pid");
        return vexocli::kExitNo;
    }
    std::printf("%d\n", pid);
    return std::fflush(stdout) == 0 ? vexocli::kExitOk : vexocli::kExitFailed;
}

// The library gives only yes or no, so a dead process and a file without a pid end in the same
// status and the same message.
int run_alive(vexocli::Call &call) {
    const char *file = call.args[0];
    if (VLIBCProcAliveByPidFile(file))
        return vexocli::kExitOk;
    if (call.verbose())
        vexocli::message(std::string(file) + ": no live process");
    return vexocli::kExitNo;
}

int run_signal(vexocli::Call &call) {
    const char *file = call.args[0];
    int sig = call.args.size() > 1 ? vexocli::parse_signal(call.args[1]) : SIGTERM;
    if (sig < 0)
        return call.usage_error(std::string("bad signal '") + call.args[1] + "'");
    if (VLIBCProcSignalByPidFile(file, sig) != 0) {
        std::string why = vexocli::untrusted_reason(file);
        if (!why.empty() && VLIBCErrGet() == ERR_OPEN_FAILED)
            return call.error(std::string(file) + ": not trusted: " + why);
        return vexocli::report_failure(file, "cannot signal its process");
    }
    return vexocli::kExitOk;
}

const vexocli::Command create({
    .name = "pidfile create",
    .usage = {"[OPTION]... FILE -- PROGRAM [ARG]..."},
    .summary = "Write this process's pid to FILE, then become PROGRAM",
    .help = "PROGRAM (searched in PATH) replaces vexocore under the same pid, so that\n"
            "FILE names it.  FILE is replaced whole, never half-written.  As\n"
            "start-stop-daemon does, nothing starts while FILE names a live process,\n"
            "and a PROGRAM that cannot be started leaves no FILE.  With --remove,\n"
            "vexocore starts PROGRAM as its child instead, FILE naming the child,\n"
            "waits for it (passing SIGTERM, SIGINT, SIGHUP and SIGQUIT on, as \"lock\"\n"
            "does) and removes FILE when it ends, unless FILE names another process\n"
            "by then.\n"
            "\n"
            "exit status: that of PROGRAM (with --remove 128+N when signal N ended\n"
            "it); 1 FILE names a live process (\"already running as PID\"); 125 FILE\n"
            "cannot be written, or a usage error; 126 PROGRAM cannot be executed; 127\n"
            "PROGRAM was not found.\n",
    .options = {{"remove", 0, nullptr, "wait for PROGRAM and remove FILE when it ends"}},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {vexocli::Complete::kFile},
    .runs_program = true,
    .command_after_dashes = true,
    .run = run_create,
});

const vexocli::Command read({
    .name = "pidfile read",
    .usage = {"[OPTION]... FILE"},
    .summary = "Print the pid that FILE holds",
    .help = "Only a FILE that nobody but root or this user can have written is\n"
            "believed; another one is refused with the reason (\"owned by uid N\",\n"
            "\"writable by others\").\n"
            "\n"
            "exit status: 0 printed; 1 FILE holds no pid (said with -v); 2 FILE cannot\n"
            "be read or is not trusted, or a usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {vexocli::Complete::kFile},
    .run = run_read,
});

const vexocli::Command alive({
    .name = "pidfile alive",
    .usage = {"[OPTION]... FILE"},
    .summary = "Tell whether the process that FILE names may be signalled",
    .help = "exit status: 0 it may; 1 it may not, or FILE holds no pid (said with -v);\n"
            "2 a usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {vexocli::Complete::kFile},
    .run = run_alive,
});

// Inside this namespace the plain name signal now means this object; code added below that wants
// the C function has to write ::signal.
const vexocli::Command signal({
    .name = "pidfile signal",
    .usage = {"FILE [SIGNAL]"},
    .summary = "Send SIGNAL (TERM when none is given) to the process that FILE names",
    .help = "SIGNAL is a number or a name such as TERM, HUP or SIGUSR1.\n"
            "\n"
            "exit status: 0 sent; 2 FILE holds no pid, cannot be read, the signal\n"
            "cannot be sent, or a usage error.\n",
    .min_args = 1,
    .max_args = 2,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kNothing},
    .run = run_signal,
});

} // namespace
