// The register_globals switch with a failure injected at every system call
// of its two rewrites, in this process and, under strace, with the writer
// killed at each of them: the scripting configuration stays whole (its bytes,
// inode, owner and mode) and the settings file holds the new value only once
// its own rewrite is done.  Run in the sandbox, as root (owners).
#include <vexocore/conf.h>
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "conf/conf_support.hpp"
#include "support/fault.hpp"
#include "support/syscall_trace.hpp"
#include "support/test_support.hpp"

#include <ctime>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using vexotest::Call;
using vexotest::read_file;
using vexotest::run_shell;
using vexotest::write_file;

const std::string kInfo = "/etc/vexoinfo.conf";
const std::string kPhp = "/usr/vexo/etc/php.ini";
const std::string kInfoOld = "hostname=\"nas\"\nphpregisterglobal=\"no\"\n";
const std::string kInfoNew = "hostname=\"nas\"\nphpregisterglobal=\"yes\"\n";

// A configuration large enough to take several reads and writes.
std::string php_body() {
    std::string body;
    for (int i = 0; body.size() < 100 * 1024; ++i)
        body += "setting" + std::to_string(i) + " = " + std::string(30, 'a' + i % 26) + "\n";
    return body;
}
const std::string kBody = php_body();
const std::string kPhpOld = "; comment\n\nregister_globals = Off\n" + kBody;
const std::string kPhpNew = "register_globals = On\n" + kBody;

struct Snapshot {
    std::string bytes;
    struct stat st {};
};

Snapshot snap(const std::string &path) {
    Snapshot s;
    s.bytes = read_file(path);
    stat(path.c_str(), &s.st);
    return s;
}

void reset() {
    write_file(kInfo, kInfoOld);
    write_file(kPhp, kPhpOld);
    ASSERT_EQ(chown(kPhp.c_str(), 1234, 2345), 0);
    ASSERT_EQ(chmod(kPhp.c_str(), 02640), 0);
}

// Temporary files of either rewrite left in their directories.
std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const char *dir : {"/etc", "/usr/vexo/etc"}) {
        DIR *d = opendir(dir);
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.rfind("php.ini.", 0) == 0 || n.rfind("vexoinfo.conf.", 0) == 0)
                out.push_back(std::string(dir) + "/" + n);
        }
        closedir(d);
    }
    return out;
}

void remove_leftovers() {
    for (const std::string &p : leftovers())
        unlink(p.c_str());
}

// The configuration as it was, or wholly rewritten with its owner and mode.
void expect_php_whole(const Snapshot &before, bool rewritten, const std::string &what) {
    Snapshot now = snap(kPhp);
    if (rewritten) {
        EXPECT_TRUE(now.bytes == kPhpNew) << what << ": not the new configuration";
        EXPECT_NE(now.st.st_ino, before.st.st_ino) << what;
    } else {
        EXPECT_TRUE(now.bytes == before.bytes) << what << ": configuration changed";
        EXPECT_EQ(now.st.st_ino, before.st.st_ino) << what << ": configuration replaced";
    }
    EXPECT_EQ(now.st.st_uid, 1234u) << what;
    EXPECT_EQ(now.st.st_gid, 2345u) << what;
    EXPECT_EQ(now.st.st_mode & 07777, 02640u) << what;
}

class PhpConfReliability : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root (owners)";
        // The lock directory's check is remembered only once the directory
        // has been still for 2 seconds; until then every lock checks it again.
        // Let it settle first, so that each rewrite makes the same calls.
        ASSERT_EQ(VLIBCILockCheckDir(), 0);
        struct stat st;
        ASSERT_EQ(stat("/tmp/lock", &st), 0);
        while (time(nullptr) - st.st_ctim.tv_sec <= 2)
            usleep(100000);
        ASSERT_EQ(VLIBCILockCheckDir(), 0);
    }
};

