// vexocore smb-pids --user NAME | --share NAME: the Windows file-server
// processes serving a user or a share.
#include "command.hpp"

#include <vexocore/proc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Passes the name to the library with 0 for a user or 1 for a share, then splits the
// comma-separated answer and prints one pid a line. The option rows make --user exclude --share,
// so at most one of the two pointers is set here.
int run(vexocli::Call &call) {
    const char *user = call.value("user"), *share = call.value("share");
    if (!user && !share)
        return call.usage_error("name a --user or a --share");
    const char *name = user ? user : share;
    // The library cuts a list that does not fit: grow until it fits with
    // room to spare.
    std::vector<char> buf(4096);
    for (;;) {
        if (VLIBCGetConnPidOfSmb(name, user ? 0 : 1, buf.data(), buf.size()) != 0)
            return call.error("/usr/vexo/bin/smbstatus: cannot read the sessions");
        // A text that fills the buffer to its last byte may have been cut, so only a strictly
        // shorter one counts as complete. Seven steps of times four lead from 4096 bytes to 64
        // MiB, where growth stops whatever the length.
        if (std::strlen(buf.data()) + 1 < buf.size() || buf.size() >= (64u << 20))
            break;
        buf.resize(buf.size() * 4);
    }
    std::string out = buf.data();
    if (out.empty()) {
        if (call.verbose())
            vexocli::message(std::string("no sessions of ") + (user ? "user '" : "share '") + name +
                             "'");
        return vexocli::kExitNo;
    }
    // A process serving several sessions is listed once.
    std::string text;
    std::set<std::string> seen;
    // For "12,34,12" pos takes 0, 3 and 6, then 9 passes the size of 8 and ends the loop. The last
    // pid has no comma after it, so its end is the end of the text.
    for (std::size_t pos = 0; pos <= out.size();) {
        std::size_t end = out.find(',', pos);
        if (end == std::string::npos)
            end = out.size();
        std::string pid = out.substr(pos, end - pos);
        // The set only tells whether a pid is new; text is built beside it because the set would
        // sort the pids and lose their order.
        if (seen.insert(pid).second)
            text += pid + "\n";
        pos = end + 1;
    }
    out = text;
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return call.error(std::string("standard output: ") + std::strerror(errno));
    return vexocli::kExitOk;
}

const vexocli::Command cmd({
    .name = "smb-pids",
    .usage = {"[-v] --user NAME", "[-v] --share NAME"},
    .summary = "Print the pids of the Windows file-server processes serving a user or share",
    .help = "The sessions come from /usr/vexo/bin/smbstatus, run without a shell with\n"
            "NAME as one argument.  One pid per line, in the program's order, each\n"
            "once.\n"
            "\n"
            "exit status: 0 printed; 1 no such sessions, or the program cannot be run\n"
            "(said with -v); 2 a usage error.\n",
    .options = {{"user", 'u', "NAME", "the sessions of the user NAME", nullptr, "share"},
                {"share", 'S', "NAME", "the sessions of the share NAME"},
                vexocli::kOptVerbose},
    .run = run,
});

} // namespace
