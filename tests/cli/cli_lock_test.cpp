// vexocore lock and the --lock option with real concurrent processes, in the
// sandbox (they use /tmp/lock).
#include "cli/cli_support.hpp"

#include <algorithm>
#include <chrono>
#include <gmock/gmock.h>
#include <string>

namespace {

using clitest::Outcome;
using clitest::run;
using vexotest::read_file;
using vexotest::run_shell;

std::string cli(const std::string &args) {
    return std::string(VEXO_CLI) + " " + args;
}

// Holds lock_smb through flock(1) until /tmp/go is written.
void hold_smb() {
    std::string hold = "mkfifo /tmp/go && (flock /tmp/lock/lock_smb sh -c 'echo held; read x "
                       "</tmp/go' &) | head -1 >/dev/null";
    ASSERT_EQ(run_shell("mkdir -p /tmp/lock && touch /tmp/lock/lock_smb && " + hold), 0);
}

TEST(CliLock, HoldsTheLocksWhileTheCommandRuns) {
    // Held by this tool's process while the command runs: another open
    // description cannot have it, exclusive or (for an exclusive lock) shared.
    EXPECT_EQ(run_shell(cli("lock vexoinfo pw -- sh -c 'flock -n /tmp/lock/lock_vexoinfo true "
                            "|| flock -n -s /tmp/lock/lock_pw true || exit 42'")),
              42);
    EXPECT_EQ(run_shell(cli("lock --shared lock_vexoinfo -- flock -n -s /tmp/lock/lock_vexoinfo "
                            "true")),
              0);
    EXPECT_EQ(run_shell("flock -n /tmp/lock/lock_vexoinfo true"), 0) << "released afterwards";
}

// The program gets the descriptors of exactly the locks it runs under, named
// in its environment.
TEST(CliLock, ProgramInheritsExactlyItsLockDescriptors) {
    Outcome r = run("$V lock pw vexoinfo -- sh -c 'echo $VEXOCORE_LOCKS; ls -l /proc/$$/fd | "
                    "grep -o \"lock_[a-z]*\" | sort'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, ::testing::MatchesRegex(
                           "vexoinfo:[0-9]+:ex pw:[0-9]+:ex\nlock_pw\nlock_vexoinfo\n"));
}

// Locks are taken in table order whatever order they are named in.
TEST(CliLock, TakesLocksInTableOrder) {
    ASSERT_EQ(run_shell(cli("lock vexoinfo -- true")), 0); // makes the lock files
    ASSERT_EQ(
        run_shell("strace -qq -o /tmp/trace -e trace=openat env ASAN_OPTIONS=detect_leaks=0 " +
                  cli("lock connect gr pw vexoinfo -- true")),
        0);
    std::string opened;
    ASSERT_EQ(run_shell("grep -o '/tmp/lock/lock_[a-z_]*' /tmp/trace | tr '\\n' ' '", &opened), 0);
    EXPECT_EQ(opened, "/tmp/lock/lock_vexoinfo /tmp/lock/lock_pw /tmp/lock/lock_gr "
                      "/tmp/lock/lock_connect ");
}

TEST(CliLock, StatusesOfTheCommandAndOfTheTool) {
    const struct {
        const char *line;
        int status;
    } cases[] = {
        {"$V lock vexoinfo -- sh -c 'exit 7'", 7},
        {"$V lock vexoinfo -- sh -c 'kill -KILL $$'", 128 + 9},
        {"$V lock vexoinfo -- /no/such/program 2>/dev/null", 127},
        {"$V lock vexoinfo -- /etc/passwd 2>/dev/null", 126},
        {"$V lock nosuch -- true 2>/dev/null", 125},
        {"$V lock vexoinfo 2>/dev/null", 125},
        {"$V lock -- true 2>/dev/null", 125},
        {"$V lock -n -w 1 vexoinfo -- true 2>/dev/null", 125},
        {"$V lock --bogus vexoinfo -- true 2>/dev/null", 125},
        {"$V lock --help >/dev/full 2>/dev/null", 125},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.line).status, c.status) << c.line;
}

