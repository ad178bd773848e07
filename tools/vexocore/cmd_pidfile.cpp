#include "command.hpp"
#include "run_program.hpp"

#include <vexocore/proc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "usage: vexocore pidfile create FILE -- COMMAND [ARG...]\n"
                      "       vexocore pidfile read|alive FILE\n"
                      "       vexocore pidfile signal FILE [SIGNAL]";
const char kHelp[] =
    "create writes this process's pid to FILE and then becomes COMMAND (searched in\n"
    "PATH), so that FILE names the command; it exits 125 when FILE cannot be\n"
    "written, 126 or 127 when COMMAND cannot be run.  read prints the pid (exit 1 when\n"
    "FILE holds none); alive exits 0 when the process may be signalled, else 1;\n"
    "signal sends SIGNAL (a number or a name such as TERM or HUP; TERM when none is\n"
    "given).  A FILE that is a link, not a regular file, or owned by another user\n"
    "than root or the caller is refused.  Failures exit 2.\n";

struct SignalName {
    const char *name;
    int number;
};
const SignalName kSignals[] = {{"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT},
                               {"KILL", SIGKILL}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
                               {"TERM", SIGTERM}, {"CONT", SIGCONT}, {"STOP", SIGSTOP}};

// A signal given as a number or a name, with or without "SIG"; -1 if neither.
int parse_signal(const char *text) {
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (*text && !*end)
        return n >= 0 && n < NSIG ? static_cast<int>(n) : -1;
    if (!std::strncmp(text, "SIG", 3))
        text += 3;
    for (const SignalName &s : kSignals)
        if (!std::strcmp(text, s.name))
            return s.number;
    return -1;
}

int main_pidfile(int argc, char **argv) {
    if (argc >= 2 && vexocli::is_help(argv[1])) {
        std::printf("%s\n%s", kUsage, kHelp);
        return vexocli::kExitOk;
    }
    if (argc < 3)
        return vexocli::usage_error(kUsage);
    std::string action = argv[1];
    const char *file = argv[2];
    if (action == "create") {
        if (argc < 5 || std::strcmp(argv[3], "--")) {
            std::fprintf(stderr, "%s\n", kUsage);
            return vexocli::kExitToolFailed;
        }
        if (VLIBCProcPidFileCreate(file) != 0) {
            std::fprintf(stderr, "vexocore: %s: cannot write the pid file\n", file);
            return vexocli::kExitToolFailed;
        }
        return vexocli::exec_command(argv + 4);
    }
    if (action == "read" && argc == 3) {
        int pid = VLIBCReadPidFile(file);
        if (pid < 0) {
            std::fprintf(stderr, "vexocore: %s: cannot read the pid file\n", file);
            return vexocli::kExitFailed;
        }
        if (pid == 0)
            return vexocli::kExitNo;
        std::printf("%d\n", pid);
        return vexocli::kExitOk;
    }
    if (action == "alive" && argc == 3)
        return VLIBCProcAliveByPidFile(file) ? vexocli::kExitOk : vexocli::kExitNo;
    if (action == "signal" && argc <= 4) {
        int sig = argc == 4 ? parse_signal(argv[3]) : SIGTERM;
        if (sig < 0)
            return vexocli::usage_error(std::string("bad signal '") + argv[3] + "'");
        return VLIBCProcSignalByPidFile(file, sig) == 0 ? vexocli::kExitOk : vexocli::fail(file);
    }
    return vexocli::usage_error(kUsage);
}

const vexocli::Command cmd("pidfile",
                           "pidfile create FILE -- COMMAND... | read|alive FILE | signal FILE [SIG]"
                           "  pid files",
                           &main_pidfile);

} // namespace
