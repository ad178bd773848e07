// vexocore pidfile create|read|signal|alive FILE: pid files.
#include "command.hpp"
#include "run_program.hpp"

#include <vexocore/proc.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Creates, reads and checks pid files, and signals the process that one names. The create command
// writes this process's pid and then becomes the given program, so the file names that program;
// the other three work on a file that already exists. The signal table lets the signal command
// take names as well as numbers. The library does the work on the file and the process, and the
// run functions turn its results into messages and exit statuses.
struct SignalName {
    const char *name;
    int number;
};
const SignalName kSignals[] = {{"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT},
                               {"KILL", SIGKILL}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
                               {"TERM", SIGTERM}, {"CONT", SIGCONT}, {"STOP", SIGSTOP}};

// A signal given as a number or a name, with or without "SIG"; -1 if neither.
int parse_signal(const char *text) {
    // Text that is a number to its last character is taken as one, within 0 to NSIG - 1: "15"
    // gives 15, "-9" gives -1. Empty text and text like "9x" go on to the names and match none.
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (*text && !*end)
        return n >= 0 && n < NSIG ? static_cast<int>(n) : -1;
    // "SIGUSR1" becomes "USR1" and is then looked up. Names are compared exactly, so "term" is
    // refused, and so is "SIG15", since numbers are tried only before the prefix is removed.
    if (!std::strncmp(text, "SIG", 3))
        text += 3;
    for (const SignalName &s : kSignals)
        if (!std::strcmp(text, s.name))
            return s.number;
    return -1;
}

int run_create(vexocli::Call &call) {
    if (!call.command)
        return call.usage_error("the program to run goes after \"--\"");
    const char *file = call.args[0];
    // The pid-file functions set no error code: errno tells why.
    if (VLIBCProcPidFileCreate(file) != 0)
        return call.error(std::string(file) +
                          ": cannot write the pid file: " + std::strerror(errno));
    // Must come after the file is written, and must replace this process rather than start a
    // child, or the file would name the wrong pid.
    return vexocli::exec_program(call, call.command);
}

int run_read(vexocli::Call &call) {
    const char *file = call.args[0];
    int pid = VLIBCReadPidFile(file);
    if (pid < 0)
        return call.error(std::string(file) +
                          ": cannot read the pid file: " + std::strerror(errno));
    // 0 means that the file was read but holds no pid, which is an answer (kExitNo) and not an
    // error.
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
    int sig = call.args.size() > 1 ? parse_signal(call.args[1]) : SIGTERM;
    // Only a given SIGNAL can lead here, as the default SIGTERM is positive, so args[1] exists
    // when the message is built.
    if (sig < 0)
        return call.usage_error(std::string("bad signal '") + call.args[1] + "'");
    if (VLIBCProcSignalByPidFile(file, sig) != 0)
        return vexocli::report_failure(file, "cannot signal its process");
    return vexocli::kExitOk;
}

const vexocli::Command create({
    .name = "pidfile create",
    .usage = {"FILE -- PROGRAM [ARG]..."},
    .summary = "Write this process's pid to FILE, then become PROGRAM",
    .help = "PROGRAM (searched in PATH) replaces vexocore under the same pid, so that\n"
            "FILE names it.  FILE is replaced whole, never half-written.\n"
            "\n"
            "exit status: that of PROGRAM; 125 FILE cannot be written, or a usage\n"
            "error; 126 PROGRAM cannot be executed; 127 PROGRAM was not found.\n",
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
    .help = "exit status: 0 printed; 1 FILE holds no pid (said with -v); 2 FILE cannot\n"
            "be read, or a usage error.\n",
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
