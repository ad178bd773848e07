// What another local user's processes can make a root caller do through a
// search by pattern, the listing, the connection count and the registry:
// uid 65534 plays the attacker, in the sandbox (its own pid namespace, so
// that nothing outside can be signalled), with the library and the tool as
// root.  Every wait is bounded.
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "conn_support.hpp"
#include "proc_test_util.hpp"

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using proctest::eventually;
using vexotest::run_shell;
using vexotest::shell_quote;

std::string cli(const std::string &args) {
    return std::string(VEXO_CLI) + " " + args;
}

std::string as_attacker(const std::string &cmd) {
    return "setpriv --reuid=65534 --regid=65534 --clear-groups " + cmd;
}

// Whether this process runs in a pid namespace made for it: not the
// machine's first one, and whose pid 1 is the sandbox's launcher or this
// process (unshare -pf --mount-proc).  Everything these tests match, and
// their teardown's pkill, then stays inside.
bool in_private_pid_namespace() {
    char ns[64] = {};
    if (readlink("/proc/self/ns/pid", ns, sizeof ns - 1) <= 0 ||
        std::string(ns) == "pid:[4026531836]") // the kernel's initial pid namespace
        return false;
    std::ifstream init("/proc/1/cmdline");
    std::string line(std::istreambuf_iterator<char>(init), {});
    return getpid() == 1 || line.find("vexo-sandbox") != std::string::npos;
}

class SignalHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        inside_ = in_private_pid_namespace();
        if (!inside_)
            GTEST_SKIP()
                << "signals processes by pattern: runs only in a pid namespace of its "
                   "own (tests/sandbox/vexo-sandbox, or as pid 1 of unshare -pf --mount-proc)";
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to play two users";
    }
    void TearDown() override {
        if (!inside_) // gtest tears down a test that its SetUp skipped
            return;
        run_shell("pkill -KILL -x sleep 2>/dev/null; pkill -KILL -f /tmp/bin/smbd "
                  "2>/dev/null");
    }
    // Starts cmd in the background and waits until a process runs "sleep
    // SECONDS" (SECONDS such as 61.5 names the test's sleeper).
    void sleeper(const std::string &cmd, const std::string &seconds) {
        ASSERT_EQ(run_shell("(" + cmd + " >/dev/null 2>&1 &)"), 0);
        ASSERT_TRUE(eventually("pgrep -f '^sleep " + seconds + "$' >/dev/null"));
    }

  private:
    bool inside_ = false;
};

TEST_F(SignalHostile, PatternsThatMatchEverythingAreRefused) {
    sleeper("sleep 60.5", "60.5");
    for (const char *p : {"", ".", "^", "$", "x*", ".*"}) {
        EXPECT_EQ(VLIBCKill(p, 1), -1) << p;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << p;
        int pids[4];
        EXPECT_EQ(VLIBCProcFind(p, PROC_FIND_SIGNALLABLE, -1, pids, 4), -1) << p;
        std::string err;
        EXPECT_EQ(run_shell(cli("kill " + shell_quote(p) + " 2>&1"), &err), 2) << p;
        EXPECT_EQ(err, "vexocore: kill: PATTERN '" + std::string(p) +
                           "' matches every process; name what to match (see vexocore kill "
                           "--help)\n");
    }
    // VLIBCKill's lines are "PID COMMAND-LINE": what every one of them holds
    // (a digit, the space after the pid) matches every process too.
    for (const char *p : {" ", "[0-9]", "^[1-9]", "[0-9] ", "^[0-9]* .", "[^]]$"}) {
        EXPECT_EQ(VLIBCKill(p, 1), -1) << p;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << p;
    }
    EXPECT_EQ(run_shell("pgrep -f '^sleep 60\\.5$' >/dev/null"), 0); // nothing was signalled
    // A pattern that names its process through the pid lead still works.
    EXPECT_EQ(VLIBCKill("^[0-9]* sleep 60\\.5$", 1), 1);
    EXPECT_TRUE(eventually("! pgrep -f '^sleep 60\\.5$' >/dev/null"));
    // A listing of everything is still there for who asks without signalling.
    int pids[256];
    EXPECT_GT(VLIBCProcFind("", 0, -1, pids, 256), 1);
}