TEST(CliLock, ListsTheNamesWithTheirLockWords) {
    Outcome r = run("$V lock --list");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("vexoinfo       0x00000800 /tmp/lock/lock_vexoinfo\n"
                          "pw             0x00000010 /tmp/lock/lock_pw\n",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\nsftp_currlog   0x80000000 /tmp/lock/lock_sftp_currlog\n"),
              std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 28);
}

TEST(CliLock, ConflictExitsOneAndNamesTheLock) {
    hold_smb();
    const struct {
        const char *line, *err;
    } cases[] = {
        {"$V lock -n smb -- true", "vexocore: lock smb: held by another process\n"},
        {"$V lock -w 0.2 vexoinfo smb -- true",
         "vexocore: lock smb: held by another process (timed out after 1 s)\n"},
        {"$V set /tmp/f k v --lock smb --timeout 0",
         "vexocore: lock smb: held by another process\n"},
        {"$V rm /tmp/f k --lock smb -n", "vexocore: lock smb: held by another process\n"},
        {"$V append /tmp/f k v --lock vexoinfo --lock smb --wait=1",
         "vexocore: lock smb: held by another process (timed out after 1 s)\n"},
    };
    for (const auto &c : cases) {
        auto t0 = std::chrono::steady_clock::now();
        Outcome r = run(c.line);
        auto took = std::chrono::steady_clock::now() - t0;
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
        if (std::string(c.err).find("1 s") != std::string::npos) {
            EXPECT_GE(took, std::chrono::milliseconds(950)) << c.line;
        }
    }
    EXPECT_FALSE(vexotest::path_exists("/tmp/f"));
    EXPECT_EQ(run_shell("flock -n /tmp/lock/lock_vexoinfo true"), 0) << "none of it kept";
    EXPECT_EQ(run_shell("echo >/tmp/go"), 0);
    // Without a limit the tool waits for the holder to let go.
    EXPECT_EQ(run_shell(cli("set /tmp/f k v --lock smb --lock vexoinfo")), 0);
    EXPECT_EQ(read_file("/tmp/f"), "k=v\n");
}

// As flock -E: a conflict exits N, so that it differs from PROGRAM's own 1.
TEST(CliLock, ConflictExitCodeTellsAConflictFromTheProgram) {
    hold_smb();
    const struct {
        const char *line;
        int status;
    } cases[] = {
        {"$V lock -n -E 7 smb -- true 2>/dev/null", 7},
        {"$V lock --conflict-exit-code=0 -w 0 smb -- true 2>/dev/null", 0},
        {"$V lock -E 7 vexoinfo -- false", 1},
        {"$V lock -E 7 vexoinfo -- true", 0},
        {"$V lock -n -E 256 smb -- true 2>/dev/null", 125},
        {"$V lock -n -E x smb -- true 2>/dev/null", 125},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.line).status, c.status) << c.line;
    EXPECT_EQ(run("$V lock -n -E 7 smb -- true").err,
              "vexocore: lock smb: held by another process\n");
    EXPECT_EQ(run_shell("echo >/tmp/go"), 0);
}

