// The line commands of the tool: line, comment, bom-strip and stat, run as
// built, checked on output and exit status.  In the sandbox: --lock uses
// /tmp/lock.
#include "cli/cli_support.hpp"
#include "support/test_support.hpp"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

using vexotest::read_file;
using vexotest::shell_quote;
using vexotest::TempDir;
using vexotest::write_file;

// Holds both output streams in one string, unlike clitest::Outcome, which keeps them apart and is
// used by name further down.
struct Outcome {
    int status;
    std::string out;
};

// Only the program's path is quoted here. args goes to the shell as written, so callers quote the
// paths they put in it, and 2>&1 lets error messages be compared through out.
Outcome cli(const std::string &args) {
    Outcome r;
    r.status = vexotest::run_shell(shell_quote(VEXO_CLI) + " " + args + " 2>&1", &r.out);
    return r;
}

TEST(CliLine, GetAddSetRm) {
    TempDir dir;
    std::string f = dir.file("status"), q = shell_quote(f);
    write_file(f, "#Name: no\nName:\tsmbd\nPid: 42\nname: other\n");
    // The strings are owned, not pointed to, because they are built from the temporary directory's
    // path at run time.
    struct Case {
        std::string args;
        int status;
        std::string out;
    } cases[] = {
        {"line get " + q + " Name: --prefix", 0, "Name:\tsmbd\n"},
        {"line get " + q + " NAME: --prefix --caseless --last", 0, "name: other\n"},
        {"line get " + q + " 42 --suffix", 0, "Pid: 42\n"},
        {"line get " + q + " nothing", 1, ""},
        {"line get " + shell_quote(dir.file("none")) + " x", 2,
         "vexocore: " + dir.file("none") +
             ": cannot open: No such file or directory "
             "(ERR_OPEN_FAILED)\n"},
        {"line get -v " + q + " nothing", 1, "vexocore: " + f + ": no line matched\n"},
        {"line get " + q, 2,
         "vexocore: line get: too few arguments (see vexocore line get --help)\n"},
        {"line get --after " + q + " x", 2,
         "vexocore: line get: unknown option '--after' (see vexocore line get --help)\n"},
        {"line add " + shell_quote(dir.file("no/dir")) + " x", 2,
         "vexocore: " + dir.file("no/dir") +
             ": cannot create: No such file or directory "
             "(ERR_OPEN_FAILED)\n"},
        {"line add " + q + " 'Ppid: 1' --match Pid --after --lock vexoinfo", 0, ""},
        {"line add " + q + " first", 0, ""},
        {"line set " + q + " other 'name: new' --suffix", 0, ""},
        {"line rm " + q + " Pid: --prefix", 0, ""},
        {"line rm " + q + " Pid: --prefix", 1, ""},
        {"line frob " + q, 2, "vexocore: unknown command 'line frob' (see vexocore line --help)\n"},
    };
    // The rows work on one file in sequence and must keep their order. "Ppid: 1" goes in after
    // "Pid: 42", "first" goes on top, "name: other" becomes "name: new", and the first rm takes
    // out "Pid: 42"; "Ppid: 1" does not begin with "Pid:" and stays. The second rm then finds
    // nothing and answers 1.
    for (const Case &c : cases) {
        Outcome r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
    EXPECT_EQ(read_file(f), "first\n#Name: no\nName:\tsmbd\nPpid: 1\nname: new\n");
}

// Where line add puts LINE, and --if-missing: status, both streams and the
// file afterwards.
TEST(CliLine, AddFirstAtTheEndOrIfMissing) {
    TempDir dir;
    const std::string f = dir.file("f"), q = shell_quote(f);
    // args follows FILE on the command line and is shell source. Without --if-missing a line is
    // added even when it is there, so "b" on "a\nb\n" gives "b\na\nb\n". With it, whole lines are
    // compared without their line ending: "a" equals "a\r\n" but neither "ab" nor "# a". A last
    // line that lacks its LF gets one before "c" is appended.
    const struct {
        const char *id, *before, *args;
        int status;
        std::string err;
        const char *after;
    } cases[] = {
        {"first by default", "a\nb\n", "b", 0, "", "b\na\nb\n"},
        {"--end", "a\nb\n", "c --end", 0, "", "a\nb\nc\n"},
        {"--end after a last line without LF", "a", "c --end", 0, "", "a\nc\n"},
        {"--if-missing there", "a\nb\n", "b --if-missing", 1, "", "a\nb\n"},
        {"--if-missing there -v", "a\nb\n", "b --if-missing -v", 1,
         "vexocore: $F: the line is there already\n", "a\nb\n"},
        {"--if-missing CR LF line", "a\r\nb\r\n", "a --if-missing", 1, "", "a\r\nb\r\n"},
        {"--if-missing whole lines only", "ab\n# a\n", "a --if-missing --end", 0, "",
         "ab\n# a\na\n"},
        {"--if-missing comment line counts", "#x\n", "'#x' --if-missing", 1, "", "#x\n"},
        {"--if-missing no file", nullptr, "a --if-missing", 0, "", "a\n"},
        {"--if-missing with --match", "a\nc\n", "b --if-missing --match c", 0, "", "a\nb\nc\n"},
        {"--end with --match", "a\n", "b --end --match a", 2,
         "vexocore: line add: --end and --match cannot be used together (see vexocore line add "
         "--help)\n",
         "a\n"},
        {"LF refused", "a\n", "$'b\\nINJ=1'", 2,
         "vexocore: line add: a LINE cannot hold a line break (CR or LF): it would add a line of "
         "its own\n",
         "a\n"},
        {"CR refused", "a\n", "$'b\\r'", 2,
         "vexocore: line add: a LINE cannot hold a line break (CR or LF): it would add a line of "
         "its own\n",
         "a\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        ::unlink(f.c_str());
        // With a null before the file stays absent, the unlink above having removed the previous
        // row's result.
        if (c.before)
            write_file(f, c.before);
        clitest::Outcome r = clitest::run(std::string("$V line add ") + q + " " + c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        std::string err = c.err;
        // Replaces one "$F" at most, which is as many as a row holds; a message naming the path
        // twice would need a loop.
        if (std::size_t at = err.find("$F"); at != std::string::npos)
            err.replace(at, 2, f);
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(read_file(f), c.after);
    }
    clitest::Outcome r = clitest::run("$V line add --help");
    EXPECT_NE(r.out.find("by default it becomes the FIRST line"), std::string::npos);
    write_file(f, "A=1\n");
    // Line set has to refuse the line break too, or its one replaced line would become two.
    r = clitest::run("$V line set " + q + " A $'A=2\\nINJ=1'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexocore: line set: a LINE cannot hold a line break (CR or LF): it would add "
                     "a line of its own\n");
    EXPECT_EQ(read_file(f), "A=1\n");
}

TEST(CliLine, CommentAndBomStrip) {
    TempDir dir;
    std::string f = dir.file("f"), q = shell_quote(f);
    // The literal is split after \xBF because a hex escape takes every hex digit that follows, and
    // the 'a' of "a=1" is one.
    write_file(f, "\xEF\xBB\xBF"
                  "a=1\nb=2\n");
    EXPECT_EQ(cli("bom-strip " + q).status, 0);
    EXPECT_EQ(read_file(f), "a=1\nb=2\n");
    EXPECT_EQ(cli("comment " + q + " b=").status, 0);
    EXPECT_EQ(read_file(f), "a=1\n#b=2\n");
    // No line begins with c=, so the answer is 1, as for other commands that find nothing.
    EXPECT_EQ(cli("comment " + q + " c=").status, 1);
    // The same text b= finds the line although it now begins with '#', so undo takes the argument
    // that made the comment.
    EXPECT_EQ(cli("comment " + q + " b= --undo").status, 0);
    EXPECT_EQ(read_file(f), "a=1\nb=2\n");
    Outcome r = cli("bom-strip " + shell_quote(dir.file("none")));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "vexocore: " + dir.file("none") +
                         ": cannot open: No such file or directory (ERR_OPEN_FAILED)\n");
    // An empty file is reported as a read failure with status 2, not as a file without a mark.
    write_file(f, "");
    r = cli("bom-strip " + q);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "vexocore: " + f + ": cannot read (ERR_READ_FAILED)\n");
}

TEST(CliLine, StatPrintsFourTimes) {
    TempDir dir;
    std::string f = dir.file("Data.TXT");
    write_file(f, "x");
    // The first entry sets the access time, the second the modification time. 86400 seconds is one
    // day after the epoch, hence 1970-01-02, and 5 nanoseconds must print as .000000005, which
    // shows that the fraction is padded to nine digits.
    struct timespec ts[2] = {{86400, 5}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), ts, 0), 0);
    for (const std::string &args :
         {"stat " + shell_quote(f), "stat " + shell_quote(dir.file("data.txt")) + " --caseless"}) {
        Outcome r = cli(args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\naccess: 1970-01-02T00:00:00.000000005Z\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("\nmodify: 2023-11-14T22:13:20.123456789Z\n"), std::string::npos)
            << r.out;
        // utimensat cannot set the creation and change times, so for these two the label is
        // checked and not the value.
        EXPECT_EQ(r.out.rfind("create: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\nchange: "), std::string::npos) << r.out;
    }
    // The file is Data.TXT, so without --caseless the lower-case name must fail; this relies on a
    // file system that tells case apart.
    EXPECT_EQ(cli("stat " + shell_quote(dir.file("data.txt"))).status, 2);
}

} // namespace