TEST_F(SignalHostile, InitTheCallerAndItsAncestorsAreNeverSignalled) {
    // Pid 1 here is the sandbox's shell, whose command line names it.
    EXPECT_NE(vexotest::read_file("/proc/1/cmdline").find("vexo-sandbox"), std::string::npos);
    EXPECT_EQ(VLIBCKill("vexo-sandbox", 1), 0);
    // The caller's own command line (this test's name) never ends it.
    EXPECT_EQ(VLIBCKill("proc_signal_hostile_test", 1), 0);
    // The tool leaves out the shell that ran it, whose line holds the pattern;
    // the library may end its caller's parent.
    std::string out;
    EXPECT_EQ(run_shell("sh -c " + shell_quote(cli("kill --force vexo-ancestor-mark") + "; :") +
                            " vexo-ancestor-mark",
                        &out),
              0);
    EXPECT_EQ(out, "0\n");
    EXPECT_EQ(run_shell("sh -c " + shell_quote(cli("ps vexo-ancestor-mark") + "; echo $?") +
                            " vexo-ancestor-mark",
                        &out),
              0);
    EXPECT_EQ(out, "1\n");
    // Nor the other side of the shell's pipeline, a copy of the shell until
    // it runs its program: the count always reaches cat.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(
            run_shell("sh -c " + shell_quote(cli("kill --force vexo-pipe-mark") + " | cat"), &out),
            0);
        EXPECT_EQ(out, "0\n");
    }
}

TEST_F(SignalHostile, AForgedLineInACommandLineStaysOnItsLine) {
    // "evil\n1 /sbin/init" would add the line "1 /sbin/init" to raw output.
    ASSERT_EQ(
        run_shell("(" +
                  as_attacker("bash -c 'exec -a \"$(printf \"evil\\n1 /sbin/init\\033[2J\")\" "
                              "sleep 61.5'") +
                  " >/dev/null 2>&1 &)"),
        0);
    // Its line once it has become sleep (its name), under the forged argv[0].
    ASSERT_TRUE(eventually("pgrep -u 65534 -x sleep >/dev/null"));
    std::string out;
    EXPECT_EQ(run_shell(cli("ps 'evi[l].1 /sbin/init'"), &out), 0);
    std::string pid;
    ASSERT_EQ(run_shell("pgrep -u 65534 -x sleep", &pid), 0);
    pid.pop_back();
    EXPECT_EQ(out, pid + " evil?1 /sbin/init?[2J 61.5\n");
    // Text that is printable stays as it is, UTF-8 included.
    ASSERT_EQ(run_shell("(bash -c 'exec -a \"gr\xc3\xbc\xc3\x9f\" sleep 62.5' >/dev/null 2>&1 &)"),
              0);
    ASSERT_TRUE(eventually("pgrep -u 0 -x sleep >/dev/null"));
    EXPECT_EQ(run_shell(cli("ps 'gr.*6[2]' | cut -d' ' -f2-"), &out), 0);
    EXPECT_EQ(out, "gr\xc3\xbc\xc3\x9f 62.5\n");
}

TEST_F(SignalHostile, AnotherUsersProcessesAreChosenOnlyByUser) {
    sleeper("sleep 63.5", "63.5");
    sleeper(as_attacker("sleep 63.5"), "63.5");
    ASSERT_TRUE(eventually("test $(pgrep -fc '^sleep 63\\.5$') = 2"));
    std::string theirs, out;
    ASSERT_EQ(run_shell("pgrep -u 65534 -f '^sleep 63\\.5$'", &theirs), 0);
    EXPECT_EQ(run_shell(cli("ps -u nobody '^sleep 63' | cut -d' ' -f1"), &out), 0);
    EXPECT_EQ(out, theirs);
    EXPECT_EQ(run_shell(cli("kill -u 65534 '^sleep 63'"), &out), 0);
    EXPECT_EQ(out, "1\n");
    EXPECT_TRUE(eventually("test $(pgrep -fc '^sleep 63\\.5$') = 1"));
    EXPECT_EQ(run_shell("pgrep -u 0 -f '^sleep 63\\.5$' >/dev/null"), 0);
}

TEST_F(SignalHostile, WhatCannotBeSignalledIsNamedAndNotCounted) {
    sleeper("sleep 64.5", "64.5");
    std::string root_pid, out;
    ASSERT_EQ(run_shell("pgrep -u 0 -f '^sleep 64\\.5$'", &root_pid), 0);
    root_pid.pop_back();
    const std::string refused =
        "vexocore: kill: cannot signal process " + root_pid + ": Operation not permitted\n";
    // The attacker's kill reaches none of root's processes: as pkill, 1.
    EXPECT_EQ(run_shell(as_attacker(cli("kill '^sleep 64\\.5$' 2>&1")), &out), 1);
    EXPECT_EQ(out, refused + "0\n");
    // Beside one of its own, that one is signalled and the only one counted.
    sleeper(as_attacker("sleep 64.5"), "64.5");
    ASSERT_TRUE(eventually("test $(pgrep -fc '^sleep 64\\.5$') = 2"));
    EXPECT_EQ(run_shell(as_attacker(cli("kill '^sleep 64\\.5$' 2>&1")), &out), 0);
    EXPECT_EQ(out, refused + "1\n");
    EXPECT_TRUE(eventually("test $(pgrep -fc '^sleep 64\\.5$') = 1"));
    EXPECT_EQ(run_shell("pgrep -u 0 -f '^sleep 64\\.5$'", &out), 0);
    EXPECT_EQ(out, root_pid + "\n");
}

