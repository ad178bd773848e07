// The key-value commands of the tool as scripts use them, in the sandbox:
// each case runs one command line on a fixture file and checks the exit
// status, both output streams, and the file afterwards byte for byte with
// its inode, owner and mode.
#include "cli/cli_support.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using clitest::Outcome;
using clitest::run;
using vexotest::read_file;
using vexotest::write_file;

// Several cases spell /tmp/cli out in their command lines and expected messages, so a change of
// this directory has to be made there as well. kFile lies inside it.
constexpr char kDir[] = "/tmp/cli";
constexpr char kFile[] = "/tmp/cli/f.conf";
// Serves as both uid and gid. A replacement file first belongs to the user who runs the tool, so
// finding 1234 on it afterwards shows that the ownership was carried over.
constexpr uid_t kOwner = 1234;

// kSame expects the inode number the fixture had, as after a refusal or an append in place, and
// kReplaced expects a different one. kNoFile expects nothing at kFile. With a null before there is
// no earlier inode to compare, and DashValues reads that pairing with kReplaced as its mark for a
// database case.
enum Inode { kSame, kReplaced, kNoFile };

// The pointers own nothing: a row built from a std::string needs that string to live until check()
// has returned.
struct Case {
    const char *id;
    const char *before; // the fixture, or null for none
    const char *line;   // bash; $V is the tool, $F the fixture's path
    int status;
    const char *out, *err; // "$F" in err stands for the path
    // Null and "" differ: null falls back to before, while "" demands a file that exists and is
    // empty, as after removing its last key.
    const char *after;     // null: as before
    Inode inode;
    // A string_view carries its length, so the input can hold a NUL byte: std::string_view("a\0b",
    // 3) reaches the tool as three bytes, where a plain C string would end after "a".
    std::string_view input = "";
};

// Replaces from the left until no "$F" remains, which ends because kFile itself holds no "$F". For
// example "vexocore: $F: no key 'z'" becomes "vexocore: /tmp/cli/f.conf: no key 'z'".
std::string expand(std::string s) {
    for (std::size_t at; (at = s.find("$F")) != std::string::npos;)
        s.replace(at, 2, kFile);
    return s;
}

// SetUp() prepares what the cases share, the directory and the variable F, and check() runs one
// Case from a fresh fixture to the comparison of the result. Since check() resets kFile alone, a
// test that also works on other files has to prepare those itself.
class CliKv : public ::testing::Test {
  protected:
    void SetUp() override {
        // EEXIST is accepted because the directory may be left from an earlier test. errno is
        // looked at only after mkdir has failed, so an old value in it does no harm.
        ASSERT_EQ(::mkdir(kDir, 0755) == 0 || errno == EEXIST, true);
        ::setenv("F", kFile, 1);
    }

