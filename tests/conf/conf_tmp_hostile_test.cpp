// The value files under /tmp against a second local user (uid 65534): what
// an attacker puts at a value file's name is never read as the value, and
// the writer's own file is read back whatever the umask.
#include <vexocore/conf.h>
#include <vexocore/error.h>

#include "support/test_support.hpp"

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vexotest::read_file;
using vexotest::run_shell;
using vexotest::write_file;

int as_attacker(const std::string &cmd) {
    return run_shell("setpriv --reuid=65534 --regid=65534 --clear-groups sh -c " +
                     vexotest::shell_quote(cmd));
}

class TmpValueHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root and a second user";
        ASSERT_EQ(run_shell("rm -f /tmp/surveillance_port /tmp/surveillance_port.tmp"), 0);
    }
};

TEST_F(TmpValueHostile, UntrustedValueFilesReadAsMissing) {
    write_file("/etc/vexoinfo.conf", "surveillance_port=\"5000\"\n");
    struct Plant {
        const char *what;
        const char *make;
        bool by_root; // made by root: the rule, not the kernel, refuses it
    } plants[] = {
        {"attacker's file", "printf '1; reboot' > /tmp/surveillance_port", false},
        {"link to a root file", "ln -s /etc/vexoinfo.conf /tmp/surveillance_port", false},
        {"fifo", "mkfifo /tmp/surveillance_port", false},
        {"root file writable by others",
         "printf '1; reboot' > /tmp/surveillance_port && chmod 0666 /tmp/surveillance_port", true},
        {"root file writable by its group",
         "printf '1; reboot' > /tmp/surveillance_port && chmod 0664 /tmp/surveillance_port", true},
        {"second name of a root file",
         "printf '1; reboot' > /tmp/x && chmod 0644 /tmp/x && ln /tmp/x /tmp/surveillance_port",
         true},
    };
    for (const Plant &p : plants) {
        ASSERT_EQ(run_shell("rm -f /tmp/surveillance_port /tmp/x"), 0);
        ASSERT_EQ(p.by_root ? run_shell(p.make) : as_attacker(p.make), 0) << p.what;
        char buf[32] = "kept";
        VLIBCErrSet(0);
        alarm(5); // a FIFO opened the plain way would hang here
        EXPECT_EQ(VLIBCInfoGetKeyValFromTmp("surveillance_port", buf, sizeof buf), -1) << p.what;
        alarm(0);
        EXPECT_STREQ(buf, "kept") << p.what;
        EXPECT_EQ(VLIBCErrGet(), 0) << p.what;
    }
    run_shell("rm -f /tmp/x");
}

// The library's own file passes its own reader under any umask of a daemon.
TEST_F(TmpValueHostile, OwnFileReadBackWhateverTheUmask) {
    write_file("/etc/vexoinfo.conf", "surveillance_port=\"5000\"\n");
    for (mode_t mask : {000, 002, 022, 077}) {
        mode_t old = umask(mask);
        ASSERT_EQ(VLIBCInfoCopyKeyValToTmp("surveillance_port"), 0) << mask;
        umask(old);
        struct stat st {};
        ASSERT_EQ(lstat("/tmp/surveillance_port", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << mask;
        char buf[32] = {};
        EXPECT_EQ(VLIBCInfoGetKeyValFromTmp("surveillance_port", buf, sizeof buf), 0) << mask;
        EXPECT_STREQ(buf, "5000") << mask;
    }
    // Another user's value file is that user's own to read, not root's.
    ASSERT_EQ(as_attacker("printf 7 > /tmp/mine_k && chmod 0644 /tmp/mine_k"), 0);
    char buf[8] = {};
    EXPECT_EQ(VLIBCInfoGetKeyValFromTmp("mine_k", buf, sizeof buf), -1);
    pid_t pid = fork();
    if (pid == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(100);
        _exit(VLIBCInfoGetKeyValFromTmp("mine_k", buf, sizeof buf) == 0 && !std::strcmp(buf, "7")
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    run_shell("rm -f /tmp/mine_k");
}

} // namespace
