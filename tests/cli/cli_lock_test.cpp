// vexocore lock and the --lock option, in the sandbox (they use /tmp/lock).
#include "support/test_support.hpp"

#include <chrono>
#include <string>

namespace {

using vexotest::run_shell;

std::string cli(const std::string &args) {
    return std::string(VEXO_CLI) + " " + args;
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

TEST(CliLock, StatusesOfTheCommand) {
    EXPECT_EQ(run_shell(cli("lock vexoinfo -- sh -c 'exit 7'")), 7);
    EXPECT_EQ(run_shell(cli("lock vexoinfo -- sh -c 'kill -KILL $$'")), 128 + 9);
    EXPECT_EQ(run_shell(cli("lock vexoinfo -- /no/such/program 2>/dev/null")), 127);
    EXPECT_EQ(run_shell(cli("lock nosuch -- true 2>/dev/null")), 2);
    EXPECT_EQ(run_shell(cli("lock vexoinfo 2>/dev/null")), 2);
}

TEST(CliLock, ConflictGivesOne) {
    // flock(1) holds the lock until its command reads a line that never comes.
    std::string hold = "mkfifo /tmp/go && (flock /tmp/lock/lock_smb sh -c 'echo held; read x "
                       "</tmp/go' &) | head -1 >/dev/null";
    ASSERT_EQ(run_shell("mkdir -p /tmp/lock && touch /tmp/lock/lock_smb && " + hold), 0);
    EXPECT_EQ(run_shell(cli("lock --nonblock smb -- true")), 1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(run_shell(cli("lock --timeout 1 smb vexoinfo -- true")), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(950));
    std::string err;
    EXPECT_EQ(run_shell(cli("set /tmp/f k v --lock smb --timeout 0 2>&1"), &err), 2);
    EXPECT_EQ(err, "vexocore: lock: ERR_LOCK_FAILED (0x0400)\n");
    EXPECT_FALSE(vexotest::path_exists("/tmp/f"));
    EXPECT_EQ(run_shell("echo >/tmp/go"), 0);
    // Without a limit the tool waits for the holder to let go.
    EXPECT_EQ(run_shell(cli("set /tmp/f k v --lock smb --lock vexoinfo")), 0);
    EXPECT_EQ(vexotest::read_file("/tmp/f"), "k=v\n");
}

} // namespace
