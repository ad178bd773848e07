// Hostile patterns: quotes, semicolons, command substitutions and
// backslashes are searched for literally as basic regular expressions, and
// nothing runs: a canary file that any executed command would create stays
// absent.  In the sandbox, so that the listing holds only this test.
#include <vexocore/proc.h>

#include "support/test_support.hpp"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kCanary[] = "/tmp/vexo-canary";

struct Case {
    const char *label;
    const char *text;    // what the target's command line holds
    const char *pattern; // a BRE matching that text literally
};
const Case kCases[] = {
    {"single quote", "a'; touch /tmp/vexo-canary; 'b", "a'; touch /tmp/vexo-canary; 'b"},
    {"double quote", "c\"; touch /tmp/vexo-canary; \"d", "c\"; touch /tmp/vexo-canary; \"d"},
    {"substitution", "e$(touch /tmp/vexo-canary)f", "e$(touch /tmp/vexo-canary)f"},
    {"backquotes", "g`touch /tmp/vexo-canary`h", "g`touch /tmp/vexo-canary`h"},
    {"backslash", "i\\j|touch /tmp/vexo-canary", "i\\\\j|touch /tmp/vexo-canary"},
    {"redirect", "k > /tmp/vexo-canary", "k > /tmp/vexo-canary"},
};

TEST(PsReliability, HostilePatternsAreSearchedLiterallyAndRunNothing) {
    for (const Case &c : kCases) {
        // The target: a shell whose $0 is the text, so its command line
        // holds it, waiting in the built-in read on a pipe that gets no
        // data: it starts no child, which would hold the same line until its
        // own exec.
        int hold[2];
        ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
        pid_t target = fork();
        if (target == 0) {
            dup2(hold[0], 0);
            execl("/bin/sh", "/bin/sh", "-c", "read x", c.text, static_cast<char *>(nullptr));
            _exit(127);
        }
        close(hold[0]);
        // Until its exec the child holds this program's line, which does not match.
        int pids[4] = {};
        for (int i = 0; i < 2000 && VLIBCPs(c.pattern, pids, 4) < 1; ++i)
            usleep(10000);
        EXPECT_EQ(VLIBCPs(c.pattern, pids, 4), 1) << c.label;
        EXPECT_EQ(pids[0], target) << c.label;
        EXPECT_EQ(VLIBCIsProcAlive(c.pattern), 1) << c.label;
        // The name is a pattern too, and must also be in the line as it is.
        if (std::string(c.text) == c.pattern) {
            EXPECT_EQ(VLIBCBlProcessIsAlive(c.text), 1) << c.label;
        }
        EXPECT_EQ(VLIBCKill(c.pattern, 1), 1) << c.label;
        int status = 0;
        waitpid(target, &status, 0);
        close(hold[1]);
        EXPECT_TRUE(WIFSIGNALED(status)) << c.label;
        EXPECT_FALSE(vexotest::path_exists(kCanary)) << c.label;
    }
}

} // namespace
