// vexocore connections [--login] [-w SECONDS]: the number of client
// connections, and whether one more login is allowed.
#include "command.hpp"
#include "locks.hpp"

#include <vexocore/error.h>
#include <vexocore/proc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A failed write or flush ends in the command's error status, so a caller that sees success has
// the whole count.
int print_count(const vexocli::Call &call, int count) {
    // The flush belongs to the check: stdout is buffered, so a full disk may show up at fflush and
    // not at printf. errno is read straight after the call that failed.
    if (std::printf("%d\n", count) < 0 || std::fflush(stdout) != 0)
        return call.error(std::string("standard output: ") + std::strerror(errno));
    return vexocli::kExitOk;
}

// Without --login this just counts. With it, one library call both counts and decides, and a
// negative result leaves its reason in VLIBCErrGet().
int run(vexocli::Call &call) {
    if (!call.has("login")) {
        int count = 0;
        if (VLIBCConnectionCountGet(&count) != 0)
            return call.error("/proc: cannot list the processes");
        return print_count(call, count);
    }
    // -1 is passed on when -w is missing and means an unlimited wait; 0 cannot serve for that, as
    // it asks for one attempt.
    int wait = -1;
    if (const char *w = call.value("wait")) {
        std::optional<int> s = vexocli::parse_seconds(w);
        if (!s)
            return call.usage_error(std::string("bad number of seconds '") + w + "'");
        wait = *s;
    }
    int count = VLIBCConnectionCountLogin(wait, 1);
    // Zero is a valid count, so the sign alone tells an answer from a refusal or failure.
    if (count >= 0)
        return print_count(call, count);
    // The first two codes are answers, with exit status 1; the rest are failures. As both answers
    // share that status, the lock message is printed even without -v and tells them apart.
    switch (VLIBCErrGet()) {
    case ERR_OP_FAILURE:
        if (call.verbose())
            vexocli::message("no room for one more connection (maxservices in "
                             "/etc.defaults/vexoinfo.conf)");
        return vexocli::kExitNo;
    case ERR_LOCK_FAILED:
        // With -w 5 the text ends in "(timed out after 5 s)"; with -w 0 there was a single
        // attempt, so nothing is added.
        vexocli::message(
            "lock connect: held by another process" +
            (wait > 0 ? " (timed out after " + std::to_string(wait) + " s)" : std::string()));
        return vexocli::kExitNo;
    default:
        return vexocli::report_failure("/proc", "cannot count the connections");
    }
}

// Works on a copy, so the shared kOptWait stays as it is. Tying the option to --login matches run,
// which reads the wait only on that path.
vexocli::Option wait_option() {
    vexocli::Option o = vexocli::kOptWait;
    o.help = "with --login: give up when the lock connect is not free within SECONDS (a "
             "fraction is rounded up; 0: one attempt); default: wait as long as it takes";
    o.needs = "login";
    return o;
}

// run looks its options up by name, so "login" has to stay the same here, in run and in the needs
// of wait_option.
const vexocli::Command cmd({
    .name = "connections",
    .usage = {"[-v] [--login [-w SECONDS]]"},
    .summary = "Print the number of client connections of the file services",
    .help = "A connection is a process of the Windows, Apple or FTP/SFTP file server\n"
            "serving one client, or an SSH session of the internal SFTP server; the\n"
            "servers themselves (two Windows, one Apple, one FTP/SFTP process) do not\n"
            "count.  With --login, decides under the lock connect whether one more\n"
            "connection fits the limit maxservices of /etc.defaults/vexoinfo.conf\n"
            "(32 without it), and prints the count when it does.  The answer is a\n"
            "snapshot: to make the check and the start of the connection one step, run\n"
            "both under \"vexocore lock connect -- ...\".\n"
            "\n"
            "exit status: 0 printed (with --login: one more login is allowed); 1 with\n"
            "--login, no room (said with -v) or the lock connect held elsewhere; 2\n"
            "/proc cannot be read, or a usage error.\n",
    .options = {{"login", 0, nullptr, "tell whether one more login is allowed"},
                wait_option(),
                vexocli::kOptVerbose},
    .run = run,
});

} // namespace
