/*
 * Drives the library's last-error record through its setters and reads it back as code, source
 * name, line and errno; the name table, the printer and the log writers are checked as well. A
 * code carries its table index above the low eight bits, so 0x0D00 belongs to entry 13. The record
 * outlives the call that filled it, so tests that expect an unchanged code set one first.
 */
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/test_support.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vexotest::capture_fd;

TEST(ErrorState, SetClearsSourceAndSetExRecordsAll) {
    VLIBCErrSetEx(0x0D00, "file_get_key_value", 52);
    EXPECT_EQ(VLIBCErrGet(), 0x0D00);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_get_key_value");
    EXPECT_EQ(VLIBCErrorGetLine(), 52);

    // Runs after the extended setter on purpose: the null file and zero line below then show that
    // the plain setter wiped both, since a fresh record might hold those values anyway.
    VLIBCErrSet(0x0700);
    EXPECT_EQ(VLIBCErrGet(), 0x0700);
    EXPECT_EQ(vexoerrno, 0x0700);
    EXPECT_EQ(VLIBCErrorGetFile(), nullptr);
    EXPECT_EQ(VLIBCErrorGetLine(), 0);
}

TEST(ErrorState, SourcePointerIsKeptNotCopied) {
    // Static, because the record keeps this address after the test has returned. The check below
    // compares the two pointers, where EXPECT_STREQ would accept a copy with equal text.
    static const char name[] = "some_file";
    VLIBCErrSetEx(0x0100, name, 7);
    EXPECT_EQ(VLIBCErrorGetFile(), name);
}