// Killing the wrapper never frees the locks while its program runs: SIGKILL
// leaves the program holding them; SIGTERM is passed on and waited for.
TEST(CliLock, KillingTheWrapperKeepsTheLocks) {
    const struct {
        const char *signal, *wrapper;
    } cases[] = {{"KILL", "wrapper=137"}, {"TERM", "wrapper=3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        run_shell("rm -f /tmp/up /tmp/term");
        std::string script =
            "$V lock smb -- sh -c 'trap \"echo term >/tmp/term\" TERM; touch /tmp/up; sleep 1; "
            "exit 3' & w=$!\n"
            "while [ ! -e /tmp/up ]; do sleep 0.01; done\n"
            "kill -" +
            std::string(c.signal) +
            " $w\n"
            "sleep 0.1; flock -n /tmp/lock/lock_smb true; echo during=$?\n"
            "wait $w; echo wrapper=$?\n"
            "flock -w 5 /tmp/lock/lock_smb true; echo after=$?\n";
        Outcome r = run(script);
        EXPECT_EQ(r.out, std::string("during=1\n") + c.wrapper + "\nafter=0\n") << r.err;
    }
    EXPECT_EQ(read_file("/tmp/term"), "term\n") << "SIGTERM reached the program";
}

// Inside "vexocore lock NAME" a nested vexocore (and the library functions
// it calls) has NAME already; not once the descriptor is closed, nor with a
// copied environment elsewhere.
TEST(CliLock, NestedCallsUseTheHeldLock) {
    auto t0 = std::chrono::steady_clock::now();
    Outcome r = run("$V lock vexoinfo -- sh -c '$V set --lock vexoinfo -n /tmp/f a 1 && "
                    "$V lock -n vexoinfo -- $V info set hostname nas && $V get /tmp/f a'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\n");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(read_file("/etc/vexoinfo.conf"), "hostname=\"nas\"\n");

    const struct {
        const char *line;
        int status;
        const char *err;
    } cases[] = {
        {"$V lock vexoinfo -- sh -c 'fd=${VEXOCORE_LOCKS#*:}; eval \"exec ${fd%%:*}<&-\"; $V set "
         "--lock vexoinfo -n /tmp/f a 2'",
         1, "vexocore: lock vexoinfo: held by another process\n"},
        {"$V lock vexoinfo -- sh -c 'VEXOCORE_LOCKS=vexoinfo:0:ex $V set --lock vexoinfo -n "
         "/tmp/f a 2 0</tmp/lock/lock_pw'",
         1, "vexocore: lock vexoinfo: held by another process\n"},
        {"$V lock -s vexoinfo -- $V set --lock vexoinfo /tmp/f a 2", 2,
         "vexocore: lock vexoinfo: held shared by the calling vexocore lock; it cannot be taken "
         "exclusive inside it\n"},
    };
    for (const auto &c : cases) {
        Outcome n = run(c.line);
        EXPECT_EQ(n.status, c.status) << c.line;
        EXPECT_EQ(n.err, c.err) << c.line;
    }
    // A copy of the variable in an unrelated process that has the lock file
    // open, while another process holds the lock: taken like anyone takes it.
    hold_smb();
    Outcome copy = run("exec 5</tmp/lock/lock_smb; VEXOCORE_LOCKS=smb:5:ex $V set -n --lock smb "
                       "/tmp/f a 3");
    EXPECT_EQ(copy.status, 1);
    EXPECT_EQ(copy.err, "vexocore: lock smb: held by another process\n");
    EXPECT_EQ(run_shell("echo >/tmp/go"), 0);
    EXPECT_EQ(read_file("/tmp/f"), "a=1\n");
}

// The documented read-modify-write pattern from 8 shells at once loses no
// increment.
TEST(CliLock, ConcurrentLockedIncrementsReachTheirTotal) {
    vexotest::write_file("/tmp/counter", "n=0\n");
    const int kShells = 8, kEach = 10;
    std::string script;
    for (int s = 0; s < kShells; ++s)
        script += "(for i in $(seq " + std::to_string(kEach) +
                  "); do $V lock vexoinfo -- sh -c 'v=$($V get /tmp/counter n); $V set "
                  "/tmp/counter n $((v + 1))' || exit 1; done) &\n";
    script += "fail=0; for j in $(jobs -p); do wait $j || fail=1; done; exit $fail\n";
    Outcome r = run(script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("/tmp/counter"), "n=" + std::to_string(kShells * kEach) + "\n");
}

} // namespace