// Every call of the fault table that a rewrite makes, failed in turn.  The
// first calls of each kind belong to the settings file's rewrite (counted by
// a plain VLIBCINFOSetKeyValue, which takes the same lock and writes the
// same line); a failure there changes nothing, a failure after it leaves
// the new setting with the old configuration.  Only the last sync of each
// rewrite, that of the directory after the rename, leaves its file new.
TEST_F(PhpConfReliability, InjectedFailureAtEveryCallInProcess) {
    const Call kinds[] = {Call::Open,   Call::Read,   Call::Write, Call::Fsync,
                          Call::Fchown, Call::Fchmod, Call::Rename};
    std::map<Call, int> settings_calls, all_calls;
    // The first use of the locks sets up their table: not counted.
    reset();
    ASSERT_EQ(VLIBCSetPHPConf(1), 0);
    reset();
    for (Call k : kinds)
        settings_calls[k] = -vexotest::calls(k);
    ASSERT_EQ(VLIBCINFOSetKeyValue("phpregisterglobal", "yes"), 0);
    for (Call k : kinds)
        settings_calls[k] += vexotest::calls(k);
    reset();
    for (Call k : kinds)
        all_calls[k] = -vexotest::calls(k);
    ASSERT_EQ(VLIBCSetPHPConf(1), 0);
    for (Call k : kinds)
        all_calls[k] += vexotest::calls(k);
    ASSERT_EQ(snap(kPhp).bytes, kPhpNew);
    for (Call k : kinds)
        EXPECT_GT(all_calls[k], settings_calls[k]) << vexotest::call_name(k);

    for (Call k : kinds) {
        int failed_php_rewrite = 0;
        for (int nth = 1; nth <= all_calls[k]; ++nth) {
            const std::string what = std::string(vexotest::call_name(k)) + " " +
                                     std::to_string(nth) + " of " + std::to_string(all_calls[k]);
            reset();
            Snapshot before = snap(kPhp);
            int r = 0;
            const std::string log = vexotest::capture_syslog([&] {
                vexotest::Inject fail(k, nth);
                r = VLIBCSetPHPConf(1);
                EXPECT_TRUE(fail.fired()) << what;
            });
            // A call with a fallback (a directory that can only be searched)
            // may fail without harm; then both rewrites are done.
            const bool in_settings = nth <= settings_calls[k];
            const bool settings_new =
                r == 0 || !in_settings || (k == Call::Fsync && nth == settings_calls[k]);
            const bool php_new = r == 0 || (k == Call::Fsync && nth == all_calls[k]);
            EXPECT_EQ(read_file(kInfo), settings_new ? kInfoNew : kInfoOld) << what;
            expect_php_whole(before, php_new, what);
            if (r != 0 && !in_settings) {
                EXPECT_STREQ(VLIBCErrorGetFile(), "conf_code_page_set") << what;
                ++failed_php_rewrite;
                // The configuration's own steps say which failed (which of
                // its two opens, the tests of a read-only directory show).
                const char *step = k == Call::Rename ? "rename to SZF_VEXO_PHP_CONF failed"
                                   : k == Call::Open ? "fopen(SZF_VEXO_PHP_CONF"
                                                     : nullptr;
                if (step) {
                    EXPECT_NE(log.find(std::string("VLIBCSetPHPConf(")), std::string::npos);
                    EXPECT_NE(log.find(step), std::string::npos) << what << ": " << log;
                }
            }
            EXPECT_EQ(leftovers(), std::vector<std::string>{}) << what;
            EXPECT_TRUE(vexotest::conf::lock_is_free_for_others()) << what;
            remove_leftovers();
        }
        EXPECT_GT(failed_php_rewrite, 0) << vexotest::call_name(k);
    }
}

// One traced call of the writer: its name and its number among the calls of
// that name.
struct Traced {
    std::string name;
    int nth;
};

// The writer's calls from the moment it opens the lock on, as strace lists
// them (the loader's and the sanitizer's start-up calls come before).
std::vector<Traced> writer_calls(const std::string &writer) {
    const std::string log = "/tmp/php_trace.log";
    run_shell("strace -qq -o " + log +
              " -e trace=openat,read,write,fsync,fchown,fchmod,close,renameat " + writer +
              " >/dev/null 2>&1");
    std::vector<Traced> out;
    std::map<std::string, int> count;
    bool started = false;
    const std::string text = read_file(log);
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        const std::string line = text.substr(pos, nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        const size_t paren = line.find('(');
        if (paren == std::string::npos)
            continue;
        const std::string name = line.substr(0, paren);
        const int nth = ++count[name];
        started = started || line.find("lock_vexoinfo") != std::string::npos;
        if (started)
            out.push_back({name, nth});
    }
    unlink(log.c_str());
    return out;
}

// What no in-process seam reaches: a failed close, and the writer killed at
// each call.  Whatever the point, the configuration is old or new and whole,
// and new only when the setting is new too.
TEST_F(PhpConfReliability, TracedCloseFailuresAndKills) {
    const std::string writer = PHP_CONF_WRITER " 1", traced = vexotest::kTraceEnv + writer;
    // A first run makes the lock files, so that every traced run makes the
    // same calls.
    reset();
    ASSERT_EQ(run_shell(writer), 0);
    reset();
    const std::vector<Traced> calls = writer_calls(traced);
    ASSERT_EQ(snap(kPhp).bytes, kPhpNew) << "the traced run succeeds";
    int renames = 0;
    for (const Traced &c : calls)
        renames += c.name == "renameat";
    ASSERT_EQ(renames, 2) << "one rename per rewrite";

    for (const Traced &c : calls) {
        for (bool kill : {false, true}) {
            if (!kill && c.name != "close")
                continue;
            const std::string what =
                c.name + " " + std::to_string(c.nth) + (kill ? " killed" : " EIO");
            reset();
            remove_leftovers();
            Snapshot before = snap(kPhp);
            const std::string inject = c.name + ":error=EIO" + (kill ? ":signal=SIGKILL" : "") +
                                       ":when=" + std::to_string(c.nth);
            int status = run_shell("strace -qq -o /dev/null -e trace=" + c.name +
                                   " -e inject=" + inject + " " + traced + " >/dev/null 2>&1");
            const std::string settings = read_file(kInfo);
            EXPECT_TRUE(settings == kInfoOld || settings == kInfoNew) << what << ": " << settings;
            const bool php_new = snap(kPhp).bytes == kPhpNew;
            expect_php_whole(before, php_new, what);
            if (php_new) {
                EXPECT_EQ(settings, kInfoNew) << what;
            }
            if (kill) {
                EXPECT_EQ(status, 128 + SIGKILL) << what;
            } else if (status == 0) {
                // A close that the writer does not depend on (the lock file's,
                // a finished reader's).
                EXPECT_TRUE(php_new) << what;
            } else {
                EXPECT_EQ(status, 1) << what;
                EXPECT_FALSE(php_new) << what;
                EXPECT_EQ(leftovers(), std::vector<std::string>{}) << what;
            }
        }
    }
    remove_leftovers();
}

} // namespace
