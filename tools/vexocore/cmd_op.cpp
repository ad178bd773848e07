#include "command.hpp"
#include "run_program.hpp"

#include <vexocore/error.h>
#include <vexocore/proc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: vexocore op run [--wait MS] [--ignore-soft] NAME -- COMMAND [ARG...]\n"
    "       vexocore op list";
const char kHelp[] =
    "run registers the operation NAME (hostname, share, backup, update, ...) for this\n"
    "process, waiting up to MS milliseconds (0 when not given) while conflicting\n"
    "operations run, and then becomes COMMAND under the same pid: the entry lasts as\n"
    "long as the command runs.  When conflicts remain it prints them, one NAME PID per\n"
    "line, on stderr and exits 1 (hard conflicts) or 3 (only soft ones; --ignore-soft\n"
    "lets those pass).  list prints the running operations, one NAME PID per line.\n"
    "Failures exit 2 (before COMMAND runs: 125); 126 and 127 when COMMAND cannot run.\n";

constexpr int kExitSoft = 3;

int op_id(const char *name) {
    for (int id = 0; grgIDMap[id].pszName; ++id)
        if (!std::strcmp(grgIDMap[id].pszName, name))
            return id;
    return -1;
}

int list() {
    OpEntry entries[16];
    int n = VLIBCOperationList(entries, 16);
    if (n < 0)
        return vexocli::fail("op list");
    for (int k = 0; k < n && k < 16; ++k)
        std::printf("%s %d\n", VLIBCOperationGetName(entries[k].opId), entries[k].pid);
    return vexocli::kExitOk;
}

int run(int argc, char **argv) {
    int wait_ms = 0, options = 0, i = 2;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (!std::strcmp(argv[i], "--ignore-soft")) {
            options |= OP_REG_IGNORE_SOFT;
        } else if (!std::strcmp(argv[i], "--wait") && i + 1 < argc) {
            char *end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || v < 0 || v > 86400000)
                return vexocli::usage_error(std::string("bad wait '") + argv[i] + "'");
            wait_ms = static_cast<int>(v);
        } else {
            return vexocli::usage_error(kUsage);
        }
    }
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--"))
        return vexocli::usage_error(kUsage);
    int id = op_id(argv[i]);
    if (id < 0)
        return vexocli::usage_error(std::string("unknown operation '") + argv[i] + "'");
    int conflicts[16], n = 16;
    int r = VLIBCOperationRegister(id, options, conflicts, &n, wait_ms);
    if (r < 0) {
        vexocli::fail(argv[i]);
        return vexocli::kExitToolFailed;
    }
    if (r > 0) {
        for (int k = 0; k < n && k < 16; ++k)
            std::fprintf(stderr, "vexocore: %s: in the way: %s\n", argv[i],
                         VLIBCOperationGetName(conflicts[k]));
        return r == 1 ? vexocli::kExitNo : kExitSoft;
    }
    return vexocli::exec_command(argv + i + 2);
}

int main_op(int argc, char **argv) {
    if (argc >= 2 && vexocli::is_help(argv[1])) {
        std::printf("%s\n%s", kUsage, kHelp);
        return vexocli::kExitOk;
    }
    if (argc == 2 && !std::strcmp(argv[1], "list"))
        return list();
    if (argc >= 2 && !std::strcmp(argv[1], "run"))
        return run(argc, argv);
    return vexocli::usage_error(kUsage);
}

const vexocli::Command cmd("op",
                           "op run [--wait MS] NAME -- COMMAND... | op list"
                           "  run a command as a registered operation",
                           &main_op);

} // namespace
