// "vexocore db": records, dump and load round trips of any bytes, packed
// lists, and the exit statuses, run as built.
#include <vexocore/bdb.h>

#include "cli_support.hpp"
#include "support/test_support.hpp"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

using vexotest::shell_quote;

// Holds no standard error, as db() discards it; the messages are checked separately through
// clitest::run.
struct Outcome {
    int status;
    std::string out;
};

// Every call is a process of its own, so a record seen by a later call must have reached the file.
Outcome db(const std::string &args) {
    Outcome r;
    r.status = vexotest::run_shell(shell_quote(VEXO_CLI) + " db " + args + " 2>/dev/null", &r.out);
    return r;
}

// Status 1 means that the record is not there, and 2 that the command could not be carried out.
// With --nul the key includes a closing NUL, so "k" and "k" with --nul are two records that are
// set, read and removed independently.
TEST(CliDb, RecordsAndExitStatuses) {
    vexotest::TempDir dir;
    const std::string f = shell_quote(dir.file("c.db"));
    EXPECT_EQ(db("get " + f + " k").status, 2); // no such file
    EXPECT_EQ(db("set " + f + " k 'a value'").status, 0);
    Outcome g = db("get " + f + " k");
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.out, "a value\n");
    EXPECT_EQ(db("get " + f + " k --nul").status, 1); // another key
    EXPECT_EQ(db("set --nul " + f + " k nul").status, 0);
    // "--" ends the options, so the path and the key after it are taken as plain arguments.
    EXPECT_EQ(db("get --nul -- " + f + " k").out, "nul\n");
    EXPECT_EQ(db("get " + f + " -- k --nul").status, 2); // "--nul" is an argument there
    EXPECT_EQ(db("rm " + f + " k").status, 0);
    EXPECT_EQ(db("rm " + f + " k").status, 1);
    EXPECT_EQ(db("get " + f + " k").status, 1);
    EXPECT_EQ(db("frobnicate " + f).status, 2);
    EXPECT_EQ(db("set " + f + " k").status, 2);
    EXPECT_EQ(db("get --dup " + f + " k").status, 2); // --dup only where a file is made
}

// What each failure says on standard error, in the forms every command uses.
TEST(CliDb, MessagesNameTheCommandOrThePathAndTheCause) {
    vexotest::TempDir dir;
    const std::string f = dir.file("m.db"), text = dir.file("text");
    vexotest::write_file(text, "not a database\n");
    struct Case {
        std::string line;
        int status;
        std::string err;
    } cases[] = {
        {"$V db get " + shell_quote(f) + " k", 2,
         "vexocore: " + f +
             ": cannot open the database: No such file or directory "
             "(ERR_FILE_NOT_FOUND)\n"},
        {"$V db set " + shell_quote(f) + " k", 2,
         "vexocore: db set: too few arguments (see vexocore db set --help)\n"},
        {"$V db frobnicate", 2,
         "vexocore: unknown command 'db frobnicate' (see vexocore db --help)\n"},
        {"$V db set " + shell_quote(f) + " k v && $V db rm " + shell_quote(f) + " nokey", 1, ""},
        {"$V db rm -v " + shell_quote(f) + " nokey", 1, "vexocore: " + f + ": no key 'nokey'\n"},
        {"$V db list-get -v " + shell_quote(f) + " nolist", 1,
         "vexocore: " + f + ": no list 'nolist'\n"},
        {"printf 'no tab\\n' | $V db load " + shell_quote(f), 2,
         "vexocore: db load: line 1 of standard input is not KEY<TAB>VALUE\n"},
        {"$V db get " + shell_quote(f) + " ''", 2, "vexocore: db get: the key is empty\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        clitest::Outcome r = clitest::run(c.line);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
}

// A file that is not a database, of any kind, is never removed or changed
// by the tool's commands, but for a writer told --replace-invalid; a FIFO is
// refused without waiting for a writer.
TEST(CliDb, AFileThatIsNotADatabaseIsLeftAsItIs) {
    vexotest::TempDir dir;
    const std::string text = dir.file("text"), fifo = dir.file("fifo"), db = dir.file("a.db");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string refused = "vexocore: " + text +
                                ": not a database file (left as it is): Invalid argument "
                                "(ERR_BDB_FORMAT)\n";
    const std::string t = shell_quote(text);
    for (const std::string &command :
         {"db dump " + t, "db get " + t + " k", "db list-get " + t + " k", "db set " + t + " k v",
          "db rm " + t + " k", "db list-set " + t + " k a", "db load " + t + " </dev/null"}) {
        SCOPED_TRACE(command);
        vexotest::write_file(text, "hostname=nas\n");
        clitest::Outcome r = clitest::run("$V " + command);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, refused);
        EXPECT_EQ(vexotest::read_file(text), "hostname=nas\n");
    }
    clitest::Outcome r = clitest::run("timeout 10 $V db get " + shell_quote(fifo) + " k");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexocore: " + fifo + ": not a regular file (left as it is)\n");
    // An empty file is an empty database; --replace-invalid makes a new one.
    vexotest::write_file(db, "");
    EXPECT_EQ(clitest::run("$V db dump " + shell_quote(db)).status, 0);
    EXPECT_EQ(clitest::run("$V db set --replace-invalid " + t + " k v").status, 0);
    r = clitest::run("$V db get " + t + " k");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "v\n");
    // A read of standard input that fails is no end of input.
    r = clitest::run("$V db load " + shell_quote(db) + " < " + shell_quote(dir.path()));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexocore: db load: standard input: Is a directory\n");
}

