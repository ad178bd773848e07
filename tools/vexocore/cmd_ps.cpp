#include "command.hpp"

#include <vexocore/proc.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kUsage[] = "usage: vexocore ps PATTERN";
const char kHelp[] =
    "Prints the pid and command line of every process whose line \"PID COMMAND-LINE\"\n"
    "matches PATTERN, a basic regular expression (this tool's own process left out).\n"
    "Exits 0 when one matched, 1 when none did, 2 on failure.\n";

// The content of /proc/PID/FILE with NULs as spaces, less trailing blanks.
std::string proc_text(int pid, const char *file) {
    std::string text, path = "/proc/" + std::to_string(pid) + "/" + file;
    if (std::FILE *f = std::fopen(path.c_str(), "r")) {
        int c;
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
    return text.empty() ? "[" + proc_text(pid, "comm") + "]" : text;
}

int main_ps(int argc, char **argv) {
    const char *pattern = nullptr;
    int r = vexocli::parse_args(argc, argv, &pattern, 1, kUsage, kHelp,
                                [](int &) { return vexocli::kNotAnOption; });
    if (r >= 0)
        return r;
    std::vector<int> pids(256);
    int n;
    while ((n = VLIBCPs(pattern, pids.data(), static_cast<int>(pids.size()))) >
           static_cast<int>(pids.size()))
        pids.resize(static_cast<std::size_t>(n) * 2);
    if (n < 0)
        return vexocli::fail(pattern);
    int shown = 0;
    for (int k = 0; k < n; ++k) {
        if (pids[k] == getpid())
            continue;
        std::printf("%d %s\n", pids[k], command_line(pids[k]).c_str());
        ++shown;
    }
    return shown ? vexocli::kExitOk : vexocli::kExitNo;
}

const vexocli::Command cmd("ps", "ps PATTERN  list processes whose command line matches", &main_ps);

} // namespace