    // Builds the fixture, notes its inode, runs the line and compares. An ASSERT that fails leaves
    // this function but not the caller's loop, so the remaining cases still run.
    void check(const Case &c) {
        SCOPED_TRACE(c.id);
        ::unlink(kFile);
        // Stays zeroed when there is no fixture, and is read later only under the same c.before
        // condition that fills it.
        struct stat st0 {};
        if (c.before) {
            write_file(kFile, c.before);
            // Giving the file to another user takes privilege, so these tests need to run as root
            // or its equivalent in the sandbox.
            ASSERT_EQ(::chown(kFile, kOwner, kOwner), 0);
            // Sets the mode exactly, whatever the umask made of it at creation. The stat that
            // follows has to come after the file is complete and before the tool runs.
            ASSERT_EQ(::chmod(kFile, 0640), 0);
            ASSERT_EQ(::stat(kFile, &st0), 0);
        }
        // The conversion copies by length, so NUL bytes in the input survive.
        Outcome r = run(c.line, std::string(c.input));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, expand(c.err));
        const char *after = c.after ? c.after : c.before;
        // Has to come before the ASSERT on after: these cases usually have neither before nor
        // after, and for them the absence of kFile is the whole result.
        if (c.inode == kNoFile) {
            EXPECT_FALSE(vexotest::path_exists(kFile));
            return;
        }
        // A row that expects a file but gives neither before nor after is a mistake in the table;
        // stopping here keeps a null pointer out of the comparison.
        ASSERT_TRUE(after);
        EXPECT_EQ(read_file(kFile), after);
        // lstat looks at the path itself, so a symbolic link left at kFile would fail the S_ISREG
        // check, where stat would report on its target.
        struct stat st {};
        ASSERT_EQ(::lstat(kFile, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // A file the tool has just created has no earlier inode, owner or mode to keep, so for
        // "create" the content and the file type are the whole check.
        if (c.before) {
            // Compares two truth values, so kReplaced fails when the inode is unchanged. The
            // numbers are sure to differ after a replacement because the new file is made while
            // the old one still occupies its inode.
            EXPECT_EQ(st.st_ino == st0.st_ino, c.inode == kSame);
            EXPECT_EQ(st.st_uid, kOwner);
            EXPECT_EQ(st.st_gid, kOwner);
            // The mask drops the file type and keeps the permission, set-id and sticky bits, so an
            // extra bit would be noticed too.
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    }
};

TEST_F(CliKv, WritesThatReadBackAndTheirRefusals) {
    // Shared by the rows in which set refuses a CR or LF; the append row spells its message out
    // because the command's name is part of it.
    const char *kLf = "vexocore: set: a value cannot hold a line break (CR or LF): it would add a "
                      "line of its own\n";
    // Two kinds of escape meet here. In $'x\\nadmin=yes' bash makes a real line feed, which the
    // tool must refuse; in --format '%s=%s\\n' the single quotes pass a backslash and an n, which
    // the tool itself turns into a line feed. A value gets double quotes when a plain line would
    // lose part of it: the value "q" with its quotes is stored as ""q"", so that taking off one
    // pair gives it back. Refusals answer 2, a key that is missing or already there answers 1, and
    // both leave the inode alone.
    const Case cases[] = {
        {"replace", "a=1\nb=2\n", "$V set $F b 3", 0, "", "", "a=1\nb=3\n", kReplaced},
        {"create", nullptr, "$V set $F b 3", 0, "", "", "b=3\n", kReplaced},
        {"padded value quoted", "a=1\n", "$V set $F p '  padded  '", 0, "", "",
         "a=1\np=\"  padded  \"\n", kReplaced},
        {"quoted value quoted", "a=1\n", "$V set $F q '\"q\"'", 0, "", "", "a=1\nq=\"\"q\"\"\n",
         kReplaced},
        {"empty value quoted", "a=1\n", "$V set $F e ''", 0, "", "", "a=1\ne=\"\"\n", kReplaced},
        {"--quoted", "a=1\n", "$V set --quoted $F a x", 0, "", "", "a=\"x\"\n", kReplaced},
        {"LF injects nothing", "a=1\n", "$V set $F a $'x\\nadmin=yes'", 2, "", kLf, nullptr, kSame},
        {"CR refused", "a=1\n", "$V set $F a $'x\\r'", 2, "", kLf, nullptr, kSame},
        {"append LF refused", "a=1\n", "$V append $F b $'x\\ny=1'", 2, "",
         "vexocore: append: a value cannot hold a line break (CR or LF): it would add a line of "
         "its own\n",
         nullptr, kSame},
        {"CR LF kept", "a=1\r\nb=2\r\n", "$V set $F b 3", 0, "", "", "a=1\r\nb=3\r\n", kReplaced},
        {"CR LF appended", "a=1\r\n", "$V set $F c 3", 0, "", "", "a=1\r\nc=3\r\n", kReplaced},
        {"format escapes", "b=2\n", "$V set --format '%s=<%s>\\n' $F b 3", 0, "", "", "b=<3>\n",
         kReplaced},
        {"format --opt=value", "b=2\n", "$V set --format='%s=%s\\t#\\n' $F b 3", 0, "", "",
         "b=3\t#\n", kReplaced},
        {"format blank before =", "b=2\n", "$V set --format '%s = %s\\n' $F b 3", 2, "",
         "vexocore: set: in --format the first %s (the key) must be followed by '=' (see "
         "vexocore set --help)\n",
         nullptr, kSame},
        {"format without =", "b=2\n", "$V set --format '%s: %s\\n' $F b 3", 2, "",
         "vexocore: set: in --format the first %s (the key) must be followed by '=' (see "
         "vexocore set --help)\n",
         nullptr, kSame},
        {"format without newline", "b=2\n", "$V set --format '%s=%s' $F b 3", 2, "",
         "vexocore: set: --format must end with a newline (\\n) (see vexocore set --help)\n",
         nullptr, kSame},
        {"format other conversion", "b=2\n", "$V set --format '%s=%n\\n' $F b 3", 2, "",
         "vexocore: set: --format takes two plain %s and no other conversion (\"%%\" for a "
         "percent sign) (see vexocore set --help)\n",
         nullptr, kSame},
        {"format with quoted", "b=2\n", "$V set --quoted --format '%s=%s\\n' $F b 3", 2, "",
         "vexocore: set: --format and --quoted cannot be used together (see vexocore set "
         "--help)\n",
         nullptr, kSame},
        {"value from stdin", "a=1\n", "$V set $F v --value-stdin", 0, "", "", "a=1\nv=big\n",
         kReplaced, "big\n"},
        {"stdin NUL refused", "a=1\n", "$V set $F v --value-stdin", 2, "",
         "vexocore: set: a value cannot hold a NUL byte\n", nullptr, kSame,
         std::string_view("a\0b", 3)},
        {"stdin and VALUE", "a=1\n", "$V set $F v x --value-stdin", 2, "",
         "vexocore: set: with --value-stdin give FILE and KEY only (see vexocore set --help)\n",
         nullptr, kSame},
        {"-- ends options", "a=1\n", "$V set -- $F k --lock", 0, "", "", "a=1\nk=--lock\n",
         kReplaced},
        {"wait without lock", "a=1\n", "$V set --timeout 3 $F a 2", 2, "",
         "vexocore: set: --wait has no effect without --lock (see vexocore set --help)\n", nullptr,
         kSame},
        {"unknown option named", "a=1\n", "$V set --bogus=1 $F a 2", 2, "",
         "vexocore: set: unknown option '--bogus' (see vexocore set --help)\n", nullptr, kSame},
        {"unknown short option", "a=1\n", "$V rm -x $F a", 2, "",
         "vexocore: rm: unknown option '-x' (see vexocore rm --help)\n", nullptr, kSame},
        {"flag with a value", "a=1\n", "$V set --quoted=yes $F a 2", 2, "",
         "vexocore: set: option --quoted takes no value (see vexocore set --help)\n", nullptr,
         kSame},
        {"unknown lock", "a=1\n", "$V set --lock nosuch $F a 2", 2, "",
         "vexocore: set: unknown lock 'nosuch' (vexocore lock --list names them) (see vexocore "
         "set --help)\n",
         nullptr, kSame},
        {"rm", "a=1\nb=2\na=3\n", "$V rm $F a", 0, "", "", "b=2\n", kReplaced},
        {"rm missing silent", "a=1\n", "$V rm $F z", 1, "", "", nullptr, kSame},
        {"rm missing -v", "a=1\n", "$V rm -v $F z", 1, "", "vexocore: $F: no key 'z'\n", nullptr,
         kSame},
        {"append in place", "a=1\n", "$V append $F z 9", 0, "", "", "a=1\nz=9\n", kSame},
        {"append padded", "a=1\n", "$V append $F z ' 9'", 0, "", "", "a=1\nz=\" 9\"\n", kSame},
        {"append existing", "a=1\n", "$V append $F a 9", 1, "", "", nullptr, kSame},
        {"append existing -v", "a=1\n", "$V append --verbose $F a 9", 1, "",
         "vexocore: $F: key 'a' is there already\n", nullptr, kSame},
        {"get", "a= \" x \" \n", "$V get $F a", 0, " x \n", "", nullptr, kSame},
        {"get missing -v", "a=1\n", "$V get -v $F b", 1, "", "vexocore: $F: no value for key 'b'\n",
         nullptr, kSame},
        {"get --help", nullptr, "$V get --help | head -1", 0,
         "usage: vexocore get [OPTION]... FILE KEY\n", "", nullptr, kNoFile},
        {"help full device", nullptr, "$V set --help >/dev/full", 2, "",
         "vexocore: cannot write the help: No space left on device\n", nullptr, kNoFile},
        {"version", nullptr, "$V --version", 0, "vexocore 4.0.0\n", "", nullptr, kNoFile},
    };
    // Rows do not depend on each other, since check() removes and rebuilds kFile for each one.
    for (const Case &c : cases)
        check(c);
}

// set and append write values as the file does: in the quotes of the key's
// line, and a new key quoted in a file whose values are all quoted.
TEST_F(CliKv, SetKeepsTheFileStyle) {
    // The line k = "a" followed by two blanks becomes k ="b": the blank before '=' stays, the ones
    // after it and at the end go. For a new key the comment #c=3 does not count as an unquoted
    // value, so n is written as n="4", while the single plain line y=2 in the mixed file is enough
    // to make it n=4.
    const Case cases[] = {
        {"quoted line stays quoted", "hostname=\"a\"\nb=1\n", "$V set $F hostname newname", 0, "",
         "", "hostname=\"newname\"\nb=1\n", kReplaced},
        {"plain line stays plain", "hostname=\"a\"\nb=1\n", "$V set $F b 2", 0, "", "",
         "hostname=\"a\"\nb=2\n", kReplaced},
        {"spaced quoted line", "k = \"a\"  \n", "$V set $F k b", 0, "", "", "k =\"b\"\n",
         kReplaced},
        {"new key, all quoted", "x=\"1\"\n#c=3\ny = \"2\"\n", "$V set $F n 4", 0, "", "",
         "x=\"1\"\n#c=3\ny = \"2\"\nn=\"4\"\n", kReplaced},
        {"new key, mixed", "x=\"1\"\ny=2\n", "$V set $F n 4", 0, "", "", "x=\"1\"\ny=2\nn=4\n",
         kReplaced},
        {"append, all quoted", "x=\"1\"\n", "$V append $F n 4", 0, "", "", "x=\"1\"\nn=\"4\"\n",
         kSame},
        {"--format wins", "x=\"1\"\n", "$V set --format '%s=%s\\n' $F x 2", 0, "", "", "x=2\n",
         kReplaced},
    };
    for (const Case &c : cases)
        check(c);
}

// A value from standard input has a cap: past it the command fails before
// the memory runs out, the file untouched.
TEST_F(CliKv, ValueFromStandardInputHasACap) {
    // 1048576 is 2 to the 20th, the largest value accepted; the rows stand on both sides of that
    // limit.
    const std::string at_cap = std::string(1048576, 'a');
    // A named string and not a temporary, because the last row keeps its c_str() until the loop is
    // done.
    const std::string written = "a=1\nk=" + at_cap + "\n";
    // The first and last rows both send 1048577 bytes. The first has 1048577 letters and is
    // refused; the last has 1048576 and a line feed, which is not counted as part of the value. tr
    // turns the zero bytes into letters, so that a NUL cannot be the reason for the refusal. The
    // endless input is all NUL bytes and is still answered with the size message.
    const Case cases[] = {
        {"one past the cap", "a=1\n",
         "head -c 1048577 /dev/zero | tr '\\0' a | $V set $F k --value-stdin", 2, "",
         "vexocore: set: value too large (more than 1048576 bytes)\n", nullptr, kSame},
        {"endless input", "a=1\n", "$V append $F k --value-stdin </dev/zero", 2, "",
         "vexocore: append: value too large (more than 1048576 bytes)\n", nullptr, kSame},
        {"the cap and its newline", "a=1\n",
         "(head -c 1048576 /dev/zero | tr '\\0' a; echo) | $V set $F k --value-stdin", 0, "", "",
         written.c_str(), kReplaced},
    };
    for (const Case &c : cases)
        check(c);
}

// A word in a VALUE position that begins with '-' and is none of the
// command's options is the value; the options keep their places.
TEST_F(CliKv, DashValues) {
    // The "info set" row changes this file and not kFile, so check() does not prepare it.
    write_file("/etc/vexoinfo.conf", "hostname=\"nas\"\n");
    // Position and spelling decide together. "-5" or "--no-such" after KEY is a value, but
    // "--quoted" there is still the option, which leaves VALUE missing and gives 2. In KEY's place
    // "-k" is an unknown option. "-high" is a value although it begins like -h, and after "--"
    // even "-h" is one.
    const Case cases[] = {
        {"set number", "a=1\n", "$V set $F k -5", 0, "", "", "a=1\nk=-5\n", kReplaced},
        {"set long word", "a=1\n", "$V set $F k --no-such", 0, "", "", "a=1\nk=--no-such\n",
         kReplaced},
        {"set option after", "a=1\n", "$V set $F k -5 --quoted", 0, "", "", "a=1\nk=\"-5\"\n",
         kReplaced},
        {"set own option is no value", "a=1\n", "$V set $F k --quoted", 2, "",
         "vexocore: set: FILE, KEY and VALUE are needed (see vexocore set --help)\n", nullptr,
         kSame},
        {"set option value skipped", "a=1\n", "$V set --format '%s=%s\\n' $F k -x", 0, "", "",
         "a=1\nk=-x\n", kReplaced},
        {"set -- still ends options", "a=1\n", "$V set -- $F k -h", 0, "", "", "a=1\nk=-h\n",
         kReplaced},
        {"set word after h", "a=1\n", "$V set $F k -high", 0, "", "", "a=1\nk=-high\n", kReplaced},
        {"set key is no value", "a=1\n", "$V set $F -k v", 2, "",
         "vexocore: set: unknown option '-k' (see vexocore set --help)\n", nullptr, kSame},
        {"append", "a=1\n", "$V append $F k -x", 0, "", "", "a=1\nk=-x\n", kSame},
        {"set-keys K=V", "a=1\n", "$V set-keys $F a=-1 b=--x", 0, "", "", "a=-1\nb=--x\n",
         kReplaced},
        {"info set", nullptr, "$V info set hostname -n2 && $V info get hostname", 0, "-n2\n", "",
         nullptr, kNoFile},
        {"db set", nullptr, "$V db set $F k -5 && $V db get $F k", 0, "-5\n", "", nullptr,
         kReplaced},
    };
    for (const Case &c : cases) {
        // The pairing of kReplaced with no fixture stands for a database in this table, so a plain
        // "creates the file" row cannot be added here without another mark. check() would stop at
        // its ASSERT, as such a row has no expected bytes.
        if (c.inode == kReplaced && !c.before) { // a database: its records, not its bytes
            SCOPED_TRACE(c.id);
            ::unlink(kFile);
            Outcome r = run(c.line);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, c.out);
            // Compared without expand(), so a "$F" in the expected text of a database row would
            // stay as it is.
            EXPECT_EQ(r.err, c.err);
            continue;
        }
        check(c);
    }
    // "-h" itself is still the help, there too.
    write_file(kFile, "a=1\n");
    // The file was rewritten just before because the last row leaves a database at kFile. Reading
    // it back below shows that asking for help writes nothing.
    Outcome r = run("$V set $F k -h");
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the very start, so this tests for a prefix without
    // searching the rest of the text.
    EXPECT_EQ(r.out.rfind("usage: vexocore set ", 0), 0u) << r.out;
    EXPECT_EQ(read_file(kFile), "a=1\n");
}

// "set-keys --rm KEY" and "rm KEY" give the same answer for a KEY that is
// not there: 1, the rest of set-keys' change written.
TEST_F(CliKv, AbsentKeyToRemoveAnswersOne) {
    // Status 1 does not mean that nothing was written: "--rm z b=3" answers 1 and still turns b=2
    // into b=3. In the -v row both absent keys are named in the order given, while a, which is
    // there, is removed and leaves an empty file.
    const Case cases[] = {
        {"rm", "a=1\n", "$V rm $F z", 1, "", "", nullptr, kSame},
        {"set-keys --rm", "a=1\nb=2\n", "$V set-keys $F --rm z b=3", 1, "", "", "a=1\nb=3\n",
         kReplaced},
        {"set-keys --rm -v", "a=1\n", "$V set-keys -v $F --rm z --rm a --rm y", 1, "",
         "vexocore: $F: no key 'z'\nvexocore: $F: no key 'y'\n", "", kReplaced},
        {"set-keys --rm present", "a=1\nb=2\n", "$V set-keys $F --rm a", 0, "", "", "b=2\n",
         kReplaced},
    };
    for (const Case &c : cases)
        check(c);
    // Each help names the other.
    EXPECT_NE(run("$V rm --help").out.find("answer is 1, as for\n\"vexocore set-keys --rm KEY\""),
              std::string::npos);
    EXPECT_NE(run("$V set-keys --help").out.find("answers 1, as \"vexocore rm\" does"),
              std::string::npos);
}

TEST_F(CliKv, RefusedKeys) {
    // key is shell source, with its quoting, because it is pasted into a bash line: $'k\\t'
    // reaches the tool as k and a tab, and '' as an empty argument.
    const struct {
        const char *key, *why;
    } keys[] = {
        {"''", "the key is empty"},
        {"'#k'", "a key that starts with '#' or ';' would be a comment"},
        {"';k'", "a key that starts with '#' or ';' would be a comment"},
        {"'\"k\"'", "a key cannot be enclosed in double quotes"},
        {"a=b", "a key cannot hold '='"},
        {"' k'", "a key cannot start or end with a blank"},
        {"$'k\\t'", "a key cannot start or end with a blank"},
        {"$'a\\nb'", "a key cannot hold a line break (CR or LF)"},
        {"$'a\\rb'", "a key cannot hold a line break (CR or LF)"},
    };
    for (const auto &k : keys) {
        // Both commands must refuse a key for the same reason; the messages differ only in the
        // command's name.
        for (const char *cmd : {"set", "append"}) {
            // line and err are named locals because the Case below keeps pointers into them while
            // check() runs. The value v is an ordinary one, so the key is the sole cause of the
            // refusal.
            std::string line = std::string("$V ") + cmd + " $F " + k.key + " v";
            std::string err = std::string("vexocore: ") + cmd + ": " + k.why + "\n";
            check({k.key, "a=1\n", line.c_str(), 2, "", err.c_str(), nullptr, kSame});
        }
    }
}

// A directory as FILE is one error for every command that takes a FILE:
// exit 2, "FILE: Is a directory" with the code, and the directory as it was.
TEST_F(CliKv, DirectoryIsAnError) {
    // A command and its rest enclose the FILE argument: "line set" and " k k2" give "$V line set
    // /tmp/cli k k2".
    const struct {
        const char *command, *rest; // rest: the arguments after FILE
    } cases[] = {
        {"get", " k"},          {"rm", " k"},          {"set", " k v"},
        {"append", " k v"},     {"get-keys", ""},      {"set-keys", " k=v"},
        {"sections", ""},       {"section get", " s"}, {"section set", " s k=v"},
        {"line get", " k"},     {"line add", " k"},    {"line set", " k k2"},
        {"line rm", " k"},      {"comment", " k"},     {"bom-strip", ""},
        {"iconv --from 1", ""},
    };
    for (const auto &c : cases) {
        const std::string line = std::string("$V ") + c.command + " /tmp/cli" + c.rest;
        // kNoFile makes check() confirm that no f.conf appeared inside the directory that was
        // named as FILE.
        check({c.command, nullptr, line.c_str(), 2, "",
               "vexocore: /tmp/cli: Is a directory (ERR_OPEN_FAILED)\n", nullptr, kNoFile});
    }
    // Catches what check() does not look for, such as a temporary file left beside the target. It
    // needs kDir to have held nothing else when the test began.
    EXPECT_TRUE(vexotest::dir_entries(kDir).empty());
}

TEST_F(CliKv, SymbolicLinks) {
    write_file("/tmp/cli/real.conf", "a=1\n");
    // The target is relative, so it resolves in the link's own directory. symlink fails if the
    // path exists, so kFile must be absent here.
    ASSERT_EQ(::symlink("real.conf", kFile), 0);
    // Followed on request: the link stays, its target changes.
    EXPECT_EQ(run("$V set --follow-symlinks $F a 2").status, 0);
    // Each command writes a different value, 2, then 3, then 4, so the content tells which of them
    // last reached a file.
    EXPECT_EQ(read_file("/tmp/cli/real.conf"), "a=2\n");
    struct stat st;
    ASSERT_EQ(::lstat(kFile, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // By default the link is replaced by a regular file, as the library does.
    EXPECT_EQ(run("$V set $F a 3").status, 0);
    ASSERT_EQ(::lstat(kFile, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file(kFile), "a=3\n");
    // Still 2 from the step before: the new content went into the file that took the link's place,
    // not through the link.
    EXPECT_EQ(read_file("/tmp/cli/real.conf"), "a=2\n");
    // Never through a link in a directory that anyone may write.
    ASSERT_EQ(::symlink("/tmp/cli/real.conf", "/tmp/l.conf"), 0);
    // This link lies directly in /tmp, which others can write, while the one followed earlier lies
    // in kDir with mode 0755. The target is the same, so the link's directory alone makes the
    // difference.
    Outcome r = run("$V set --follow-symlinks /tmp/l.conf a 4");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexocore: refusing the symbolic link /tmp/l.conf in a directory that "
                     "others can write\n");
    EXPECT_EQ(read_file("/tmp/cli/real.conf"), "a=2\n");
}

TEST_F(CliKv, FailureNamesPathStepAndReason) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch users";
    // Set explicitly because mkdir's mode passes through the umask and the directory may be older.
    // The other user has to be able to enter it but not create files in it.
    ASSERT_EQ(::chmod(kDir, 0755), 0);
    write_file(kFile, "a=1\n");
    // Anyone may write the file itself, so the failure can come only from the directory, where the
    // replacement has to be created.
    ASSERT_EQ(::chmod(kFile, 0666), 0);
    Outcome r = run("setpriv --reuid=65534 --regid=65534 --clear-groups $V set $F a 2");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexocore: /tmp/cli/f.conf: cannot create temporary file in /tmp/cli: "
                     "Permission denied (ERR_OPEN_FAILED)\n");
    // The tool must not fall back to writing in place, although mode 0666 would allow it.
    EXPECT_EQ(read_file(kFile), "a=1\n");
}

TEST_F(CliKv, HelpOnEveryCommandAndSubcommand) {
    // Two-word entries are pasted unquoted into the line, so the shell passes "info get" as two
    // arguments, also after "help".
    for (const char *cmd : {"get", "set", "append", "rm", "lock", "info get", "info default",
                            "info set", "info rm", "info support", "help"}) {
        for (const char *flag : {" --help", " -h"}) {
            Outcome r = run(std::string("$V ") + cmd + flag);
            EXPECT_EQ(r.status, 0) << cmd;
            // The blank after the command's name makes the name end there, so the usage line of a
            // longer name would not pass.
            EXPECT_EQ(r.out.rfind(std::string("usage: vexocore ") + cmd + " ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("exit status"), std::string::npos) << cmd;
        }
        Outcome h = run(std::string("$V help ") + cmd);
        EXPECT_EQ(h.status, 0) << cmd;
        // Both ways of asking must print the same text, so a change to one path alone is noticed.
        EXPECT_EQ(h.out, run(std::string("$V ") + cmd + " --help").out);
    }
    EXPECT_EQ(run("$V help nosuch").status, 2);
    EXPECT_EQ(run("$V nosuch").err, "vexocore: unknown command 'nosuch' (see vexocore --help)\n");
}

// The settings commands, on the sandbox's own /etc/vexoinfo.conf.
TEST_F(CliKv, InfoCommands) {
    write_file("/etc/vexoinfo.conf", "hostname=\"nas\"\n");
    // The rows run on one settings file that check() does not reset, so their order matters: the
    // refused line break comes before hostname is changed to nas2, and the last row removes it.
    // After "--" the word --help is a key, which is absent and gives 1 with no output.
    const Case cases[] = {
        {"info get", nullptr, "$V info get hostname", 0, "nas\n", "", nullptr, kNoFile},
        {"info get key --help", nullptr, "$V info get -- --help", 1, "", "", nullptr, kNoFile},
        {"info rm missing", nullptr, "$V info rm nosuch", 1, "", "", nullptr, kNoFile},
        {"info rm missing -v", nullptr, "$V info rm -v nosuch", 1, "",
         "vexocore: /etc/vexoinfo.conf: no key 'nosuch'\n", nullptr, kNoFile},
        {"info set LF", nullptr, "$V info set hostname $'a\\nb=1'", 2, "",
         "vexocore: info set: a value cannot hold a line break (CR or LF): it would add a line "
         "of its own\n",
         nullptr, kNoFile},
        {"info set", nullptr, "$V info set hostname nas2", 0, "", "", nullptr, kNoFile},
        {"info rm", nullptr, "$V info rm hostname", 0, "", "", nullptr, kNoFile},
    };
    for (const Case &c : cases)
        check(c);
    // Removing the last key leaves an empty file and does not delete it.
    EXPECT_EQ(read_file("/etc/vexoinfo.conf"), "");
}

} // namespace