// verify finds the first fault, salvage copies what can still be read.
TEST(CliDb, VerifyAndSalvage) {
    vexotest::TempDir dir;
    const std::string a = dir.file("a.db"), b = dir.file("b.db");
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(clitest::run("$V db set " + shell_quote(a) + " key" + std::to_string(1000 + i) +
                               " value" + std::to_string(i))
                      .status,
                  0);
    clitest::Outcome r = clitest::run("$V db verify -v " + shell_quote(a));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vexocore: " + a + ": no fault found\n");
    // A leaf's bytes garbled: verify names the page, salvage keeps the rest.
    std::string bytes = vexotest::read_file(a);
    // Pages of 4096 bytes (the block size of the scratch file system): the
    // meta page, the root, then the first leaf.
    ASSERT_GE(bytes.size(), 4 * 4096u);
    for (size_t i = 20; i < 60; ++i)
        bytes[2 * 4096 + i] = '\xff';
    vexotest::write_file(a, bytes);
    r = clitest::run("$V db verify " + shell_quote(a));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("vexocore: ", 0), std::string::npos);
    EXPECT_NE(r.out.find(": page "), std::string::npos) << r.out;
    r = clitest::run("$V db salvage -v " + shell_quote(a) + " " + shell_quote(b));
    EXPECT_EQ(r.status, 0) << r.err;
    r = clitest::run("$V db dump " + shell_quote(b) + " | wc -l");
    EXPECT_GT(std::stoi(r.out), 100);
    EXPECT_LT(std::stoi(r.out), 300);
    EXPECT_EQ(clitest::run("$V db verify " + shell_quote(b)).status, 0);
    EXPECT_EQ(clitest::run("$V db salvage " + shell_quote(a) + " " + shell_quote(b)).status, 2);
}

