// vexocore lock NAME... -- PROGRAM [ARG]...: runs a program under named locks.
#include "command.hpp"
#include "locks.hpp"
#include "run_program.hpp"

#include <vexocore/file.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Lists the known locks or runs a program while holding some of them. For a run the order is
// fixed: read checks the names, take acquires the locks, pass_on prepares them for inheritance,
// and only then does the program start; release follows once it has ended. The listing walks the
// library's table up to the row whose lock word is 0 and gathers the text first, so that it goes
// out in one checked write.
int list_locks() {
    std::string s;
    // The fixed columns take 26 characters for a name of up to 14, which leaves room for a path of
    // 68 and the newline. snprintf would cut a longer row and drop its newline.
    char line[96];
    for (const LockEntry *row = rgslckList; row->iLockBit; ++row) {
        std::snprintf(line, sizeof line, "%-14s 0x%08X %s\n", vexocli::lock_name(*row),
                      static_cast<unsigned>(row->iLockBit), row->szPath);
        s += line;
    }
    if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size() || std::fflush(stdout) != 0)
        return vexocli::kExitToolFailed;
    return vexocli::kExitOk;
}

int run(vexocli::Call &call) {
    if (call.has("list")) {
        if (!call.args.empty() || call.command)
            return call.usage_error("--list takes no lock names and no program");
        return list_locks();
    }
    if (call.args.empty())
        return call.usage_error("name at least one lock (vexocore lock --list names them)");
    if (!call.command)
        return call.usage_error("the program to run goes after \"--\"");
    int conflict = vexocli::kExitNo;
    if (const char *text = call.value("conflict-exit-code")) {
        char *end = nullptr;
        long n = std::strtol(text, &end, 10);
        if (end == text || *end || n < 0 || n > 255)
            return call.usage_error(std::string("bad exit code '") + text + "' (0 to 255)");
        conflict = static_cast<int>(n);
    }
    vexocli::LockRequest locks;
    if (int status = locks.read(call, call.args); status >= 0)
        return status;
    if (int status = locks.take(call); status != vexocli::kExitOk)
        return status == vexocli::kExitNo ? conflict : call.failure_status();
    if (!locks.pass_on()) {
        locks.release();
        return call.error(std::string("lock: cannot pass the locks on: ") + std::strerror(errno));
    }
    // The program inherits the lock descriptors, so the locks last as long
    // as it does even when this process is killed.
    int status = vexocli::run_program(call, call.command);
    locks.release();
    return status;
}

const vexocli::Command cmd({
    .name = "lock",
    .usage = {"[OPTION]... NAME... -- PROGRAM [ARG]...", "--list"},
    .summary = "Run PROGRAM while holding the named locks",
    .help = "NAME is a lock of /tmp/lock/ less its \"lock_\" prefix (vexoinfo, pw, ...;\n"
            "--list prints all 28 with their lock words).  The locks are taken in table\n"
            "order, exclusive unless --shared, and held for the whole life of PROGRAM:\n"
            "it inherits their descriptors, so killing this process does not free\n"
            "them, and SIGTERM, SIGINT, SIGHUP and SIGQUIT are passed on to PROGRAM.\n"
            "\n"
            "Nesting: the held locks are named in VEXOCORE_LOCKS (\"vexoinfo:3:ex\"); a\n"
            "vexocore run inside PROGRAM treats them as its own while it has those\n"
            "descriptors open (the same lock files), so \"vexocore set --lock vexoinfo\"\n"
            "inside \"vexocore lock vexoinfo\" does not wait for itself.  A lock held\n"
            "shared cannot be taken exclusive inside.\n"
            "\n"
            "Read, change, write:\n"
            "  vexocore lock vexoinfo -- sh -c \\\n"
            "    'n=$(vexocore get F count); vexocore set F count $((n + 1))'\n"
            "\n"
            "exit status: that of PROGRAM (128+N when signal N ended it); 1 (or the N\n"
            "of --conflict-exit-code) a lock is held elsewhere (with --wait or\n"
            "--nonblock; PROGRAM did not run); 125 vexocore failed or a usage error;\n"
            "126 PROGRAM cannot be executed; 127 PROGRAM was not found.\n",
    .options = {{"shared", 's', nullptr, "take the locks shared"},
                {"nonblock", 'n', nullptr, "fail at once when a lock is held elsewhere", nullptr,
                 "wait"},
                {"wait", 'w', "SECONDS",
                 "give up when the locks are not free within SECONDS (a fraction is rounded up; "
                 "0: one attempt); default: wait as long as it takes",
                 nullptr, nullptr, "timeout"},
                {"conflict-exit-code", 'E', "N",
                 "exit N (0 to 255), not 1, when a lock is held elsewhere, as flock -E does"},
                {"list", 0, nullptr, "print the lock names, lock words and files"}},
    .min_args = 0,
    .max_args = -1,
    .arg_complete = {vexocli::Complete::kLock},
    .runs_program = true,
    .command_after_dashes = true,
    .run = run,
});

} // namespace
