// The file commands of the vexocore tool.
#include "support/test_support.hpp"

#include <string>

namespace {

using vexotest::read_file;
using vexotest::run_shell;
using vexotest::shell_quote;
using vexotest::write_file;

std::string cli(const std::string &args) {
    return std::string(VEXO_CLI) + " " + args;
}

TEST(CliKv, SetRmAppendAndTheirStatuses) {
    vexotest::TempDir dir;
    std::string f = dir.file("f.conf"), q = shell_quote(f);
    write_file(f, "a=1\n# c\nb=2\n");
    EXPECT_EQ(run_shell(cli("set " + q + " b 3")), 0);
    EXPECT_EQ(run_shell(cli("set " + q + " c -4 --quoted")), 0);
    EXPECT_EQ(run_shell(cli("set " + q + " d 5 --format '%s: %s\n'")), 0);
    EXPECT_EQ(read_file(f), "a=1\n# c\nb=3\nc=\"-4\"\nd: 5\n");
    EXPECT_EQ(run_shell(cli("rm " + q + " b")), 0);
    EXPECT_EQ(run_shell(cli("rm " + q + " b 2>/dev/null")), 1);
    EXPECT_EQ(run_shell(cli("append " + q + " a 9")), 1);
    EXPECT_EQ(run_shell(cli("append " + q + " e 9")), 0);
    EXPECT_EQ(read_file(f), "a=1\n# c\nc=\"-4\"\nd: 5\ne=9\n");

    std::string err;
    EXPECT_EQ(run_shell(cli("set " + shell_quote(dir.path()) + " k v 2>&1"), &err), 2);
    EXPECT_EQ(err, "vexocore: " + dir.path() + ": ERR_OPEN_FAILED (0x0900)\n");
    // Formats other than two plain %s never reach printf.
    for (const char *bad : {"%s=%n\n", "%s", "%s=%s=%s", "%d=%s", "%s=%10s"})
        EXPECT_EQ(run_shell(cli("set " + q + " k v --format " + shell_quote(bad) + " 2>/dev/null")),
                  2)
            << bad;
    EXPECT_EQ(run_shell(cli("set " + q + " k v --format '%s=%s%%\n'")), 0);
    EXPECT_EQ(run_shell(cli("set " + q + " k v --lock nosuch 2>/dev/null")), 2);
    EXPECT_EQ(run_shell(cli("set " + q + " k 2>/dev/null")), 2);
    EXPECT_EQ(read_file(f), "a=1\n# c\nc=\"-4\"\nd: 5\ne=9\nk=v%\n");
    // After "--" even a value that looks like an option is a value.
    EXPECT_EQ(run_shell(cli("set --quoted -- " + q + " k --lock")), 0);
    EXPECT_EQ(run_shell(cli("append -- " + q + " --x --y")), 0);
    EXPECT_EQ(run_shell(cli("rm -- " + q + " --x")), 0);
    EXPECT_EQ(run_shell(cli("rm -- " + q + " a b 2>/dev/null")), 2);
    EXPECT_EQ(read_file(f), "a=1\n# c\nc=\"-4\"\nd: 5\ne=9\nk=\"--lock\"\n");
}

} // namespace