TEST_F(SignalHostile, ServiceNamesOfOtherUsersCountNoConnection) {
    // Copies of sleep named "smbd": three of root's (one connection), forty
    // of the attacker's (none), then a client's child of root's server (one
    // more).
    conntest::Services root;
    root.start_many("smbd", 3);
    int count = -1;
    ASSERT_EQ(VLIBCConnectionCountGet(&count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(run_shell("(for i in $(seq 40); do " + as_attacker("/tmp/bin/smbd 1000") +
                        " & done) >/dev/null 2>&1"),
              0);
    ASSERT_TRUE(eventually("test $(pgrep -u 65534 -xc smbd) = 40"));
    ASSERT_EQ(VLIBCConnectionCountGet(&count), 0);
    EXPECT_EQ(count, 1);
    // A server of root's that serves a client in a child of the client's uid.
    ASSERT_EQ(run_shell("cp /bin/sh /tmp/bin/smbd-sh && (/tmp/bin/smbd-sh -c " +
                        shell_quote(as_attacker("/tmp/bin/smbd 1000") + "; :") +
                        " >/dev/null 2>&1 &)"),
              0);
    ASSERT_TRUE(eventually("test $(pgrep -u 65534 -xc smbd) = 41"));
    ASSERT_EQ(VLIBCConnectionCountGet(&count), 0);
    EXPECT_EQ(count, 3); // the server and its client's child, both counted
}

TEST_F(SignalHostile, TheRegistryOfAnotherUserIsNamedInTheRefusal) {
    std::string err;
    unlink("/tmp/procreg.lock");
    ASSERT_EQ(run_shell(as_attacker("touch /tmp/procreg.lock")), 0);
    EXPECT_EQ(run_shell("timeout 20 " + cli("op run share -- true 2>&1"), &err), 125);
    EXPECT_EQ(err, "vexocore: op share: cannot register: /tmp/procreg.lock is owned by uid "
                   "65534 (refused)\n");
    EXPECT_EQ(run_shell("timeout 20 " + cli("op list 2>&1"), &err), 2);
    EXPECT_EQ(err, "vexocore: op list: cannot read the registry: /tmp/procreg.lock is owned by "
                   "uid 65534 (refused)\n");
    unlink("/tmp/procreg.lock");
    // The segment made first by the attacker.
    ASSERT_EQ(run_shell(as_attacker("perl -e 'use IPC::SysV qw(IPC_CREAT IPC_EXCL); "
                                    "defined shmget(888, 132, IPC_CREAT | IPC_EXCL | 0600) or "
                                    "exit 3'")),
              0);
    EXPECT_EQ(run_shell("timeout 20 " + cli("op run share -- true 2>&1"), &err), 125);
    EXPECT_EQ(err, "vexocore: op share: cannot register: the registry segment (key 888) belongs "
                   "to uid 65534 (refused)\n");
    std::string log = vexotest::capture_syslog([] {
        int conflicts[1], n = 1;
        EXPECT_EQ(VLIBCOperationRegister(11, 0, conflicts, &n, 0), -1);
    });
    EXPECT_NE(log.find("refusing the registry segment (key 888) of uid 65534: not root's or ours"),
              std::string::npos)
        << log;
    run_shell("ipcrm -M 888");
    unlink("/tmp/procreg.lock");
}

TEST_F(SignalHostile, PidFilesOfAnotherUserSayWhyTheyAreRefused) {
    std::string err;
    ASSERT_EQ(run_shell(as_attacker("sh -c 'echo 1 > /tmp/planted.pid'")), 0);
    EXPECT_EQ(run_shell(cli("pidfile read /tmp/planted.pid 2>&1"), &err), 2);
    EXPECT_EQ(err, "vexocore: /tmp/planted.pid: not trusted: owned by uid 65534\n");
    EXPECT_EQ(run_shell(cli("pidfile signal /tmp/planted.pid 2>&1"), &err), 2);
    EXPECT_EQ(err, "vexocore: /tmp/planted.pid: not trusted: owned by uid 65534\n");
    EXPECT_EQ(run_shell(cli("pidfile create /tmp/planted.pid -- true 2>&1"), &err), 125);
    EXPECT_EQ(err, "vexocore: /tmp/planted.pid: not trusted: owned by uid 65534\n");
    vexotest::write_file("/tmp/open.pid", "1\n");
    chmod("/tmp/open.pid", 0666);
    EXPECT_EQ(run_shell(cli("pidfile read /tmp/open.pid 2>&1"), &err), 2);
    EXPECT_EQ(err, "vexocore: /tmp/open.pid: not trusted: writable by others\n");
    unlink("/tmp/planted.pid");
    unlink("/tmp/open.pid");
}

} // namespace
