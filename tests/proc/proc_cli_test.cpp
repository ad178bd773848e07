// vexocore exec, ps, kill, pidfile and op, in the sandbox (a pid namespace
// of their own, /tmp and the registry segment).
#include "support/test_support.hpp"

#include <chrono>
#include <string>

namespace {

using vexotest::read_file;
using vexotest::run_shell;

std::string cli(const std::string &args) {
    return std::string(VEXO_CLI) + " " + args;
}

TEST(CliExec, StatusesLikeTimeout) {
    struct Case {
        const char *args;
        int status;
    } cases[] = {
        {"exec -- sh -c 'exit 4'", 4},
        {"exec -t 5 -- true", 0},
        {"exec -- nosuchprogram", 127},
        {"exec -- /etc/passwd", 126},
        {"exec -t 0 -- true", 125},
        {"exec -t x -- true", 125},
        {"exec", 125},
        {"exec -- sh -c 'kill -9 $$'", 125},
        {"exec -- true 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 "
         "28 29 30",
         0},
        {"exec -- true 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 "
         "28 29 30 31",
         125},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run_shell(cli(c.args) + " 2>/dev/null"), c.status) << c.args;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_shell(cli("exec --time-limit 1 -- sleep 10")), 124);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST(CliExec, EnvironmentOnlyWithKeepEnv) {
    EXPECT_EQ(run_shell("VEXO_X=1 " + cli("exec -- sh -c 'test -z \"$VEXO_X\"'")), 0);
    EXPECT_EQ(run_shell("VEXO_X=1 " + cli("exec --keep-env -- sh -c 'test \"$VEXO_X\" = 1'")), 0);
}

TEST(CliPsKill, ListAndEndOthersButNotItself) {
    ASSERT_EQ(run_shell("(sleep 41.5 & sleep 41.5 &) >/dev/null 2>&1"), 0);
    std::string out;
    for (int i = 0; i < 100 && out.empty(); ++i)
        run_shell(cli("ps 'sleep 41\\.5'"), &out);
    EXPECT_EQ(run_shell(cli("ps 'sleep 41\\.5' | grep -c '^[0-9]* sleep 41.5$'"), &out), 0);
    EXPECT_EQ(out, "2\n");
    EXPECT_EQ(run_shell(cli("ps 'no such thin[g]'")), 1);
    EXPECT_EQ(run_shell(cli("kill 'sleep 41\\.5'"), &out), 0); // and the tool lives on
    EXPECT_EQ(out, "2\n");
    EXPECT_EQ(run_shell(cli("ps 'sleep 41\\.5'")), 1);
    EXPECT_EQ(run_shell(cli("kill --force 'sleep 41\\.5'")), 1);
}

TEST(CliPidFile, CreateNamesTheCommand) {
    // The command is the process that wrote the file: its pid is in it.
    EXPECT_EQ(run_shell(cli("pidfile create /tmp/d.pid -- sh -c 'test \"$(cat /tmp/d.pid)\" = "
                            "\"$$\"'")),
              0);
    ASSERT_EQ(
        run_shell(cli("pidfile create /tmp/s.pid -- sleep 30") + " >/dev/null 2>&1 & sleep 0.3"),
        0);
    std::string pid;
    EXPECT_EQ(run_shell(cli("pidfile read /tmp/s.pid"), &pid), 0);
    EXPECT_EQ(pid, read_file("/tmp/s.pid"));
    EXPECT_EQ(run_shell(cli("pidfile alive /tmp/s.pid")), 0);
    EXPECT_EQ(run_shell(cli("pidfile signal /tmp/s.pid KILL")), 0);
    EXPECT_EQ(run_shell("sleep 0.2; " + cli("pidfile alive /tmp/s.pid")), 1);
    EXPECT_EQ(run_shell(cli("pidfile signal /tmp/s.pid 2>/dev/null")), 2);
    EXPECT_EQ(run_shell(cli("pidfile read /nonexistent 2>/dev/null")), 2);
    EXPECT_EQ(run_shell(cli("pidfile create /nonexistent/x -- true 2>/dev/null")), 125);
    EXPECT_EQ(run_shell(cli("pidfile create /tmp/n.pid -- nosuchprogram 2>/dev/null")), 127);
}

TEST(CliOp, RunUnderTheRegistryAndList) {
    // While "share" runs, "account" is refused (hard) and "init" soft.
    ASSERT_EQ(run_shell(cli("op run share -- sleep 30") + " >/dev/null 2>&1 & sleep 0.3"), 0);
    std::string out;
    EXPECT_EQ(run_shell(cli("op list"), &out), 0);
    EXPECT_EQ(out.substr(0, 6), "share ");
    EXPECT_EQ(run_shell(cli("op run account -- true 2>&1"), &out), 1);
    EXPECT_EQ(out, "vexocore: account: in the way: share\n");
    EXPECT_EQ(run_shell(cli("op run init -- true 2>/dev/null")), 3);
    EXPECT_EQ(run_shell(cli("op run --ignore-soft init -- sh -c 'vexo=1; exit 5'")), 5);
    EXPECT_EQ(run_shell(cli("kill --force '^[0-9]* sleep 30$' >/dev/null; sleep 0.1; ") +
                        cli("op run account -- true")),
              0);
    EXPECT_EQ(run_shell(cli("op list"), &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(run_shell(cli("op run nosuchop -- true 2>/dev/null")), 2);
}

} // namespace
