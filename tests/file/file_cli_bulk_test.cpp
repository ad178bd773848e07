// The bulk and section commands of the vexocore tool.
#include "support/test_support.hpp"

#include <string>

namespace {

using vexotest::read_file;
using vexotest::run_shell;
using vexotest::shell_quote;
using vexotest::write_file;

// The arguments reach the shell as they stand, so a test can add redirections such as 2>&1; file
// paths must go through shell_quote first.
std::string cli(const std::string &args) {
    return std::string(VEXO_CLI) + " " + args;
}

TEST(CliBulk, GetKeysAndSetKeys) {
    vexotest::TempDir dir;
    std::string f = dir.file("f.conf"), q = shell_quote(f), out;
    write_file(f, "z=1\n#a=0\na=\"2\"\nz=3\nm=4");
    EXPECT_EQ(run_shell(cli("get-keys " + q), &out), 0);
    EXPECT_EQ(out, "z=3\na=2\nm=4\n"); // file order, the last line's value
    // The keys are asked for as m z but printed z first: the file decides the order, not the
    // arguments.
    EXPECT_EQ(run_shell(cli("get-keys " + q + " m z"), &out), 0);
    EXPECT_EQ(out, "z=1\nm=4\n"); // wanted keys: the first line's value
    // A missing key costs exit status 1 but does not stop the rest, so m is still printed after
    // the message.
    EXPECT_EQ(run_shell(cli("get-keys " + q + " m nope 2>&1"), &out), 1);
    EXPECT_EQ(out, "vexocore: " + f + ": no key 'nope'\nm=4\n");

    // A pair splits at its first '=', so n==6 gives n the value =6. --rm takes out only the first
    // z line, z=1, and z=3 stays.
    EXPECT_EQ(run_shell(cli("set-keys " + q + " m=5 n==6 --rm z --quoted")), 0);
    EXPECT_EQ(read_file(f), "#a=0\na=\"2\"\nz=3\nm=\"5\"\nn=\"=6\"\n");
    // Usage errors and files that cannot be opened give 2, which keeps them apart from the 1 of a
    // missing key.
    EXPECT_EQ(run_shell(cli("set-keys " + q + " bad 2>/dev/null")), 2);
    EXPECT_EQ(run_shell(cli("set-keys " + q + " 2>/dev/null")), 2);
    EXPECT_EQ(run_shell(cli("set-keys " + shell_quote(dir.path()) + " k=v 2>&1"), &out), 2);
    EXPECT_EQ(out, "vexocore: " + dir.path() + ": ERR_OPEN_FAILED (0x0900)\n");
    EXPECT_EQ(run_shell(cli("get-keys " + shell_quote(dir.file("none")) + " 2>&1"), &out), 2);
    EXPECT_EQ(out, "vexocore: " + dir.file("none") + ": ERR_OPEN_FAILED (0x0900)\n");
}

TEST(CliBulk, Sections) {
    vexotest::TempDir dir;
    std::string f = dir.file("s.conf"), q = shell_quote(f), out;
    EXPECT_EQ(run_shell(cli("section set " + q + " one a=1")), 0);
    EXPECT_EQ(run_shell(cli("section set " + q + " two b=2")), 0);
    // Setting a again replaces a=1 inside the existing section; no second [one] is added.
    EXPECT_EQ(run_shell(cli("section set " + q + " one a=3")), 0);
    EXPECT_EQ(read_file(f), "\n[one]\na=3\n[two]\nb=2\n");
    EXPECT_EQ(run_shell(cli("sections " + q), &out), 0);
    EXPECT_EQ(out, "one\ntwo\n");
    EXPECT_EQ(run_shell(cli("section get " + q + " two"), &out), 0);
    EXPECT_EQ(out, "b=2\n");
    EXPECT_EQ(run_shell(cli("section get " + q + " one a"), &out), 0);
    EXPECT_EQ(out, "3\n");
    EXPECT_EQ(run_shell(cli("section get " + q + " one x 2>&1"), &out), 1);
    EXPECT_EQ(out, "vexocore: " + f + ": no key 'x'\n");
    // Removing the last key leaves the header [one] in place, while removing a section without
    // naming a key takes its header too.
    EXPECT_EQ(run_shell(cli("section rm " + q + " one a")), 0);
    EXPECT_EQ(run_shell(cli("section rm " + q + " two")), 0);
    EXPECT_EQ(read_file(f), "\n[one]\n");
    EXPECT_EQ(run_shell(cli("section rm " + q + " two 2>/dev/null")), 1);
    EXPECT_EQ(run_shell(cli("section get " + q + " one 2>/dev/null")), 1);
    EXPECT_EQ(run_shell(cli("section move " + q + " one 2>/dev/null")), 2);
    EXPECT_EQ(run_shell(cli("section set " + q + " one novalue 2>/dev/null")), 2);
    EXPECT_EQ(run_shell(cli("sections " + shell_quote(dir.file("none")) + " 2>&1"), &out), 2);
    EXPECT_EQ(out, "vexocore: " + dir.file("none") + ": ERR_OPEN_FAILED (0x0900)\n");
}

} // namespace
