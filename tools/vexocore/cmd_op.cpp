// vexocore op run NAME -- PROGRAM [ARG]... and op list: the operation
// registry.
#include "command.hpp"
#include "locks.hpp"
#include "proc_util.hpp"
#include "run_program.hpp"

#include <vexocore/proc.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

// Runs a program as a registered operation, or lists the operations now running. For a run, the
// name is turned into an id, the id is registered for this process, and the process then becomes
// the program, so the entry carries the program's pid. If other operations are in the way, their
// names are printed and the program is not started. Both commands use arrays of kSlots entries and
// check that bound as well as the count the library reports.
constexpr int kSlots = 16; // the registry's entries

// The position in grgIDMap serves as the operation id, so the table's order matters. A null name
// ends the table; -1 means the name is unknown.
int op_id(const char *name) {
    for (int id = 0; grgIDMap[id].pszName; ++id)
        if (!std::strcmp(grgIDMap[id].pszName, name))
            return id;
    return -1;
}

constexpr char kRegistryLock[] = "/tmp/procreg.lock";
constexpr key_t kRegistryKey = 888;
constexpr std::size_t kRegistrySize = 132;

// Why the library refused the registry when another user made or holds its
// lock file or segment ("" when that is not why), as its log line says.
std::string refusal() {
    std::string why = vexocli::untrusted_reason(kRegistryLock, false);
    if (!why.empty())
        return std::string(kRegistryLock) + " is " + why;
    int id = ::shmget(kRegistryKey, 0, 0);
    struct shmid_ds ds {};
    if (id < 0 || ::shmctl(id, IPC_STAT, &ds) != 0)
        return "";
    const uid_t me = ::geteuid();
    const std::string segment = "the registry segment (key " + std::to_string(kRegistryKey) + ")";
    for (uid_t uid : {ds.shm_perm.uid, ds.shm_perm.cuid})
        if (uid != 0 && uid != me)
            return segment + " belongs to uid " + std::to_string(uid);
    if (ds.shm_perm.mode & 022)
        return segment + " is writable by others";
    if (ds.shm_segsz < kRegistrySize)
        return segment + " is too small";
    return "";
}

// The failure of a registry call: its refusal when that is why, else the
// library's error.
int registry_failure(const vexocli::Call &call, const std::string &who, const char *what) {
    std::string why = refusal();
    if (!why.empty())
        return call.error(who + ": " + what + ": " + why + " (refused)");
    return vexocli::report_failure(who, what, call.failure_status());
}

int run_list(vexocli::Call &call) {
    OpEntry entries[kSlots];
    int n = VLIBCOperationList(entries, kSlots);
    if (n < 0)
        return registry_failure(call, "op list", "cannot read the registry");
    for (int k = 0; k < n && k < kSlots; ++k)
        std::printf("%s %d\n", VLIBCOperationGetName(entries[k].opId), entries[k].pid);
    return std::fflush(stdout) == 0 ? vexocli::kExitOk : vexocli::kExitFailed;
}

int run_run(vexocli::Call &call) {
    if (!call.command)
        return call.usage_error("the program to run goes after \"--\"");
    const char *name = call.args[0];
    int id = op_id(name);
    if (id < 0)
        return call.usage_error(std::string("unknown operation '") + name + "'");
    int wait_ms = 0;
    if (const char *text = call.value("wait")) {
        std::optional<int> s = vexocli::parse_seconds(text);
        if (!s || *s > INT_MAX / 1000)
            return call.usage_error(std::string("bad number of seconds '") + text + "'");
        wait_ms = *s * 1000;
    }
    int options = call.has("ignore-soft") ? OP_REG_IGNORE_SOFT : 0;
    int conflicts[kSlots], n = kSlots;
    int r = VLIBCOperationRegister(id, options, conflicts, &n, wait_ms);
    if (r < 0)
        return registry_failure(call, std::string("op ") + name, "cannot register");
    if (r > 0) {
        std::string text = std::string("op ") + name + ": in the way:";
        for (int k = 0; k < n && k < kSlots; ++k)
            text += std::string(" ") + VLIBCOperationGetName(conflicts[k]);
        text += r == 1 ? " (hard conflict)" : " (soft conflict; --ignore-soft lets it pass)";
        vexocli::message(text);
        return vexocli::kExitNo;
    }
    return vexocli::exec_program(call, call.command);
}

const vexocli::Command run_cmd({
    .name = "op run",
    .usage = {"[OPTION]... NAME -- PROGRAM [ARG]..."},
    .summary = "Run PROGRAM as the registered operation NAME",
    .help = "NAME is an operation of the registry (share, backup, update, ...).  It is\n"
            "registered for this process, which then becomes PROGRAM (searched in\n"
            "PATH) under the same pid: the entry lasts as long as PROGRAM runs.  While\n"
            "other operations stand in the way, waits up to SECONDS (none by default);\n"
            "those that remain are named on standard error, each conflict hard or\n"
            "soft, and PROGRAM does not run.\n"
            "\n"
            "exit status: that of PROGRAM; 1 an operation stands in the way (PROGRAM\n"
            "did not run); 125 vexocore failed (registry not usable, 16 operations\n"
            "running) or a usage error; 126 PROGRAM cannot be executed; 127 PROGRAM\n"
            "was not found.\n",
    .options = {{"wait", 'w', "SECONDS",
                 "wait up to SECONDS while other operations stand in the way (a fraction is "
                 "rounded up)"},
                {"ignore-soft", 0, nullptr, "let soft conflicts pass"}},
    .min_args = 1,
    .max_args = 1,
    .runs_program = true,
    .command_after_dashes = true,
    .run = run_run,
});

const vexocli::Command list_cmd({
    .name = "op list",
    .usage = {"[OPTION]..."},
    .summary = "List the running operations, \"NAME PID\" per line",
    .help = "Entries of processes that have ended are dropped first.\n"
            "\n"
            "exit status: 0 listed (also none); 2 the registry cannot be read.\n",
    .run = run_list,
});

} // namespace
