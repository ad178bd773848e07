// vexocore ps PATTERN: the processes whose command line matches.
#include "command.hpp"

#include <vexocore/proc.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The content of /proc/PID/FILE with NULs as spaces, less trailing blanks.
std::string proc_text(int pid, const char *file) {
    std::string text, path = "/proc/" + std::to_string(pid) + "/" + file;
    // A process can end between the search and this read. The open then fails and the text stays
    // empty, which callers must expect. The "e" in the mode closes the descriptor on exec.
    if (std::FILE *f = std::fopen(path.c_str(), "re")) {
        int c;
        // Arguments in cmdline are separated by NULs, so reading by character keeps those after
        // the first: "sleep", NUL, "10", NUL becomes "sleep 10 " and loses its last blank below. c
        // is an int so that EOF differs from every byte.
        while ((c = std::fgetc(f)) != EOF)
            text += c ? static_cast<char>(c) : ' ';
        std::fclose(f);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// The command line of pid, or "[name]" for a process without one.
std::string command_line(int pid) {
    std::string text = proc_text(pid, "cmdline");
    // Kernel threads have an empty cmdline, so their comm name is shown in brackets. A process
    // that has ended by now shows as "[]".
    return text.empty() ? "[" + proc_text(pid, "comm") + "]" : text;
}

int run(vexocli::Call &call) {
    const char *pattern = call.args[0];
    std::vector<int> pids(256);
    int n;
    // The result is the number of matches even when they do not all fit. With 300 matches and 256
    // slots the vector grows to 600 and the search runs again, with room for processes started
    // meanwhile. The casts to int matter: in an unsigned comparison an error result of -1 would
    // look huge.
    while ((n = VLIBCPs(pattern, pids.data(), static_cast<int>(pids.size()))) >
           static_cast<int>(pids.size()))
        pids.resize(static_cast<std::size_t>(n) * 2);
    if (n < 0)
        return vexocli::report_failure(pattern, "cannot search the processes");
    int shown = 0;
    for (int k = 0; k < n; ++k) {
        // This tool's own command line holds the pattern and can match it. For that reason shown,
        // not n, decides the exit status.
        if (pids[k] == getpid())
            continue;
        std::printf("%d %s\n", pids[k], command_line(pids[k]).c_str());
        ++shown;
    }
    if (!shown && call.verbose())
        vexocli::message(std::string("no process matches '") + pattern + "'");
    if (std::fflush(stdout) != 0)
        return vexocli::kExitFailed;
    return shown ? vexocli::kExitOk : vexocli::kExitNo;
}

const vexocli::Command cmd({
    .name = "ps",
    .usage = {"[OPTION]... PATTERN"},
    .summary = "List the processes whose command line matches PATTERN",
    .help = "Prints \"PID COMMAND-LINE\" for every process whose line of that form\n"
            "matches PATTERN, a POSIX basic regular expression, read from /proc with\n"
            "no shell; a process without a command line shows as \"[name]\".  This\n"
            "tool's own process is left out.\n"
            "\n"
            "exit status: 0 one matched; 1 none did (said with -v); 2 failed or a\n"
            "usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .run = run,
});

} // namespace