TEST(ErrorTable, SizeAndNames) {
    EXPECT_EQ(errNum, 145);
    EXPECT_STREQ(rgszErrMsg[0x0D00 >> 8], "ERR_BAD_PARAMETERS");
    // Every named code sits at its index and carries exactly its own name.
    int named = 0;
// VLIBC_ERROR_NAMES applies this to its name and code pairs; #name turns the identifier into the
// text expected at that index, and the counter lets the last check notice a pair added or dropped.
#define CHECK_NAME(name, code)                                                                     \
    EXPECT_STREQ(rgszErrMsg[(code) >> 8], #name);                                                  \
    ++named;
    VLIBC_ERROR_NAMES(CHECK_NAME)
#undef CHECK_NAME
    EXPECT_EQ(named, 85);
}

TEST(ErrorTable, EmptyEntriesShareOneEmptyString) {
    std::set<int> empty;
    auto range = [&](int lo, int hi) {
        for (int i = lo; i <= hi; ++i)
            empty.insert(i);
    };
    range(47, 47);
    range(57, 63);
    range(65, 95);
    range(110, 112);
    range(123, 127);
    range(131, 143);
    // Guards the ranges themselves: 1 + 7 + 31 + 3 + 5 + 13 = 60 empty entries, which leaves 85 of
    // the 145 for the named codes.
    ASSERT_EQ(empty.size(), 60u);
    for (int i = 0; i < errNum; ++i) {
        ASSERT_NE(rgszErrMsg[i], nullptr) << i;
        if (empty.count(i)) {
            EXPECT_STREQ(rgszErrMsg[i], "") << i;
            EXPECT_EQ(rgszErrMsg[i], rgszErrMsg[47]) << i;
        } else {
            EXPECT_STRNE(rgszErrMsg[i], "") << i;
        }
    }
}

TEST(ErrorTable, UnnamedCodesHaveTheirValues) {
    // Constants without a text in the table: 0x8400 gives index 132, an empty entry, while 0x9700
    // gives 151, past the last index 144.
    const struct {
        int code, value;
    } cases[] = {
        {ERR_READ_ONLY_FS, 0x8400},       {ERR_FORK_FAILED, 0x9700},
        {ERR_NOT_A_DIRECTORY, 0xA000},    {ERR_INTERRUPTED, 0xA700},
        {ERR_BDB_FORMAT, 0xB100},         {ERR_BDB_GET_FAILED, 0xB200},
        {ERR_BDB_PUT_FAILED, 0xB300},     {ERR_BDB_DEL_FAILED, 0xB400},
        {ERR_BDB_END_OF_RECORDS, 0xB500}, {ERR_DUMP_TOO_LONG, 0xBF00},
        {ERR_NOT_SUPPORTED, 0xD900},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.code, c.value);
    EXPECT_STREQ(rgszErrMsg[ERR_READ_ONLY_FS >> 8], "");
}

TEST(ErrName, NamedUnnamedAndNoCode) {
    // VLIBCErrName knows more than the table: 0x8400 and 0xD900 have names here though the table
    // has none for them. Null comes back for the empty entry 47 (0x2F00), for low bits set
    // (0x0401), for a negative code and for index 255.
    const struct {
        int code;
        const char *name;
    } cases[] = {
        {0x0000, "ERR_SUCCESS"},
        {0x0400, "ERR_LOCK_FAILED"},
        {0x9000, "ERR_YP_BIND"},
        {0x8400, "ERR_READ_ONLY_FS"},
        {0x9700, "ERR_FORK_FAILED"},
        {0xD900, "ERR_NOT_SUPPORTED"},
        {0x2F00, nullptr},
        {0x0401, nullptr},
        {-256, nullptr},
        {0xFF00, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        if (c.name)
            EXPECT_STREQ(VLIBCErrName(c.code), c.name);
        else
            EXPECT_EQ(VLIBCErrName(c.code), nullptr);
    }
}

// The library's own failures keep the errno they came with; a code set by a
// caller has none, whatever errno holds.
TEST(ErrErrno, KeptFromTheFailureAndClearedBySet) {
    char buf[8];
    // Cleared so that the ENOENT read below must come from the failed open.
    errno = 0;
    ASSERT_EQ(VLIBCFileGetKeyValue("/nonexistent/x", "k", buf, sizeof buf, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCErrGetErrno(), ENOENT);
    // A nonzero errno would show up at once if the setter copied it; the setter must also leave
    // errno itself alone.
    errno = EACCES;
    VLIBCErrSetEx(ERR_OPEN_FAILED, "x", 1);
    EXPECT_EQ(VLIBCErrGetErrno(), 0);
    EXPECT_EQ(errno, EACCES);
    ASSERT_EQ(VLIBCFileGetKeyValue("/nonexistent/x", "k", buf, sizeof buf, 0), -1);
    VLIBCErrSet(ERR_LOCK_FAILED);
    EXPECT_EQ(VLIBCErrGetErrno(), 0);
}

// The record holds what the separate readers give, read at one moment.
TEST(ErrRecord, HoldsCodeFileLineAndErrnoOfTheLastFailure) {
    char buf[8];
    ASSERT_EQ(VLIBCFileGetKeyValue("/nonexistent/x", "k", buf, sizeof buf, 0), -1);
    VLIBCErrRecord rec{};
    EXPECT_EQ(VLIBCErrGetRecord(&rec), ERR_OPEN_FAILED);
    EXPECT_EQ(rec.iCode, ERR_OPEN_FAILED);
    EXPECT_STREQ(rec.szFile, "file_get_key_value");
    EXPECT_EQ(rec.iLine, VLIBCErrorGetLine());
    EXPECT_EQ(rec.iErrno, ENOENT);

    static const char kFile[] = "file_get_key_value";
    VLIBCErrSetEx(0x0D00, kFile, 52);
    EXPECT_EQ(VLIBCErrGetRecord(&rec), 0x0D00);
    EXPECT_EQ(rec.szFile, kFile);
    EXPECT_EQ(rec.iLine, 52);
    EXPECT_EQ(rec.iErrno, 0);
    // rec still holds kFile and 52 here, so the null and zero read afterwards prove that both
    // fields are overwritten.
    VLIBCErrSet(ERR_LOCK_FAILED);
    EXPECT_EQ(VLIBCErrGetRecord(nullptr), ERR_LOCK_FAILED) << "null: the code alone";
    EXPECT_EQ(VLIBCErrGetRecord(&rec), ERR_LOCK_FAILED);
    EXPECT_EQ(rec.szFile, nullptr);
    EXPECT_EQ(rec.iLine, 0);
}

TEST(ErrPrint, PrintsNameEmptyLineOrNothing) {
    const struct {
        int code;
        const char *out;
    } cases[] = {
        {0x0100, "ERR_NOT_ENOUGH_MEMORY\n"},
        {0x0000, "ERR_SUCCESS\n"},
        {0x9000, "ERR_YP_BIND\n"},
        {0x2F00, "\n"}, // index 47: empty entry
        {0x0101, ""},   // low bits set
        {0xD900, ""},   // index 217: beyond the table
        {-256, ""},
    };
    for (const auto &c : cases) {
        VLIBCErrSet(c.code);
        EXPECT_EQ(capture_fd(1, [] { VLIBCErrPrint(); }), c.out) << std::hex << c.code;
    }
}

TEST(ErrLog, SetAppendsTextVerbatim) {
    vexotest::TempDir dir;
    std::string log = dir.file("log");
    VLIBCErrSet(0);
    // The percent signs must arrive as they are, so the text cannot have served as a format; each
    // call appends and adds its own LF.
    ASSERT_EQ(VLIBCErrLogSet(log.c_str(), "100% %s done"), 0);
    ASSERT_EQ(VLIBCErrLogSet(log.c_str(), "second"), 0);
    EXPECT_EQ(vexotest::read_file(log), "100% %s done\nsecond\n");
    EXPECT_EQ(VLIBCErrGet(), 0);
}

TEST(ErrLog, SetFailures) {
    vexotest::TempDir dir;
    std::string log = dir.file("log");
    const struct {
        const char *path, *text;
        int code;
    } cases[] = {
        {nullptr, "x", ERR_BAD_PARAMETERS},
        {log.c_str(), nullptr, ERR_BAD_PARAMETERS},
        {"/nonexistent-dir/log", "x", ERR_OPEN_FAILED},
    };
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCErrLogSet(c.path, c.text), -1);
        EXPECT_EQ(VLIBCErrGet(), c.code);
        EXPECT_STREQ(VLIBCErrorGetFile(), "error_log_set");
        EXPECT_GT(VLIBCErrorGetLine(), 0);
    }
    // The null-text case had a usable path, so this shows that the arguments are checked before
    // the log is created.
    EXPECT_FALSE(vexotest::path_exists(log));
}

TEST(ErrLog, SetReportsAFailedWrite) {
    // A file-size limit of 0 refuses every write that would grow the file.
    vexotest::TempDir dir;
    std::string log = dir.file("log");
    vexotest::write_file(log, "");
    // In a child, since the size limit and the ignored signal would otherwise stay in force for
    // later tests.
    pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ kills the process; ignored, it lets the write fail with an error the
        // library can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        VLIBCErrSet(0);
        // An exit status keeps eight bits, so the code is shifted down to its index; 99 marks a
        // call that did not fail. _exit also skips the destructor of dir, which belongs to the
        // parent.
        _exit(VLIBCErrLogSet(log.c_str(), "x") == -1 ? VLIBCErrGet() >> 8 : 99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), ERR_WRITE_FAILED >> 8);
    // A device is not a log file: it is not written at all.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCErrLogSet("/dev/full", "x"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

TEST(ErrLog, InitialEmptiesOrDoesNothing) {
    vexotest::TempDir dir;
    std::string log = dir.file("log");
    vexotest::write_file(log, "old contents\n");
    VLIBCErrSet(0);
    VLIBCErrLogInitial(log.c_str());
    EXPECT_EQ(vexotest::read_file(log), "");
    VLIBCErrLogInitial((dir.path() + "/missing/log").c_str());
    VLIBCErrLogInitial(nullptr);
    EXPECT_FALSE(vexotest::path_exists(dir.path() + "/missing"));
    EXPECT_EQ(VLIBCErrGet(), 0);
}

TEST(ErrorMisc, VolumeErrorAndBackTraces) {
    EXPECT_EQ(VLIBCVolGetErr(), 0);
    VLIBCVolISetErr(42);
    EXPECT_EQ(VLIBCVolGetErr(), 42);
    EXPECT_EQ(volerr, 42);
    VLIBCErrSetEx(0x0400, "x", 1);
    VLIBCErrorBackTracePrint();
    VLIBCErrorBackTraceLog();
    VLIBCErrorBackTracePanic();
    EXPECT_EQ(VLIBCErrGet(), 0x0400);
    EXPECT_EQ(gDiskErr, 0);
    EXPECT_EQ(gRaidErr, 0);
}

} // namespace
