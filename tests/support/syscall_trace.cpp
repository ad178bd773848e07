/*
 * Runs a command under strace with the trace sent to a log file, then turns that log into a
 * numbered list of calls.
 */
#include "support/syscall_trace.hpp"

#include "support/test_support.hpp"

#include <map>
#include <regex>

namespace vexotest {

std::vector<Syscall> trace_syscalls(const std::string &command, const std::string &calls,
                                    const std::string &log) {
    std::string traced = calls;
    // The commas on both sides make this match a whole name: "read,fchown" matches, while
    // "fchownat" alone does not.
    if (("," + calls + ",").find(",fchown,") != std::string::npos)
        traced += ",fchown32";
    run_shell("strace -qq -o " + shell_quote(log) + " -e trace=" + traced + " " + command +
              " >/dev/null 2>&1");
    std::vector<Syscall> out;
    std::map<std::string, int> count;
    static const std::regex line(R"(^(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
    const std::string text = read_file(log);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        std::string l = text.substr(pos, nl - pos);
        // A last line without a newline moves pos to the end of the text, which stops the loop.
        pos = nl == std::string::npos ? text.size() : nl + 1;
        std::smatch m;
        if (std::regex_match(l, m, line))
            out.push_back({m[1], ++count[m[1]], m[2], std::stol(m[3])});
    }
    return out;
}

} // namespace vexotest
