#include "command.hpp"
#include "run_program.hpp"

#include <vexocore/error.h>
#include <vexocore/proc.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "usage: vexocore exec [-t|--time-limit S] [--keep-env] -- PROG [ARG...]";
const char kHelp[] =
    "Runs PROG (searched in PATH) with up to 30 arguments in a session of its own,\n"
    "with \"/\" as working directory, /dev/null as input and output, and only PATH in\n"
    "its environment (all of it with --keep-env).  With a time limit of S seconds the\n"
    "program is killed when it runs longer.  Exits with the program's status, 124 when\n"
    "the limit expired, 125 when the tool failed or a signal ended the program, 126\n"
    "when PROG cannot be executed and 127 when it is not found.\n";

constexpr int kExitTimedOut = 124;
constexpr int kMaxArgs = 30;

int main_exec(int argc, char **argv) {
    unsigned long limit = ULONG_MAX; // no limit: the library waits as long as it may
    bool keep_env = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string opt = argv[i];
        if (opt == "--") {
            ++i;
            break;
        }
        if (vexocli::is_help(argv[i])) {
            std::printf("%s\n%s", kUsage, kHelp);
            return vexocli::kExitOk;
        }
        if (opt == "--keep-env") {
            keep_env = true;
        } else if ((opt == "-t" || opt == "--time-limit") && i + 1 < argc) {
            char *end = nullptr;
            const char *text = argv[++i];
            unsigned long v = std::strtoul(text, &end, 10);
            if (!*text || *end || *text == '-' || v == 0) {
                std::fprintf(stderr, "vexocore: bad time limit '%s'\n", text);
                return vexocli::kExitToolFailed;
            }
            limit = v;
        } else {
            std::fprintf(stderr, "%s\n", kUsage);
            return vexocli::kExitToolFailed;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "%s\n", kUsage);
        return vexocli::kExitToolFailed;
    }
    if (argc - i - 1 > kMaxArgs) {
        std::fprintf(stderr, "vexocore: exec: at most %d arguments\n", kMaxArgs);
        return vexocli::kExitToolFailed;
    }
    int status = 0;
    std::string prog = vexocli::find_program(argv[i], &status);
    if (prog.empty())
        return status;
    const char *a[kMaxArgs + 1] = {};
    for (int k = 0; k < argc - i - 1; ++k)
        a[k] = argv[i + 1 + k];
    auto run = keep_env ? &VLIBCTimedExecWithEnv : &VLIBCTimedExec;
    VLIBCErrSet(0);
    int r = run(limit, prog.c_str(), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21],
                a[22], a[23], a[24], a[25], a[26], a[27], a[28], a[29], nullptr);
    if (r == 0 && VLIBCErrGet() == ERR_TIMER_EXPIRED)
        return kExitTimedOut;
    if (r < 0) {
        vexocli::fail(argv[i]);
        return vexocli::kExitToolFailed;
    }
    return r;
}

const vexocli::Command cmd("exec",
                           "exec [-t|--time-limit S] [--keep-env] -- PROG [ARG...]"
                           "  run a program detached, under a time limit",
                           &main_exec);

} // namespace
