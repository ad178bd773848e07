// vexocore ps PATTERN: the processes whose command line matches.
#include "command.hpp"
#include "proc_util.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int run(vexocli::Call &call) {
    std::vector<int> pids;
    if (int status = vexocli::find_processes(call, &pids); status >= 0)
        return status;
    int shown = 0;
    for (int pid : pids) {
        // One line per process, whatever its command line holds.
        std::string line = vexocli::printable_command_line(pid);
        if (line.empty())
            continue; // ended since it was found: kill would find it gone too
        std::printf("%d %s\n", pid, line.c_str());
        ++shown;
    }
    if (!shown && call.verbose())
        vexocli::message(std::string("no process matches '") + call.args[0] + "'");
    if (std::fflush(stdout) != 0)
        return vexocli::kExitFailed;
    return shown ? vexocli::kExitOk : vexocli::kExitNo;
}

const vexocli::Command cmd({
    .name = "ps",
    .usage = {"[OPTION]... PATTERN"},
    .summary = "List the processes whose command line matches PATTERN",
    .help = "Prints \"PID COMMAND-LINE\" for every process whose command line (its\n"
            "arguments joined by spaces, never the pid) matches PATTERN, a POSIX basic\n"
            "regular expression, read from /proc with no shell, as pgrep -f -a does;\n"
            "with --exact, for every process whose name PATTERN matches whole, as\n"
            "pgrep -x does.  A byte of a command line that is not printable text\n"
            "shows as '?', so that each process is one line; a process without a\n"
            "command line (a zombie) shows its name as \"[name]\".\n"
            "\n"
            "These are the processes that \"vexocore kill\" with the same PATTERN and\n"
            "options signals: never pid 1, kernel threads, this tool or the processes\n"
            "that started it (the shell, whose command line may hold PATTERN).  A\n"
            "PATTERN that matches every command line (\"\", \".\", \"^\") is refused.\n"
            "\n"
            "exit status: 0 one matched; 1 none did (said with -v); 2 failed or a\n"
            "usage error.\n",
    .options = {vexocli::kOptExactName, vexocli::kOptUser, vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .run = run,
});

} // namespace
