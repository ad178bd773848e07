// vexocore exec, ps, kill, pidfile and op, in the sandbox (a pid namespace
// of their own, /tmp and the registry segment).
#include "proc_test_util.hpp"

#include <chrono>
#include <string>
#include <unistd.h>

namespace {

using proctest::eventually;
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
        {"exec true", 125},
        {"exec --nosuch -- true", 125},
        {"exec -- sh -c 'kill -9 $$'", 128 + 9},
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
    EXPECT_EQ(run_shell(cli("exec --time-limit=1 -- sleep 10")), 124);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST(CliExec, EnvironmentOnlyWithKeepEnv) {
    EXPECT_EQ(run_shell("VEXO_X=1 " + cli("exec -- sh -c 'test -z \"$VEXO_X\"'")), 0);
    EXPECT_EQ(run_shell("VEXO_X=1 " + cli("exec --keep-env -- sh -c 'test \"$VEXO_X\" = 1'")), 0);
}

TEST(CliExec, OutputOnRequestAndTheProgramAfterDashes) {
    std::string out;
    EXPECT_EQ(run_shell(cli("exec -- sh -c 'echo out; echo err >&2' 2>&1"), &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(
        run_shell(cli("exec --keep-output -- sh -c 'echo out; pwd; echo err >&2' 2>/dev/null"),
                  &out),
        0);
    EXPECT_EQ(out, "out\n/\n");
    EXPECT_EQ(
        run_shell(cli("exec --keep-output -t 5 -- sh -c 'echo err >&2; kill -TERM $$' 2>&1"), &out),
        128 + 15);
    EXPECT_EQ(out, "err\n");
    EXPECT_EQ(run_shell(cli("exec -t 5 sleep 0 2>&1"), &out), 125);
    EXPECT_EQ(out, "vexocore: exec: the program to run goes after \"--\": vexocore exec "
                   "[OPTION]... -- sleep 0 (see vexocore exec --help)\n");
    // A signal to the tool reaches the program, which ends by it.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_shell("timeout -s TERM 0.5 " + cli("exec -- sleep 20")), 124);
    EXPECT_EQ(run_shell("pgrep -f '^/[a-z/]*sleep 20$'"), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Once the program is reaped its pid may be another process's: a signal
// that comes while the tool reaps it (strace holds the reaping call for a
// second, the program's child sends SIGTERM meanwhile) is passed on to no
// one.
TEST(CliExec, NoSignalIsPassedOnOnceTheProgramIsReaped) {
    VEXO_SKIP_UNDER_EMULATOR("strace would trace the emulator");
    if (run_shell("command -v strace >/dev/null") != 0)
        GTEST_SKIP() << "strace is not installed";
    // The leak checker of sanitized builds cannot run under ptrace.
    EXPECT_EQ(run_shell("ASAN_OPTIONS=detect_leaks=0 strace -qq -o /tmp/exec.trace -e "
                        "trace=kill,wait4 -e inject=wait4:delay_exit=1000000 " +
                        cli("exec -- sh -c '(sleep 0.3; kill -TERM $PPID) & exit 0'")),
              0);
    const std::string trace = read_file("/tmp/exec.trace");
    EXPECT_NE(trace.find("wait4("), std::string::npos) << trace;
    EXPECT_EQ(trace.find("kill("), std::string::npos) << trace;
}

TEST(CliPsKill, CommandLineOnlyExactNamesAndSignals) {
    // A process that keeps running on SIGHUP and ignores SIGTERM, named by
    // its command line (and forking nothing that would show the same line):
    // the pid never takes part in a match.
    ASSERT_EQ(run_shell("(perl -e '$SIG{HUP} = sub { open(my $f, \">>/tmp/hups\"); print $f "
                        "\"hup\\n\" }; $SIG{TERM} = \"IGNORE\"; sleep 1 while 1' vexo-stubborn "
                        ">/dev/null 2>&1 &)"),
              0);
    ASSERT_TRUE(eventually(cli("ps vexo-stubbor[n] >/dev/null")));
    std::string pid, out;
    ASSERT_EQ(run_shell(cli("ps vexo-stubbor[n] | cut -d' ' -f1"), &pid), 0);
    pid.pop_back();
    EXPECT_EQ(run_shell(cli("ps '^" + pid + "'")), 1);
    EXPECT_EQ(run_shell(cli("ps '^[0-9]'")), 1);
    EXPECT_EQ(run_shell(cli("ps '^perl -e .* vexo-stubbor[n]$'") + " | cut -d' ' -f1", &out), 0);
    EXPECT_EQ(out, pid + "\n");
    // -x: the name, whole.
    EXPECT_EQ(run_shell(cli("ps -x 'perl' | grep -c '^" + pid + " '"), &out), 0);
    EXPECT_EQ(run_shell(cli("ps -x 'per'")), 1);
    EXPECT_EQ(run_shell(cli("ps --exact 'vexo-stubborn'")), 1);
    // --no-kill sends one signal; a HUP does not end it.
    EXPECT_EQ(run_shell(cli("kill -s HUP --no-kill vexo-stubbor[n]"), &out), 0);
    EXPECT_EQ(out, "1\n");
    EXPECT_TRUE(eventually("grep -q hup /tmp/hups"));
    EXPECT_EQ(run_shell("kill -0 " + pid), 0);
    // TERM is ignored: SIGKILL follows once the grace period has passed.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_shell(cli("kill --grace 0.5 --signal TERM vexo-stubbor[n]"), &out), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_TRUE(eventually("! kill -0 " + pid + " 2>/dev/null"));
    // A process that ends on the first signal is not waited for the whole grace period.
    ASSERT_EQ(run_shell("(sleep 42.5 >/dev/null 2>&1 &)"), 0);
    ASSERT_TRUE(eventually(cli("ps '^sleep 42\\.5$' >/dev/null")));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_shell(cli("kill -s 15 --grace 10 '^sleep 42\\.5$'")), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(run_shell(cli("kill '^sleep 42\\.5$' 2>&1"), &out), 1);
    EXPECT_EQ(out, "0\n");
    const char *usage[] = {"kill -s BOGUS x",
                           "kill --signal=-1 x",
                           "kill --grace x y",
                           "kill --grace 1 --no-kill x",
                           "kill -s HUP --force x",
                           "ps -u nosuchuser x",
                           "ps 'a\\{1'"};
    for (const char *u : usage)
        EXPECT_EQ(run_shell(cli(u) + " 2>/dev/null"), 2) << u;
}

TEST(CliPsKill, ListAndEndOthersButNotItself) {
    ASSERT_EQ(run_shell("(sleep 41.5 & sleep 41.5 &) >/dev/null 2>&1"), 0);
    // Both are there once both have become sleep (a fork shows the shell's line first).
    ASSERT_TRUE(eventually(cli("ps '^sleep 41\\.5$'") + " | grep -c . | grep -qx 2"));
    std::string out;
    EXPECT_EQ(run_shell(cli("ps 'sleep 41\\.5' | grep -c '^[0-9]* sleep 41.5$'"), &out), 0);
    EXPECT_EQ(out, "2\n");
    EXPECT_EQ(run_shell(cli("ps 'no such thin[g]'")), 1);
    EXPECT_EQ(run_shell(cli("kill 'sleep 41\\.5'"), &out), 0); // and the tool lives on
    EXPECT_EQ(out, "2\n");
    EXPECT_EQ(run_shell(cli("ps 'sleep 41\\.5'")), 1);
    EXPECT_EQ(run_shell(cli("kill --force 'sleep 41\\.5'")), 1);
}

TEST(CliPsKill, AProcessWithoutACommandLineIsListedAsKillFindsIt) {
    // A child that has ended under a parent that never reaps it: a zombie,
    // with a name and no command line.
    ASSERT_EQ(run_shell("cp /bin/true /tmp/vexo-zomb && (sh -c '/tmp/vexo-zomb & exec sleep "
                        "43.5' >/dev/null 2>&1 &)"),
              0);
    ASSERT_TRUE(eventually("grep -q '^State:.*Z' /proc/$(pgrep -x vexo-zomb)/status"));
    std::string pid, out;
    ASSERT_EQ(run_shell("pgrep -x vexo-zomb", &pid), 0);
    pid.pop_back();
    EXPECT_EQ(run_shell(cli("ps -x vexo-zomb"), &out), 0);
    EXPECT_EQ(out, pid + " [vexo-zomb]\n");
    EXPECT_EQ(run_shell(cli("kill -x -s CONT --no-kill vexo-zomb"), &out), 0);
    EXPECT_EQ(out, "1\n");
    EXPECT_EQ(run_shell(cli("kill '^sleep 43\\.5$' >/dev/null")), 0);
}

TEST(CliPidFile, CreateNamesTheCommand) {
    // The command is the process that wrote the file: its pid is in it.
    EXPECT_EQ(run_shell(cli("pidfile create /tmp/d.pid -- sh -c 'test \"$(cat /tmp/d.pid)\" = "
                            "\"$$\"'")),
              0);
    ASSERT_EQ(run_shell(cli("pidfile create /tmp/s.pid -- sleep 30") + " >/dev/null 2>&1 &"), 0);
    // The file is written before the exec: wait for the pid to run sleep.
    ASSERT_TRUE(eventually("test \"$(cat /proc/$(cat /tmp/s.pid 2>/dev/null)/comm 2>/dev/null)\" "
                           "= sleep"));
    std::string pid;
    EXPECT_EQ(run_shell(cli("pidfile read /tmp/s.pid"), &pid), 0);
    EXPECT_EQ(pid, read_file("/tmp/s.pid"));
    EXPECT_EQ(run_shell(cli("pidfile alive /tmp/s.pid")), 0);
    EXPECT_EQ(run_shell(cli("pidfile signal /tmp/s.pid KILL")), 0);
    EXPECT_TRUE(eventually("! " + cli("pidfile alive /tmp/s.pid")));
    EXPECT_EQ(run_shell(cli("pidfile alive -v /tmp/s.pid 2>&1"), &pid), 1);
    EXPECT_EQ(pid, "vexocore: /tmp/s.pid: no live process\n");
    EXPECT_EQ(run_shell(cli("pidfile signal /tmp/s.pid 2>/dev/null")), 2);
    std::string err;
    EXPECT_EQ(run_shell(cli("pidfile read /nonexistent 2>&1"), &err), 2);
    EXPECT_EQ(err, "vexocore: /nonexistent: cannot read the pid file: No such file or directory\n");
    EXPECT_EQ(run_shell(cli("pidfile frob /tmp/s.pid 2>/dev/null")), 2);
    EXPECT_EQ(run_shell(cli("pidfile create /nonexistent/x -- true 2>/dev/null")), 125);
    EXPECT_EQ(run_shell(cli("pidfile create /tmp/n.pid -- nosuchprogram 2>/dev/null")), 127);
}

TEST(CliPidFile, OneInstanceNoFileLeftAndRemoveAtTheEnd) {
    std::string out;
    ASSERT_EQ(run_shell(cli("pidfile create /tmp/r.pid -- sleep 30") + " >/dev/null 2>&1 &"), 0);
    ASSERT_TRUE(eventually("test \"$(cat /proc/$(cat /tmp/r.pid 2>/dev/null)/comm 2>/dev/null)\" "
                           "= sleep"));
    std::string pid = read_file("/tmp/r.pid");
    pid.pop_back();
    EXPECT_EQ(run_shell(cli("pidfile create /tmp/r.pid -- touch /tmp/second 2>&1"), &out), 1);
    EXPECT_EQ(out, "vexocore: /tmp/r.pid: already running as PID " + pid + "\n");
    EXPECT_FALSE(vexotest::path_exists("/tmp/second"));
    EXPECT_EQ(run_shell("kill -KILL " + pid), 0);
    // A pid file of a process that has ended is stale: taken over.
    EXPECT_TRUE(eventually(cli("pidfile create /tmp/r.pid -- true")));
    // Nothing is left by a program that does not start.
    for (const char *prog : {"nosuchprogram", "/etc/passwd"}) {
        unlink("/tmp/n.pid");
        EXPECT_NE(run_shell(cli("pidfile create /tmp/n.pid -- ") + prog + " 2>/dev/null"), 0);
        EXPECT_FALSE(vexotest::path_exists("/tmp/n.pid")) << prog;
        EXPECT_NE(run_shell(cli("pidfile create --remove /tmp/n.pid -- ") + prog + " 2>/dev/null"),
                  0);
        EXPECT_FALSE(vexotest::path_exists("/tmp/n.pid")) << prog;
    }
    // --remove: the file names the program, the tool waits and removes it.
    EXPECT_EQ(run_shell(cli("pidfile create --remove /tmp/w.pid -- sh -c "
                            "'test \"$(cat /tmp/w.pid)\" = $$ && exit 3'")),
              3);
    EXPECT_FALSE(vexotest::path_exists("/tmp/w.pid"));
    // A signal to the tool reaches the program; the file goes with it.
    EXPECT_EQ(run_shell("timeout -s TERM 0.5 " + cli("pidfile create --remove /tmp/w.pid -- "
                                                     "sleep 20")),
              124);
    EXPECT_TRUE(eventually("! test -e /tmp/w.pid"));
    EXPECT_EQ(run_shell("pgrep -x sleep >/dev/null"), 1);
}

TEST(CliOp, RunUnderTheRegistryAndList) {
    // While "share" runs, "account" is refused (hard) and "init" soft.
    ASSERT_EQ(run_shell(cli("op run share -- sleep 30") + " >/dev/null 2>&1 &"), 0);
    // Registered before the exec; the kill below needs the command line of sleep.
    ASSERT_TRUE(eventually(cli("ps '^sleep 30$' >/dev/null")));
    std::string out;
    EXPECT_EQ(run_shell(cli("op list"), &out), 0);
    EXPECT_EQ(out.substr(0, 6), "share ");
    // Conflicts, hard or soft, exit 1 with PROGRAM not run; the message says which.
    EXPECT_EQ(run_shell(cli("op run account -- touch /tmp/ran 2>&1"), &out), 1);
    EXPECT_EQ(out, "vexocore: op account: in the way: share (hard conflict)\n");
    EXPECT_EQ(run_shell(cli("op run init -- touch /tmp/ran 2>&1"), &out), 1);
    EXPECT_EQ(out, "vexocore: op init: in the way: share (soft conflict; --ignore-soft lets it "
                   "pass)\n");
    EXPECT_FALSE(vexotest::path_exists("/tmp/ran"));
    EXPECT_EQ(run_shell(cli("op run -w 1 account -- true 2>/dev/null")), 1);
    EXPECT_EQ(run_shell(cli("op run --ignore-soft init -- sh -c 'vexo=1; exit 5'")), 5);
    EXPECT_EQ(run_shell(cli("kill --force '^sleep 30$' >/dev/null")), 0);
    EXPECT_TRUE(eventually(cli("op run account -- true")));
    EXPECT_EQ(run_shell(cli("op list"), &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(run_shell(cli("op run nosuchop -- true 2>&1"), &out), 125);
    EXPECT_EQ(out, "vexocore: op run: unknown operation 'nosuchop' (see vexocore op run --help)\n");
    EXPECT_EQ(run_shell(cli("op run share 2>/dev/null")), 125);
}

} // namespace
