// The tool against a second local user (uid 65534), in the sandbox: its
// readers never block on what the attacker planted, its writers refuse the
// attacker's links and say why, and a group by itself gets its help.
#include "cli/cli_support.hpp"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using clitest::Outcome;
using clitest::run;
using vexotest::as_attacker;
using vexotest::read_file;
using vexotest::run_shell;
using vexotest::write_file;

class CliHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root and a second user";
        write_file("/etc/secret", "k=s3cret\n");
        ASSERT_EQ(run_shell("rm -rf /tmp/a.fifo /tmp/t.conf /tmp/x /home/att && "
                            "mkdir -p /home/att && chown 65534 /home/att"),
                  0);
    }
};

// Every reader of a FILE fails at once on another user's FIFO and on a
// device, with the cause; a failed read is never "no such key" (exit 1).
TEST_F(CliHostile, ReadersRefuseFifosAndDevicesAtOnce) {
    ASSERT_EQ(as_attacker("mkfifo -m 0666 /tmp/a.fifo"), 0);
    for (const char *file : {"/tmp/a.fifo", "/dev/zero"}) {
        for (const char *cmd : {"get F k", "get-keys F", "section get F s", "sections F",
                                "line get F k", "iconv --from 1 F"}) {
            std::string line = cmd;
            line.replace(line.find('F'), 1, file);
            Outcome r = run("timeout 10 $V " + line);
            EXPECT_EQ(r.status, 2) << line;
            EXPECT_NE(r.err.find(std::string("vexocore: ") + file + ": "), std::string::npos)
                << line << ": " << r.err;
            EXPECT_NE(r.err.find("Operation not permitted"), std::string::npos) << line << r.err;
            EXPECT_EQ(r.out, "") << line;
        }
    }
}

// The caller's own pipes are read as files are.
TEST_F(CliHostile, OwnPipesAreRead) {
    Outcome r = run("printf 'k=v\\n' | timeout 10 $V get /dev/stdin k");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "v\n");
    r = run("timeout 10 $V get <(printf 'k=w\\n') k");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "w\n");
    r = run("printf '[s]\\nk=x\\n' | timeout 10 $V section get /dev/stdin s");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "k=x\n");
}

// A link the attacker planted is refused by every writer, which says that
// it refused a link, not that a temporary file could not be made; and so is
// a link on the way into root's directories.
TEST_F(CliHostile, PlantedLinksAreRefusedWithTheirCause) {
    const struct {
        const char *target, *plant;
    } plants[] = {
        {"/tmp/t.conf", "ln -s /etc/secret /tmp/t.conf"},
        {"/home/att/t.conf", "ln -s /etc/secret /home/att/t.conf"},
    };
    for (const auto &p : plants) {
        ASSERT_EQ(as_attacker(p.plant), 0);
        for (const char *cmd : {"set T k v", "append T a 1", "line add T x", "comment T k",
                                "set --follow-symlinks T k v"}) {
            std::string line = cmd;
            line.replace(line.find('T'), 1, p.target);
            Outcome r = run("timeout 10 $V " + line);
            EXPECT_EQ(r.status, 2) << line;
            EXPECT_EQ(r.err.substr(0, r.err.find(" in a directory")),
                      std::string("vexocore: refusing the symbolic link ") + p.target)
                << line << ": " << r.err;
            EXPECT_EQ(read_file("/etc/secret"), "k=s3cret\n") << line;
        }
        ASSERT_EQ(unlink(p.target), 0);
    }
    ASSERT_EQ(as_attacker("mkdir /tmp/x && ln -s /etc /tmp/x/cache"), 0);
    Outcome r = run("timeout 10 $V set /tmp/x/cache/app.conf k v");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexocore: /tmp/x/cache/app.conf: refusing a path through a link or "
                     "directory of another user (ERR_OPEN_FAILED)\n");
    EXPECT_FALSE(vexotest::path_exists("/etc/app.conf"));
}

// A group named by itself lists its subcommands.
TEST_F(CliHostile, HelpOfAGroupListsItsSubcommands) {
    for (const char *group : {"sem", "line", "op", "pidfile"}) {
        Outcome r = run(std::string("$V help ") + group);
        EXPECT_EQ(r.status, 0) << group << r.err;
        EXPECT_EQ(r.out.rfind("usage:\n", 0), 0u) << group << r.out;
        EXPECT_NE(r.out.find(std::string("vexocore ") + group + " "), std::string::npos) << r.out;
    }
    Outcome r = run("$V help nosuch");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexocore: help: unknown command 'nosuch' (see vexocore --help)\n");
}

} // namespace
