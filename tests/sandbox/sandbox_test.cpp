// Proves vexo-sandbox from the host's side: what a sandboxed command does to
// fixed system paths stays inside, two sandboxes do not see each other, and
// the command's status, environment and working directory pass through.
#include "support/test_support.hpp"

#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using vexotest::path_exists;
using vexotest::read_file;
using vexotest::run_shell;
using vexotest::shell_quote;

const std::string kSandbox = VEXO_SANDBOX_PATH;
const std::string kProbe = VEXO_SANDBOX_PROBE;

// Runs a shell command line in a sandbox; returns its status and stores its
// standard output and error in *out.
int sandboxed(const std::string &command_line, std::string *out = nullptr) {
    return run_shell(shell_quote(kSandbox) + " sh -c " + shell_quote(command_line) + " 2>&1", out);
}

class Sandbox : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (run_shell(shell_quote(kSandbox) + " true 2>&1", &why) == 77)
            GTEST_SKIP() << why;
    }
};

// A scratch directory in the build tree, which sandboxes share with the host.
class SharedDir {
  public:
    SharedDir() {
        std::string tmpl = std::string(VEXO_SANDBOX_WORK) + "/shared.XXXXXX";
        if (!mkdtemp(tmpl.data()))
            ADD_FAILURE() << "mkdtemp in " << VEXO_SANDBOX_WORK;
        path_ = tmpl;
    }
    ~SharedDir() { run_shell("rm -rf " + shell_quote(path_)); }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

TEST_F(Sandbox, WritesToSystemPathsStayInside) {
    const std::string conf = "/etc/vexoinfo.conf";
    const bool had_conf = path_exists(conf);
    const std::string before = had_conf ? read_file(conf) : "";
    const std::string stray = "/etc/vexo-sandbox-probe." + std::to_string(getpid());

    // Refuses to write unless /etc is the sandbox's overlay, so a broken
    // launcher fails this test instead of editing the host.
    std::string out;
    int rc = sandboxed(
        "[ \"$(stat -f -c %T /etc)\" = overlayfs ] || { echo '/etc is no overlay'; exit 3; }\n"
        "echo 'hostname=\"sandboxed\"' >> /etc/vexoinfo.conf &&"
        " grep -qx 'hostname=\"sandboxed\"' /etc/vexoinfo.conf && touch " +
            stray + " && test -e " + stray,
        &out);
    EXPECT_EQ(rc, 0) << out;

    EXPECT_EQ(path_exists(conf), had_conf);
    if (had_conf) {
        EXPECT_EQ(read_file(conf), before);
    }
    if (path_exists(stray)) {
        ADD_FAILURE() << stray << " appeared on the host";
        std::remove(stray.c_str());
    }
}

TEST_F(Sandbox, ParallelSandboxesSeeNeitherLockFilesNorSegmentsOfEachOther) {
    const bool host_had_key = shmget(888, 0, 0) >= 0;
    SharedDir meet;
    const std::string tag = std::to_string(getpid());
    const std::string a = "sandbox-a." + tag, b = "sandbox-b." + tag;

    // Both from one shell: each writes its output and status to the shared
    // directory.
    auto start = [&](const std::string &self, const std::string &other) {
        const std::string base = shell_quote(meet.path() + "/" + self);
        return "{ " + shell_quote(kSandbox) + " " + shell_quote(kProbe) + " ipc " +
               shell_quote(meet.path()) + " " + self + " " + other + " >" + base +
               ".out 2>&1; echo $? >" + base + ".rc; } & ";
    };
    run_shell(start(a, b) + start(b, a) + "wait");
    auto result = [&](const std::string &self) {
        return read_file(meet.path() + "/" + self + ".rc") +
               read_file(meet.path() + "/" + self + ".out");
    };
    EXPECT_EQ(result(a), "0\n");
    EXPECT_EQ(result(b), "0\n");
    // They really overlapped: each saw the other's readiness on the host.
    EXPECT_TRUE(path_exists(meet.path() + "/" + a + ".done"));
    EXPECT_TRUE(path_exists(meet.path() + "/" + b + ".done"));
    EXPECT_FALSE(path_exists("/tmp/lock/" + a));
    EXPECT_FALSE(path_exists("/tmp/lock/" + b));
    if (!host_had_key) {
        EXPECT_LT(shmget(888, 0, 0), 0) << "a sandbox's segment leaked to the host";
    }
}

TEST_F(Sandbox, PidNamespaceIsPrivate) {
    std::string out;
    EXPECT_EQ(run_shell(shell_quote(kSandbox) + " " + shell_quote(kProbe) + " pid 2>&1", &out), 0)
        << out;
}

TEST_F(Sandbox, ExitStatusAndSignalsPassThrough) {
    struct Case {
        const char *command;
        int status;
    } cases[] = {
        {"exit 0", 0},
        {"exit 1", 1},
        {"exit 42", 42},
        {"exit 125", 125},
        {"exit 255", 255},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -SEGV $$", 128 + SIGSEGV},
        {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sandboxed(c.command), c.status) << c.command;

    // A test that aborts (as a failed ASan check does) is not pid 1, whose
    // default signal actions the kernel would ignore.
    EXPECT_EQ(run_shell(shell_quote(kSandbox) + " " + shell_quote(kProbe) + " abort 2>/dev/null"),
              128 + SIGABRT);
}

TEST_F(Sandbox, EnvironmentAndWorkingDirectoryPassThrough) {
    SharedDir cwd;
    std::string out;
    int rc = run_shell("cd " + shell_quote(cwd.path()) + " && VEXO_PROBE_VAR='a b\"c' " +
                           shell_quote(kSandbox) +
                           " sh -c 'printf \"%s|%s\" \"$(pwd -P)\" \"$VEXO_PROBE_VAR\"'",
                       &out);
    EXPECT_EQ(rc, 0);
    char real[4096];
    ASSERT_NE(realpath(cwd.path().c_str(), real), nullptr);
    EXPECT_EQ(out, std::string(real) + "|a b\"c");
}

TEST_F(Sandbox, BuildTreeIsSharedWithTheHost) {
    SharedDir dir;
    EXPECT_EQ(sandboxed("echo inside > " + shell_quote(dir.path() + "/result")), 0);
    EXPECT_EQ(read_file(dir.path() + "/result"), "inside\n");
}

TEST_F(Sandbox, UnprivilegedUsersMayUseTmp) {
    std::string out;
    int rc =
        sandboxed("[ \"$(id -u)\" = 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups"
                  " true 2>/dev/null || exit 77\n"
                  "setpriv --reuid=65534 --regid=65534 --clear-groups touch /tmp/squat &&"
                  " [ \"$(stat -c %u /tmp/squat)\" = 65534 ] && [ \"$(stat -c %a /tmp)\" = 1777 ]",
                  &out);
    if (rc == 77)
        GTEST_SKIP() << "uid 65534 is not mapped in this sandbox (run as root to test)";
    EXPECT_EQ(rc, 0) << out;
}

// Where unshare fails (no namespaces allowed), sandboxed tests are skipped,
// never run on the host; only listing the cases of a test still works.
TEST(SandboxWithoutNamespaces, SkipsButStillListsTests) {
    SharedDir bin;
    vexotest::write_file(bin.path() + "/unshare",
                         "#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted' >&2\n"
                         "exit 1\n");
    ASSERT_EQ(chmod((bin.path() + "/unshare").c_str(), 0755), 0);
    const std::string env = "PATH=" + shell_quote(bin.path()) + ":\"$PATH\" ";

    std::string out;
    EXPECT_EQ(run_shell(env + shell_quote(kSandbox) + " sh -c 'echo ran' 2>&1", &out), 77);
    EXPECT_EQ(out.find("ran"), std::string::npos) << out;
    EXPECT_NE(out.find("vexo-sandbox: skipped: no namespaces on this machine"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Operation not permitted"), std::string::npos) << out;

    EXPECT_EQ(run_shell(env + shell_quote(kSandbox) +
                            " sh -c 'echo listed' sh --gtest_list_tests 2>/dev/null",
                        &out),
              0);
    EXPECT_EQ(out, "listed\n");
}

} // namespace