TEST(CliDb, DumpAndLoadCarryAnyBytes) {
    vexotest::TempDir dir;
    const std::string a = dir.file("a.db"), b = dir.file("b.db");
    // Contains what the line format of a dump gives a meaning to, namely tab, line break and
    // backslash, along with a NUL, a byte above 0x7F and a literal backslash before an 'x'. The
    // length is explicit because the NUL comes first.
    const std::string odd("\x00\t\n\\ \xff\x7f\\x41", 10);
    {
        BdbHandle *h = VLIBCBdbOpen(a.c_str(), O_RDWR | O_CREAT, 0);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(VLIBCBdbSet(h, odd.data(), odd.size(), odd.data(), odd.size()), 0);
        ASSERT_EQ(VLIBCBdbSet(h, "k\0", 2, "v", 1), 0);
        ASSERT_EQ(VLIBCBdbConfSyncTimeSet(h, 7), 0);
        // Closed before the tool runs, since the records are only sure to be in the file after
        // that.
        VLIBCBdbClose(h);
    }
    Outcome d = db("dump " + shell_quote(a));
    EXPECT_EQ(d.status, 0);
    // A dump line is key, tab, value, with the NUL written as the four characters \x00.
    EXPECT_NE(d.out.find("k\\x00\tv\n"), std::string::npos);
    EXPECT_EQ(vexotest::run_shell(shell_quote(VEXO_CLI) + " db dump " + shell_quote(a) + " | " +
                                  shell_quote(VEXO_CLI) + " db load " + shell_quote(b)),
              0);
    // Equal dumps alone could hide an error made the same way in both directions, so the record is
    // also read through the library below.
    EXPECT_EQ(db("dump " + shell_quote(b)).out, d.out);
    BdbHandle *h = VLIBCBdbOpen(b.c_str(), O_RDONLY, 0);
    ASSERT_NE(h, nullptr);
    void *v = nullptr;
    size_t size = 0;
    ASSERT_EQ(VLIBCBdbGet(h, odd.data(), odd.size(), &v, &size), 0);
    EXPECT_EQ(std::string(static_cast<char *>(v), size), odd);
    VLIBCBdbFree(v);
    // The sync time marker is carried over like any other record: the 7 set in the first database
    // is still an int of value 7 here.
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(h, 7), 0);
    VLIBCBdbClose(h);
}

TEST(CliDb, PackedLists) {
    vexotest::TempDir dir;
    const std::string f = shell_quote(dir.file("l.db"));
    // The third item is empty and must survive, so the listing ends with an empty line.
    EXPECT_EQ(db("list-set " + f + " Users alice 'bob smith' ''").status, 0);
    // List names ignore case: the list is stored under '#', the name in capitals and a closing
    // NUL, which is why "USERS" finds "Users" and the plain get below needs --nul.
    Outcome g = db("list-get " + f + " USERS");
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.out, "alice\nbob smith\n\n");
    EXPECT_EQ(db("get --nul " + f + " '#USERS'").status, 0);
    EXPECT_EQ(db("list-get " + f + " nobody").status, 1);
}

// The db library writes its pages at close: a failed write there is
// reported with the system's reason and a code (strace injects the failures).
TEST(CliDb, AFailedCloseIsReportedByItsCause) {
    if (vexotest::run_shell("command -v strace >/dev/null") != 0)
        GTEST_SKIP() << "strace is not installed";
    vexotest::TempDir dir;
    struct Case {
        const char *error, *reason;
    } cases[] = {
        {"EIO", "Input/output error (ERR_DISK_IO_FAILED)"},
        {"EINTR", "Interrupted system call (ERR_INTERRUPTED)"},
        {"ENOSPC", "No space left on device (ERR_NOT_ENOUGH_SPACE)"},
        {"EROFS", "Read-only file system (ERR_READ_ONLY_FS)"},
        {"EFBIG", "File too large (ERR_WRITE_FAILED)"}, // any other cause
    };
    for (const auto &c : cases) {
        for (int when : {1, 2}) { // the data page, then the meta page
            SCOPED_TRACE(std::string(c.error) + " at write " + std::to_string(when));
            const std::string f = dir.file(std::string(c.error) + std::to_string(when) + ".db");
            std::string err;
            int status = vexotest::run_shell(
                // The leak checker of sanitized builds cannot run under ptrace.
                "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e inject=pwrite64:error=" +
                    std::string(c.error) + ":when=" + std::to_string(when) + " " +
                    shell_quote(VEXO_CLI) + " db set " + shell_quote(f) + " k v 2>&1",
                &err);
            EXPECT_EQ(status, 2);
            EXPECT_EQ(err, "vexocore: " + f + ": cannot write the database: " + c.reason + "\n");
        }
    }
}

} // namespace
