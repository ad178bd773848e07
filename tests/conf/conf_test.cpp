// The settings accessors against real files at the system's fixed paths; run
// in the sandbox, which gives every test process its own /etc and /tmp.
#include <vexocore/conf.h>
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "conf/conf_support.hpp"
#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

// What the library last asked of the terminal driver.  The pseudo-terminal
// driver forces 8 data bits, no parity and the receiver on whatever it is
// asked, so those bits can only be checked on the way in.
namespace {
struct {
    // The tests set this to 0 right before the call they examine, because their own tcsetattr
    // during setup is counted too. The other fields keep the latest request and mean nothing while
    // calls is 0.
    int calls = 0;
    int fd = -1;
    int action = -1;
    struct termios tio {};
} lastSet;

// The settings are copied, not pointed to, since the caller's structure may be a local that is
// gone by the time a test looks at lastSet.
void note_tcsetattr(int fd, int action, const struct termios *tio) {
    ++lastSet.calls;
    lastSet.fd = fd;
    lastSet.action = action;
    lastSet.tio = *tio;
}
// Every request of this program is watched.
[[maybe_unused]] const bool g_watching = (vexotest::watch_tcsetattr(note_tcsetattr), true);
} // namespace

namespace {

using vexotest::path_exists;
using vexotest::read_file;
using vexotest::run_shell;
using vexotest::shell_quote;
using vexotest::write_file;
using vexotest::conf::lock_is_free_for_others;
using vexotest::conf::LockHolder;

// The setters write this file, and the timeout and port readers take their values from it.
const std::string kInfo = "/etc/vexoinfo.conf";
// Capability flags and limits such as maxdisks and surveillance_camera_max come from here. The
// setters leave it alone, which the tool's test checks at its end.
const std::string kDefaults = "/etc.defaults/vexoinfo.conf";

// The result of remove is ignored, so a test may ask for a file that is already gone.
void remove_file(const std::string &path) {
    std::remove(path.c_str());
}

// The value files that the tests make under /tmp, removed before each test
// that uses them so that tests run in one process do not see each other's.
void clear_value_files() {
    // The names include directories that some tests leave behind, such as /tmp/k.tmp with an entry
    // inside, hence -r; -f accepts names that do not exist. KKKK* matches the file of the 70-byte
    // key. A failed ASSERT here returns from this helper only, and the calling test goes on.
    ASSERT_EQ(run_shell("cd /tmp && rm -rf k k.tmp j j.tmp spaced spaced.tmp empty empty.tmp "
                        "lines linked fits fits.tmp KKKK*"),
              0);
}

// Runs the command-line tool in a fresh process, so that its capability
// caches start empty, and returns its exit status.
int cli(const std::string &args, std::string *out = nullptr) {
    // The arguments are pasted into a shell command line, so a value with blanks or shell
    // characters has to go through shell_quote first. Standard error is dropped, which leaves out
    // with the tool's answer alone.
    return run_shell(std::string(VEXO_CLI) + " " + args + " 2>/dev/null", out);
}

// ---- Readers of the defaults file ------------------------------------------

TEST(ConfSupportGet, WhatCountsAsYes) {
    // The whole value has to be yes in whatever case: one letter short (f) or one too many (h) is
    // a no. Line c shows that blanks around the equals sign and at the end of an unquoted value
    // are not part of it, and i that a commented line does not define its key.
    write_file(kDefaults, "a=\"yes\"\n"
                          "b=\"YES\"\n"
                          "c = yEs \n"
                          "d=\"yes!!\"\n"
                          "e=\"no\"\n"
                          "f=\"ye\"\n"
                          "g=\n"
                          "h=\"yesx\"\n"
                          "#i=\"yes\"\n");
    const struct {
        const char *key;
        int answer;
    } cases[] = {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 0}, {"e", 0},
                 {"f", 0}, {"g", 0}, {"h", 0}, {"i", 0}, {"missing", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(VLIBCSupportGet(c.key), c.answer) << c.key;
    // A null key, a missing key and a missing file give the same 0 as a plain no, so a caller
    // cannot tell them apart.
    EXPECT_EQ(VLIBCSupportGet(nullptr), 0);
    remove_file(kDefaults);
    EXPECT_EQ(VLIBCSupportGet("a"), 0);
}

// Each run of the tool is a fresh process, so these are first answers of the
// cached accessors, one file content at a time.
TEST(ConfSupportCached, FirstAnswersInFreshProcesses) {
    // 5003 bytes, far longer than a yes needs, to show that supportraid still answers from the
    // start of the value.
    const std::string longYes = "yes" + std::string(5000, 'x');
    // The accessors do not share one rule. supportraid takes whatever begins with yes in either
    // case, so yesterday counts; supportsas ignores case but refuses yes!!; supportuart2 wants
    // lower case, and its row with 600 blanks before an x shows that text far behind the yes still
    // spoils it. A change that merges these comparisons would break rows here.
    const struct {
        const char *key;
        std::string line; // empty: the defaults file is missing
        int answer;
    } cases[] = {
        {"supportraid", "supportraid=\"Yes\"", 1},
        {"supportraid", "supportraid=\"YES\"", 1},
        {"supportraid", "supportraid=\"yesterday\"", 1},
        {"supportraid", "supportraid=\"" + longYes + "\"", 1},
        {"supportraid", "supportraid=\"ye\"", 0},
        {"supportraid", "supportraid=\"no\"", 0},
        {"supportraid", "supportraid=", 0},
        {"supportraid", "other=\"yes\"", 0},
        {"supportraid", "", 0},
        {"supportraidgroup", "supportraidgroup=\"yes\"", 1},
        {"supportraidgroup", "supportraid=\"yes\"", 0},
        {"supportuart2", "supportuart2=\"yes\"", 1},
        {"supportuart2", "supportuart2 = yes ", 1},
        {"supportuart2", "supportuart2=\"YES\"", 0},
        {"supportuart2", "supportuart2=\"yes" + std::string(600, ' ') + "x\"", 0},
        {"supportsas", "supportsas=\"YES\"", 1},
        {"supportsas", "supportsas=\"yes!!\"", 0},
        {"duoport", "duoport=\"yes\"", 1},
        {"duoport", "duoport=\"yes1\"", 0},
    };
    for (const auto &c : cases) {
        // The other rows put the key between two unrelated lines, so finding it does not depend on
        // its being first or last in the file.
        if (c.line.empty())
            remove_file(kDefaults);
        else
            write_file(kDefaults, "first=\"1\"\n" + c.line + "\nlast=\"2\"\n");
        // The tool follows the shell convention, where exit status 0 means yes and 1 means no, so
        // the answer is turned round here.
        EXPECT_EQ(cli(std::string("info support ") + c.key), c.answer ? 0 : 1)
            << c.key << " with " << c.line.substr(0, 40);
    }
}

// The only test that asks the cached accessors in this process.
TEST(ConfSupportCached, AnswerKeptForTheProcessButNotBeyond) {
    // The flags must be on before the first question, because the first answer is the one kept.
    // Another test asking in this process with other contents would get these answers, or spoil
    // them, depending on the order of the tests.
    write_file(kDefaults, "supportraid=\"Yes\"\nsupportraidgroup=\"yes\"\nsupportuart2=\"yes\"\n"
                          "supportsas=\"yes\"\nduoport=\"yes\"\n");
    EXPECT_EQ(VLIBCSupportRAID(), 1);
    EXPECT_EQ(VLIBCSupportRAIDGroup(), 1);
    EXPECT_EQ(VLIBCSupportUart2(), 1);
    EXPECT_EQ(VLIBCSupportSAS(), 1);
    EXPECT_EQ(VLIBCIsDuoport(), 1);

    write_file(kDefaults, "supportraid=\"no\"\nsupportraidgroup=\"no\"\nsupportuart2=\"no\"\n"
                          "supportsas=\"no\"\nduoport=\"no\"\n");
    EXPECT_EQ(VLIBCSupportRAID(), 1);
    // This accessor was not asked before the rewrite, yet it answers 1 while the flags in the file
    // now say no. Its answer therefore does not come from the file as it stands.
    EXPECT_EQ(VLIBCSupportPool(), 1);
    EXPECT_EQ(VLIBCSupportRAIDGroup(), 1);
    EXPECT_EQ(VLIBCSupportUart2(), 1);
    EXPECT_EQ(VLIBCSupportSAS(), 1);
    EXPECT_EQ(VLIBCIsDuoport(), 1);
    // The uncached reader sees the change at once.
    EXPECT_EQ(VLIBCSupportGet("supportsas"), 0);

    // Exit status 1 is the tool's no: a new process reads the rewritten file, so the kept answers
    // live in memory and not on disk.
    for (const char *key :
         {"supportraid", "supportraidgroup", "supportuart2", "supportsas", "duoport"})
        EXPECT_EQ(cli(std::string("info support ") + key), 1) << key;
}

TEST(ConfLimits, DiskAndLanPortCounts) {
    // One value is quoted, the other has blanks before the key and around the equals sign; both
    // forms must parse.
    write_file(kDefaults, "maxdisks=\"12\"\n maxlanport = 4 \n");
    EXPECT_EQ(VLIBCMaxDiskGet(), 12);
    EXPECT_EQ(VLIBCMaxLanPortGet(), 4);

    // 63 bytes and its NUL fit the reader's buffer; one more does not.
    write_file(kDefaults, "maxdisks=\"8" + std::string(61, ' ') + "x\"\nmaxlanport=\"2" +
                              std::string(63, '0') + "\"\n");
    // The value is 1 + 61 + 1 = 63 bytes and the number ends at the first blank, giving 8. The
    // other value is 1 + 63 = 64 bytes and needs 65 with its NUL, so the read fails and the answer
    // is 0 instead of a number cut short.
    EXPECT_EQ(VLIBCMaxDiskGet(), 8);
    EXPECT_EQ(VLIBCMaxLanPortGet(), 0);

    write_file(kDefaults, "other=\"1\"\n");
    // For these two readers 0 stands for a missing key as well as a missing file.
    EXPECT_EQ(VLIBCMaxDiskGet(), 0);
    EXPECT_EQ(VLIBCMaxLanPortGet(), 0);
    remove_file(kDefaults);
    EXPECT_EQ(VLIBCMaxDiskGet(), 0);
}

// ---- Readers of the settings file ------------------------------------------

TEST(ConfKVXTimeout, ReadWithItsDefault) {
    // A missing, empty, non-numeric, zero or negative value gives the default of 15. Key names are
    // case-sensitive, so KVXTIMEOUT is not found, and of two lines with the same key the first
    // wins: 30, not 40.
    const struct {
        std::string content;
        int timeout;
    } cases[] = {
        {"", 15},
        {"kvxtimeout=\"0\"\n", 15},
        {"kvxtimeout=\"abc\"\n", 15},
        {"kvxtimeout=\"-5\"\n", 15},
        {"kvxtimeout=\n", 15},
        {"kvxtimeout=\"30\"\n", 30},
        {"KVXTIMEOUT=\"30\"\n", 15},
        {"kvxtimeout=\"30\"\nkvxtimeout=\"40\"\n", 30},
    };
    for (const auto &c : cases) {
        write_file(kInfo, c.content);
        EXPECT_EQ(VLIBCConfGetKVXTimeout(), c.timeout) << c.content;
    }
    // A value too long to read is an error, not a reason for the default, and so is a missing
    // file. Contrast the empty file above, which gives 15. The error code tells the two failures
    // apart.
    write_file(kInfo, "kvxtimeout=\"" + std::string(1100, '1') + "\"\n");
    EXPECT_EQ(VLIBCConfGetKVXTimeout(), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    remove_file(kInfo);
    EXPECT_EQ(VLIBCConfGetKVXTimeout(), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

TEST(ConfSurveillance, SingleValues) {
    write_file(kDefaults, "surveillance_camera_max=\"16\"\n");
    write_file(kInfo, "surveillance_low_port=\"1000\"\nsurveillance_high_port=\"2000\"\n");
    // Starting at -1 makes a result of 0 visible as something the call wrote, which matters for
    // the missing keys below.
    int cams = -1, low = -1, high = -1;
    EXPECT_EQ(VLIBCConfSurvMaxCamGet(&cams), 0);
    EXPECT_EQ(cams, 16);
    EXPECT_EQ(VLIBCConfSurvLowPortGet(&low), 0);
    EXPECT_EQ(low, 1000);
    EXPECT_EQ(VLIBCConfSurvHighPortGet(&high), 0);
    EXPECT_EQ(high, 2000);

    // Missing keys read as 0.
    write_file(kDefaults, "");
    write_file(kInfo, "");
    EXPECT_EQ(VLIBCConfSurvMaxCamGet(&cams), 0);
    EXPECT_EQ(cams, 0);
    EXPECT_EQ(VLIBCConfSurvLowPortGet(&low), 0);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(VLIBCConfSurvHighPortGet(&high), 0);
    EXPECT_EQ(high, 0);

    // A value that does not fit 16 bytes is a failed read, as is a missing file.
    write_file(kInfo, "surveillance_low_port=\"1234567890123456\"\n");
    // The value has 16 digits and needs 17 bytes with its NUL. The 7 must survive, since a failed
    // read leaves the caller's variable untouched.
    low = 7;
    EXPECT_EQ(VLIBCConfSurvLowPortGet(&low), -1);
    EXPECT_EQ(low, 7);
    remove_file(kInfo);
    remove_file(kDefaults);
    EXPECT_EQ(VLIBCConfSurvHighPortGet(&high), -1);
    EXPECT_EQ(VLIBCConfSurvMaxCamGet(&cams), -1);

    EXPECT_EQ(VLIBCConfSurvMaxCamGet(nullptr), -1);
    EXPECT_EQ(VLIBCConfSurvLowPortGet(nullptr), -1);
    EXPECT_EQ(VLIBCConfSurvHighPortGet(nullptr), -1);
}

TEST(ConfSurveillance, PortRangeWithDefaults) {
    // The range reader also depends on the defaults file: near the end of this test, removing it
    // makes the call fail although the settings file is there.
    write_file(kDefaults, "surveillance_camera_max=\"8\"\n");
    // The pair is replaced as a whole. With low 0 and high 2000 the result is 55736 and 55863, not
    // 55736 and 2000, so a caller does not get one configured end mixed with one default end.
    const struct {
        std::string content;
        int low, high;
    } cases[] = {
        {"", 55736, 55863},
        {"surveillance_low_port=\"0\"\nsurveillance_high_port=\"2000\"\n", 55736, 55863},
        {"surveillance_low_port=\"-3\"\nsurveillance_high_port=\"2000\"\n", 55736, 55863},
        {"surveillance_low_port=\"1000\"\n", 55736, 55863},
        {"surveillance_low_port=\"1000\"\nsurveillance_high_port=\"2000\"\n", 1000, 2000},
        // Only a zero high port falls back; the range is not checked further.
        {"surveillance_high_port=\"-1\"\nsurveillance_low_port=\"1000\"\n", 1000, -1},
    };
    for (const auto &c : cases) {
        write_file(kInfo, c.content);
        int low = 0, high = 0;
        EXPECT_EQ(VLIBCConfSurvPortGet(&low, &high), 0) << c.content;
        EXPECT_EQ(low, c.low) << c.content;
        EXPECT_EQ(high, c.high) << c.content;
    }

    // These values must last through the failures that follow, as neither output is written unless
    // the call succeeds.
    int low = 1, high = 2;
    write_file(kInfo, "surveillance_high_port=\"12345678901234567\"\n");
    EXPECT_EQ(VLIBCConfSurvPortGet(&low, &high), -1);
    remove_file(kInfo);
    EXPECT_EQ(VLIBCConfSurvPortGet(&low, &high), -1);
    // The settings file is put back, empty, so that the missing defaults file is the sole cause of
    // the next failure; an empty settings file by itself would give the default range.
    write_file(kInfo, "");
    remove_file(kDefaults);
    EXPECT_EQ(VLIBCConfSurvPortGet(&low, &high), -1);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 2);
    EXPECT_EQ(VLIBCConfSurvPortGet(nullptr, &high), -1);
    EXPECT_EQ(VLIBCConfSurvPortGet(&low, nullptr), -1);
}

// ---- Setters ---------------------------------------------------------------

TEST(ConfSetters, WriteQuotedLinesAndReleaseTheLock) {
    // The file starts with a comment and a neighbouring key because the writer must keep both. An
    // existing key is changed in its place and a new one is appended at the end.
    write_file(kInfo, "# settings\nkvxtimeout=\"5\"\nhostname=\"nas\"\n");
    EXPECT_EQ(VLIBCConfSetKVXTimeout(20), 0);
    EXPECT_EQ(VLIBCINFOSetKeyValue("newkey", "a b"), 0);
    EXPECT_EQ(read_file(kInfo), "# settings\nkvxtimeout=\"20\"\nhostname=\"nas\"\n"
                                "newkey=\"a b\"\n");
    EXPECT_EQ(VLIBCConfGetKVXTimeout(), 20);

    // Needed for the read back below, because VLIBCConfSurvPortGet fails without the defaults
    // file.
    write_file(kDefaults, "surveillance_camera_max=\"8\"\n");
    EXPECT_EQ(VLIBCConfSurvPortSet(1000, 2000), 0);
    int low = 0, high = 0;
    EXPECT_EQ(VLIBCConfSurvPortGet(&low, &high), 0);
    EXPECT_EQ(low, 1000);
    EXPECT_EQ(high, 2000);
    EXPECT_NE(read_file(kInfo).find("surveillance_low_port=\"1000\"\n"
                                    "surveillance_high_port=\"2000\"\n"),
              std::string::npos);

    EXPECT_EQ(VLIBCINFORemoveKey("hostname"), 0);
    // Removing a key that is not there still returns 0, since the file ends up as asked. The error
    // code is what shows that nothing was removed, and the tool turns that into exit status 1.
    EXPECT_EQ(VLIBCINFORemoveKey("hostname"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    EXPECT_EQ(read_file(kInfo).find("hostname"), std::string::npos);

    // No settings file: nothing to remove from, and the writer says why.
    const std::string kept = read_file(kInfo);
    remove_file(kInfo);
    // Cleared so that the check below cannot be met by an error left over from the earlier calls.
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCINFORemoveKey("hostname"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // A failed removal must not create an empty settings file as a side effect.
    EXPECT_FALSE(path_exists(kInfo));
    write_file(kInfo, kept);

    // Every setter let go of the lock: this process holds nothing, and
    // another process gets it at once.
    EXPECT_EQ(rgslckList[0].fp, nullptr);
    EXPECT_EQ(rgslckList[0].cRef, 0);
    // The list is only this process's own record, and a descriptor left open could hold the lock
    // without it. The child opens the lock file afresh, so its flock conflicts with one still held
    // here.
    EXPECT_TRUE(lock_is_free_for_others());
}

TEST(ConfSetters, RefusedArgumentsLeaveTheFileAlone) {
    const std::string before = "kvxtimeout=\"5\"\nsurveillance_low_port=\"7\"\n";
    write_file(kInfo, before);
    // The writer puts values between double quotes, so what keeps its meaning there is refused:
    // the quote, the dollar sign, the backquote and the backslash, as well as a newline that would
    // start a second line. A trailing backslash would escape the closing quote. Keys must be
    // usable as shell variable names, which rules out a leading digit, a blank, an equals sign and
    // the empty name.
    const struct {
        const char *key;
        const char *value;
    } refused[] = {
        {nullptr, "v"},
        {"k", nullptr},
        // Lines that the shell would not read as one plain assignment.
        {"k", "a\"; reboot; \""},
        {"k", "$(reboot)"},
        {"k", "`reboot`"},
        {"k", "a\\"},
        {"k", "a\nb=c"},
        {"a b", "v"},
        {"a;reboot", "v"},
        {"1k", "v"},
        {"k=x", "v"},
        {"", "v"},
    };
    for (const auto &r : refused) {
        // Cleared for each row, so a row that fails without setting its error is noticed instead
        // of passing on the one before.
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCINFOSetKeyValue(r.key, r.value), -1) << (r.key ? r.key : "(null)");
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCINFORemoveKey(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // The setter refuses 0 where the reader would quietly turn a stored 0 into 15, so a caller
    // learns of the mistake at once.
    for (int bad : {0, -1}) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCConfSetKVXTimeout(bad), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
    // One negative port is enough to refuse the pair, whichever end it is, and nothing of the
    // other is written.
    EXPECT_EQ(VLIBCConfSurvPortSet(-1, 100), -1);
    EXPECT_EQ(VLIBCConfSurvPortSet(100, -1), -1);
    EXPECT_EQ(read_file(kInfo), before);
    EXPECT_EQ(rgslckList[0].fp, nullptr);
}

TEST(ConfSetters, ValuesReadBackThroughTheShell) {
    write_file(kInfo, "");
    // The characters in meta and the lone single quote mean something to a shell outside double
    // quotes but not inside, so they must be accepted and come back unchanged. The leading and
    // doubled blanks would be lost if the quotes were missing.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"plain", "value"},
        {"spaces", "  two  words"},
        {"empty", ""},
        {"equals", "a=b=c"},
        {"single", "it's"},
        {"meta", "a;b|c&d<e>f(g)h*?[x]~#!"},
        {"utf8", "caf\xc3\xa9"},
        {"tab", "a\tb"},
        {"lone_quote_start", "'"},
        {"long", std::string(5000, 'L')},
    };
    for (const auto &[key, value] : values)
        ASSERT_EQ(VLIBCINFOSetKeyValue(key.c_str(), value.c_str()), 0) << key;
    ASSERT_EQ(VLIBCConfSurvPortSet(1234, 5678), 0);
    for (const auto &[key, value] : values) {
        std::string out;
        EXPECT_EQ(run_shell(". " + kInfo + "; printf %s \"$" + key + "\"", &out), 0) << key;
        EXPECT_EQ(out, value) << key;
        // And the library's own reader agrees.
        std::string buf(value.size() + 1, 'z');
        EXPECT_EQ(VLIBCFileGetKeyValue(kInfo.c_str(), key.c_str(), buf.data(),
                                       static_cast<int>(buf.size()), 0),
                  static_cast<int>(buf.size()))
            << key;
        EXPECT_EQ(buf.c_str(), value) << key;
    }
    std::string out;
    EXPECT_EQ(
        run_shell(". " + kInfo + "; printf %s \"$surveillance_low_port-$surveillance_high_port\"",
                  &out),
        0);
    EXPECT_EQ(out, "1234-5678");
}

// The one slow test: 5 seconds of retries.
TEST(ConfSetters, LockHeldElsewhereFailsAfterFiveSeconds) {
    const std::string before = "kvxtimeout=\"5\"\n";
    write_file(kInfo, before);
    LockHolder holder;
    // The clock starts after LockHolder's constructor has returned, which waits for the child to
    // report the lock as taken. The measured time is therefore the setter's own waiting.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VLIBCINFOSetKeyValue("kvxtimeout", "9"), -1);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    // The lower bound proves that the setter went on retrying, with a little slack under 5
    // seconds; the upper one leaves room for a slow machine while still catching a call that
    // hangs.
    EXPECT_GE(waited, 4.9);
    EXPECT_LT(waited, 30.0);
    EXPECT_EQ(read_file(kInfo), before);
    EXPECT_EQ(rgslckList[0].fp, nullptr);

    // release() waits for the child to exit, and its lock goes with it, so the next setter cannot
    // meet the old lock.
    holder.release();
    EXPECT_EQ(VLIBCINFOSetKeyValue("kvxtimeout", "9"), 0);
    EXPECT_EQ(read_file(kInfo), "kvxtimeout=\"9\"\n");
}

// Writers in several processes at once: without the lock, one rename would
// drop another writer's line.
TEST(ConfReliability, ConcurrentSettersLoseNoUpdate) {
    // This line belongs to no writer. It must survive 40 rewrites, 4 processes with 10 keys each,
    // just like the keys themselves.
    write_file(kInfo, "base=\"1\"\n");
    constexpr int kWriters = 4, kEach = 10;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kEach; ++i) {
                std::string key = "w" + std::to_string(w) + "_" + std::to_string(i);
                failed += VLIBCINFOSetKeyValue(key.c_str(), std::to_string(i).c_str()) != 0;
            }
            // The number of failures is the exit status, at most 10, so it fits. _exit keeps the
            // child from running on into the parent's remaining tests and exit handlers.
            _exit(failed);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        // Under Linux's encoding -1 does not count as a normal exit, so a waitpid that fails
        // without filling in the status fails the check too.
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    char value[8];
    // The reader counts the NUL, so a one-character value gives 2.
    EXPECT_EQ(VLIBCFileGetKeyValue(kInfo.c_str(), "base", value, sizeof value, 0), 2);
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEach; ++i) {
            std::string key = "w" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_GT(VLIBCFileGetKeyValue(kInfo.c_str(), key.c_str(), value, sizeof value, 0), 0)
                << key;
            EXPECT_EQ(std::string(value), std::to_string(i)) << key;
        }
}

// ---- Temporary value files -------------------------------------------------

TEST(ConfTmpValue, PublishAndReadBack) {
    clear_value_files();
    // The four lines differ in what gets published: k is plain, empty has a quoted empty value,
    // spaced is unquoted with blanks around it, and novalue has nothing after the equals sign.
    write_file(kInfo, "k=\"8\"\nempty=\"\"\nspaced = a b \nnovalue=\n");
    write_file(kDefaults, "maxdisks=\"12\"\n");

    ASSERT_EQ(VLIBCInfoCopyKeyValToTmp("k"), 0);
    EXPECT_EQ(read_file("/tmp/k"), "8");
    // The value is written under the .tmp name and then renamed, so a reader of /tmp/k does not
    // see a half-written file. After success the temporary name must be gone.
    EXPECT_FALSE(path_exists("/tmp/k.tmp"));
    char buf[16];
    // The filling makes a missing terminator show up in the string comparison.
    std::memset(buf, 'z', sizeof buf);
    ASSERT_EQ(VLIBCInfoGetKeyValFromTmp("k", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "8");

    ASSERT_EQ(VLIBCInfoCopyKeyValToTmp("spaced"), 0);
    EXPECT_EQ(read_file("/tmp/spaced"), "a b");
    // fgets: at most size - 1 bytes.
    ASSERT_EQ(VLIBCInfoGetKeyValFromTmp("spaced", buf, 3), 0);
    EXPECT_STREQ(buf, "a ");

    // An empty value makes an empty file, which leaves the buffer alone.
    ASSERT_EQ(VLIBCInfoCopyKeyValToTmp("empty"), 0);
    EXPECT_EQ(read_file("/tmp/empty"), "");
    std::strcpy(buf, "kept");
    ASSERT_EQ(VLIBCInfoGetKeyValFromTmp("empty", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "kept");

    // fgets stops after a newline written there by someone else.
    write_file("/tmp/lines", "a\nb");
    ASSERT_EQ(VLIBCInfoGetKeyValFromTmp("lines", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "a\n");

    // Only the settings file is read.
    EXPECT_EQ(VLIBCInfoCopyKeyValToTmp("maxdisks"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    // A bare equals sign is a failure and publishes no file, unlike the quoted empty value above,
    // which makes an empty one.
    EXPECT_EQ(VLIBCInfoCopyKeyValToTmp("novalue"), -1);
    EXPECT_FALSE(path_exists("/tmp/maxdisks"));
    EXPECT_FALSE(path_exists("/tmp/novalue"));
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCInfoGetKeyValFromTmp("maxdisks", buf, sizeof buf), -1);
    // A value that was not published gives -1 without setting an error, so here the return value
    // has to be checked, not the error code.
    EXPECT_EQ(VLIBCErrGet(), 0);
}

TEST(ConfTmpValue, LimitsOfKeysAndValues) {
    clear_value_files();
    // A value of 64 bytes or more is not read.
    write_file(kInfo, "big=\"" + std::string(64, 'v') + "\"\nfits=\"" + std::string(63, 'v') +
                          "\"\n" + std::string(70, 'K') + "=\"long\"\n");
    EXPECT_EQ(VLIBCInfoCopyKeyValToTmp("big"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_MEMORY);
    ASSERT_EQ(VLIBCInfoCopyKeyValToTmp("fits"), 0);
    EXPECT_EQ(read_file("/tmp/fits"), std::string(63, 'v'));

    // Paths are cut at 63 bytes: a long key's file is named by its first 58.
    const std::string longKey(70, 'K');
    // /tmp/ takes 5 bytes and 58 of the key bring the path to 63. Writer and reader cut alike, so
    // the value is found again under the full key. Changing the length in one of them alone would
    // lose it.
    ASSERT_EQ(VLIBCInfoCopyKeyValToTmp(longKey.c_str()), 0);
    EXPECT_EQ(read_file("/tmp/" + longKey.substr(0, 58)), "long");
    char buf[16] = {};
    ASSERT_EQ(VLIBCInfoGetKeyValFromTmp(longKey.c_str(), buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "long");

    for (const char *key : {"../x", "a/b", "/etc/passwd", ".", ".."}) {
        // The key is really put into the file, so the refusal must come from its name and not from
        // a failed lookup, which would set ERR_KEY_NOT_FOUND.
        write_file(kInfo, std::string(key) + "=\"1\"\n");
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCInfoCopyKeyValToTmp(key), -1) << key;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << key;
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCInfoGetKeyValFromTmp(key, buf, sizeof buf), -1) << key;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << key;
    }
    // From /tmp the key ../x would lead to /x, so neither that file nor its temporary one may have
    // appeared.
    EXPECT_FALSE(path_exists("/x"));
    EXPECT_FALSE(path_exists("/x.tmp"));
    EXPECT_EQ(VLIBCInfoCopyKeyValToTmp(nullptr), -1);
    EXPECT_EQ(VLIBCInfoGetKeyValFromTmp(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCInfoGetKeyValFromTmp("k", nullptr, 4), -1);
    EXPECT_EQ(VLIBCInfoGetKeyValFromTmp("k", buf, 0), -1);
    EXPECT_EQ(VLIBCInfoGetKeyValFromTmp("k", buf, -1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(ConfTmpValue, PlantedLinksAreNotFollowed) {
    clear_value_files();
    write_file(kInfo, "k=\"8\"\n");
    vexotest::TempDir dir;
    const std::string victim = dir.file("victim");
    write_file(victim, "precious");

    // A link at the temporary path is removed, not written through; one at
    // the value path is replaced.
    ASSERT_EQ(symlink(victim.c_str(), "/tmp/k.tmp"), 0);
    ASSERT_EQ(symlink(victim.c_str(), "/tmp/k"), 0);
    ASSERT_EQ(VLIBCInfoCopyKeyValToTmp("k"), 0);
    EXPECT_EQ(read_file(victim), "precious");
    struct stat st;
    // lstat looks at the entry itself. stat would follow a link that was left in place and report
    // the victim, which is a regular file as well.
    ASSERT_EQ(lstat("/tmp/k", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file("/tmp/k"), "8");

    // The reader does not follow a link planted at the value path either.
    ASSERT_EQ(symlink(victim.c_str(), "/tmp/linked"), 0);
    char buf[16] = "kept";
    EXPECT_EQ(VLIBCInfoGetKeyValFromTmp("linked", buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "kept");

    // What cannot be removed fails the call, logged, and nothing changes.
    ASSERT_EQ(mkdir("/tmp/k.tmp", 0755), 0);
    ASSERT_EQ(mkdir("/tmp/k.tmp/sub", 0755), 0);
    write_file(kInfo, "k=\"9\"\n");
    EXPECT_EQ(VLIBCInfoCopyKeyValToTmp("k"), -1);
    EXPECT_EQ(read_file("/tmp/k"), "8");
}

// ---- Diagnostics -----------------------------------------------------------

// The library never opens the log itself; a program that asks for a copy on
// standard error sees its lines there.
TEST(ConfDiagnostics, FailuresAreLoggedWithTheirSource) {
    clear_value_files();
    // The rows run in this order and build on each other's files. The first removes the defaults
    // file, which the next two rely on; later a directory stands in for the settings file for
    // three rows, until the first /tmp row removes it. A new row has to fit the state left by the
    // one before.
    const struct {
        const char *expected;
        std::function<void()> action;
    } cases[] = {
        {"conf_maxdisks_get:",
         [] {
             remove_file(kDefaults);
             VLIBCMaxDiskGet();
         }},
        {"Failed to VLIBCFileGetKeyValue(/etc.defaults/vexoinfo.conf,maxlanport)",
         [] { VLIBCMaxLanPortGet(); }},
        {"Get surveillance max camera count failed.",
         [] {
             int n;
             VLIBCConfSurvMaxCamGet(&n);
         }},
        {"conf_surv_port_get:", [] { VLIBCConfSurvPortGet(nullptr, nullptr); }},
        {"Parameters error.", [] { VLIBCConfSurvPortSet(-1, 0); }},
        {"Get surveillance high port failed.",
         [] {
             int n;
             remove_file(kInfo);
             VLIBCConfSurvHighPortGet(&n);
         }},
        // A directory in place of the settings file makes the writer fail at once.
        {"VLIBCConfSetKVXTimeout(",
         [] {
             mkdir(kInfo.c_str(), 0755);
             VLIBCConfSetKVXTimeout(9);
         }},
        {"Failed to set key value kvxtimeout", [] { VLIBCConfSetKVXTimeout(9); }},
        {"Set surveillance port range failed.", [] { VLIBCConfSurvPortSet(1, 2); }},
        {"failed to create/truncate file /tmp/k.tmp",
         [] {
             // The directory has to go first, or write_file could not make a regular file at that
             // path.
             rmdir(kInfo.c_str());
             write_file(kInfo, "k=\"1\"\n");
             mkdir("/tmp/k.tmp", 0755);
             mkdir("/tmp/k.tmp/d", 0755);
             VLIBCInfoCopyKeyValToTmp("k");
         }},
        {"failed to rename /tmp/j.tmp to /tmp/j",
         [] {
             write_file(kInfo, "j=\"1\"\n");
             // Here the temporary file can be written, but a file cannot be renamed over a
             // directory, so the call gets as far as its last step and fails there.
             mkdir("/tmp/j", 0755);
             mkdir("/tmp/j/d", 0755);
             VLIBCInfoCopyKeyValToTmp("j");
         }},
    };
    for (const auto &c : cases) {
        std::string err = vexotest::capture_syslog(c.action);
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.expected << " in: " << err;
    }
}

// ---- Second serial port ----------------------------------------------------

TEST(ConfUart2, SetsUpAPseudoTerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    // The starting state is the opposite of what the function should set: 7 bits, parity, two stop
    // bits, hardware flow control, another speed and line editing on. A setting the function
    // forgot would otherwise go unnoticed.
    before.c_iflag = ICRNL | IXON | INPCK;
    before.c_oflag = OPOST | ONLCR;
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
    before.c_cflag &= ~(CREAD | CLOCAL);
    before.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    cfsetispeed(&before, B115200);
    cfsetospeed(&before, B115200);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    // Read back because the driver need not keep everything it was asked for. The comparisons at
    // the end use what it really kept, and the checks that follow make sure there is something
    // left to clear.
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_EQ(before.c_cflag & (CSTOPB | CRTSCTS | CLOCAL),
              static_cast<tcflag_t>(CSTOPB | CRTSCTS));
    ASSERT_NE(before.c_lflag, 0u);

    lastSet.calls = 0;
    EXPECT_EQ(VLIBCConfigUart2(slave), 0);
    ASSERT_EQ(lastSet.calls, 1);
    EXPECT_EQ(lastSet.fd, slave);
    EXPECT_EQ(lastSet.action, TCSANOW);
    EXPECT_EQ(lastSet.tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(lastSet.tio.c_cflag & PARENB, 0u);
    EXPECT_EQ(lastSet.tio.c_cflag & CREAD, static_cast<tcflag_t>(CREAD));

    // And what the driver kept.
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(cfgetispeed(&after), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(after.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(after.c_cflag & HUPCL, static_cast<tcflag_t>(HUPCL)); // not the function's business
    EXPECT_EQ(after.c_lflag, 0u);
    // Input and output processing must come through unchanged, so the function has to start from
    // the current settings and not from an empty structure.
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    close(slave);
    close(master);
}

TEST(ConfUart2, BadDescriptors) {
    lastSet.calls = 0;
    // A negative descriptor is turned away before a request is made, whereas the open descriptor
    // below gets as far as tcsetattr and still returns 0.
    EXPECT_EQ(VLIBCConfigUart2(-1), -1);
    EXPECT_EQ(lastSet.calls, 0);

    // Not a terminal: the settings are made from nothing and their refusal
    // is ignored.
    int fd = open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(VLIBCConfigUart2(fd), 0);
    close(fd);
    ASSERT_EQ(lastSet.calls, 1);
    EXPECT_EQ(lastSet.tio.c_iflag, 0u);
    EXPECT_EQ(lastSet.tio.c_oflag, 0u);
    EXPECT_EQ(lastSet.tio.c_lflag, 0u);
    // On Linux the speed is kept in c_cflag too, so its bits are masked out here and checked
    // separately below. The comparison is exact: no flag beyond these three may be set.
    EXPECT_EQ(lastSet.tio.c_cflag & ~static_cast<tcflag_t>(CBAUD),
              static_cast<tcflag_t>(CS8 | CREAD | CLOCAL));
    EXPECT_EQ(cfgetospeed(&lastSet.tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&lastSet.tio), static_cast<speed_t>(B9600));
}

// ---- The command-line tool -------------------------------------------------

TEST(ConfCli, InfoCommands) {
    write_file(kInfo, "hostname=\"nas\"\n");
    write_file(kDefaults, "maxdisks=\"12\"\nsupportsas=\"no\"\nsupportfoo=\"YES\"\n");
    std::string out;
    EXPECT_EQ(cli("info get hostname", &out), 0);
    EXPECT_EQ(out, "nas\n");
    // The key exists, but in the defaults file, and info get looks in the settings file alone. Its
    // exit status is 1 with nothing printed.
    EXPECT_EQ(cli("info get maxdisks", &out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(cli("info default maxdisks", &out), 0);
    EXPECT_EQ(out, "12\n");
    EXPECT_EQ(cli("info support supportfoo"), 0);
    EXPECT_EQ(cli("info support supportsas"), 1);
    EXPECT_EQ(cli("info support nothing"), 1);

    EXPECT_EQ(cli("info set hostname " + shell_quote("big nas")), 0);
    EXPECT_EQ(cli("info set ntp_server pool"), 0);
    EXPECT_EQ(read_file(kInfo), "hostname=\"big nas\"\nntp_server=\"pool\"\n");
    EXPECT_EQ(cli("info rm hostname"), 0);
    EXPECT_EQ(cli("info rm hostname"), 1) << "a missing key is a negative answer, as for rm";
    EXPECT_EQ(read_file(kInfo), "ntp_server=\"pool\"\n");

    // Quoted for the shell so that the tool itself receives the dollar sign and refuses it. Status
    // 2 covers refused values, missing arguments and unknown commands, while 1 is kept for a
    // negative answer.
    EXPECT_EQ(cli("info set k " + shell_quote("$(id)")), 2);
    EXPECT_EQ(cli("info set k"), 2);
    EXPECT_EQ(cli("info frob k"), 2);
    EXPECT_EQ(cli("info"), 2);
    remove_file(kInfo);
    // Without the settings file the question cannot be answered at all, so this is 2 and not the 1
    // of a missing key.
    EXPECT_EQ(cli("info get hostname"), 2);
    EXPECT_EQ(read_file(kDefaults), "maxdisks=\"12\"\nsupportsas=\"no\"\nsupportfoo=\"YES\"\n");
}

} // namespace
