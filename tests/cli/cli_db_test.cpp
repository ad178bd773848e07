// "vexocore db": records, dump and load round trips of any bytes, packed
// lists, and the exit statuses, run as built.
#include <vexocore/bdb.h>

#include "support/test_support.hpp"

#include <fcntl.h>
#include <string>

namespace {

using vexotest::shell_quote;

struct Outcome {
    int status;
    std::string out;
};

Outcome db(const std::string &args) {
    Outcome r;
    r.status = vexotest::run_shell(shell_quote(VEXO_CLI) + " db " + args + " 2>/dev/null", &r.out);
    return r;
}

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
    EXPECT_EQ(db("get --nul -- " + f + " k").out, "nul\n");
    EXPECT_EQ(db("get " + f + " -- k --nul").status, 2); // "--nul" is an argument there
    EXPECT_EQ(db("rm " + f + " k").status, 0);
    EXPECT_EQ(db("rm " + f + " k").status, 1);
    EXPECT_EQ(db("get " + f + " k").status, 1);
    EXPECT_EQ(db("frobnicate " + f).status, 2);
    EXPECT_EQ(db("set " + f + " k").status, 2);
    const std::string text = dir.file("text");
    vexotest::write_file(text, "not a database\n");
    EXPECT_EQ(db("dump " + shell_quote(text)).status, 2);
    EXPECT_FALSE(vexotest::path_exists(text));
}

TEST(CliDb, DumpAndLoadCarryAnyBytes) {
    vexotest::TempDir dir;
    const std::string a = dir.file("a.db"), b = dir.file("b.db");
    const std::string odd("\x00\t\n\\ \xff\x7f\\x41", 10);
    {
        BdbHandle *h = VLIBCBdbOpen(a.c_str(), O_RDWR | O_CREAT, 0);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(VLIBCBdbSet(h, odd.data(), odd.size(), odd.data(), odd.size()), 0);
        ASSERT_EQ(VLIBCBdbSet(h, "k\0", 2, "v", 1), 0);
        ASSERT_EQ(VLIBCBdbConfSyncTimeSet(h, 7), 0);
        VLIBCBdbClose(h);
    }
    Outcome d = db("dump " + shell_quote(a));
    EXPECT_EQ(d.status, 0);
    EXPECT_NE(d.out.find("k\\x00\tv\n"), std::string::npos);
    EXPECT_EQ(vexotest::run_shell(shell_quote(VEXO_CLI) + " db dump " + shell_quote(a) + " | " +
                                  shell_quote(VEXO_CLI) + " db load " + shell_quote(b)),
              0);
    EXPECT_EQ(db("dump " + shell_quote(b)).out, d.out);
    BdbHandle *h = VLIBCBdbOpen(b.c_str(), O_RDONLY, 0);
    ASSERT_NE(h, nullptr);
    void *v = nullptr;
    size_t size = 0;
    ASSERT_EQ(VLIBCBdbGet(h, odd.data(), odd.size(), &v, &size), 0);
    EXPECT_EQ(std::string(static_cast<char *>(v), size), odd);
    VLIBCBdbFree(v);
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(h, 7), 0);
    VLIBCBdbClose(h);
    EXPECT_EQ(vexotest::run_shell("printf 'no tab\\n' | " + shell_quote(VEXO_CLI) + " db load " +
                                  shell_quote(b) + " 2>/dev/null"),
              2);
}

TEST(CliDb, PackedLists) {
    vexotest::TempDir dir;
    const std::string f = shell_quote(dir.file("l.db"));
    EXPECT_EQ(db("list set " + f + " Users alice 'bob smith' ''").status, 0);
    Outcome g = db("list get " + f + " USERS");
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.out, "alice\nbob smith\n\n");
    EXPECT_EQ(db("get --nul " + f + " '#USERS'").status, 0);
    EXPECT_EQ(db("list get " + f + " nobody").status, 1);
}

// The db library writes its pages at close: a failed write there is
// reported by errno, any cause with a code (strace injects the failures).
TEST(CliDb, AFailedCloseIsReportedByItsCause) {
    if (vexotest::run_shell("command -v strace >/dev/null") != 0)
        GTEST_SKIP() << "strace is not installed";
    vexotest::TempDir dir;
    struct Case {
        const char *error, *code;
    } cases[] = {
        // Codes without a name in the table print as "unnamed error".
        {"EIO", "(0x6C00)"},   {"EINTR", "(0xA700)"}, {"ENOSPC", "(0x2900)"},
        {"EROFS", "(0x8400)"}, {"EFBIG", "(0x0B00)"}, // any other cause: ERR_WRITE_FAILED
    };
    for (const auto &c : cases) {
        for (int when : {1, 2}) { // the data page, then the meta page
            SCOPED_TRACE(std::string(c.error) + " at write " + std::to_string(when));
            const std::string f = dir.file(std::string(c.error) + std::to_string(when) + ".db");
            std::string err;
            int status = vexotest::run_shell(
                // The leak checker of sanitized builds cannot run under ptrace.
                "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e inject=write:error=" +
                    std::string(c.error) + ":when=" + std::to_string(when) + " " +
                    shell_quote(VEXO_CLI) + " db set " + shell_quote(f) + " k v 2>&1",
                &err);
            EXPECT_EQ(status, 2);
            EXPECT_NE(err.find(c.code), std::string::npos) << err;
        }
    }
}

} // namespace
