// The code-page settings and the register_globals switch against the real
// files at the system's fixed paths; run in the sandbox.
#include <vexocore/conf.h>
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/unicode.h>

#include "conf/conf_support.hpp"
#include "support/test_support.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vexotest::path_exists;
using vexotest::read_file;
using vexotest::write_file;
using vexotest::conf::lock_is_free_for_others;
using vexotest::conf::LockHolder;

// The calls under test take no path, so the tests share these files and leave them behind; each
// test must write the state it starts from.
const std::string kInfo = "/etc/vexoinfo.conf";
const std::string kSmb = "/usr/vexo/etc/smb.conf";
const std::string kPhp = "/usr/vexo/etc/php.ini";

// Kinds 1 and 3 read codepage and kind 4 reads codepage_mediaservice, with no fallback from one
// key to the other: kind 4 fails when only codepage is set. An empty value counts as a missing
// key.
TEST(ConfCodePageGet, ReadsTheKeyOfItsKind) {
    const struct {
        const char *settings;
        int kind;
        int result; // VLIBCCodePageGet's
        int page;   // stored; -1: VLIBCCodepageValueParse(kind, name) of the next
        const char *name;
        int code; // after a failure; -1: not checked
    } cases[] = {
        {"codepage=\"cht\"\n", 1, 0, -1, "cht", -1},
        {"codepage=\"CHT\"\n", 3, 0, -1, "cht", -1},
        {"codepage=\"enu\"\ncodepage_mediaservice=\"jpn\"\n", 4, 0, -1, "jpn", -1},
        {"codepage=\"enu\"\ncodepage_mediaservice=\"jpn\"\n", 1, 0, -1, "enu", -1},
        {"codepage=\"xyz\"\n", 1, -1, 0, nullptr, -1},
        {"codepage=\"enu\"\n", 4, -1, 0, nullptr, ERR_KEY_NOT_FOUND},
        {"codepage=\"12345678\"\n", 1, -1, 0, nullptr, ERR_NOT_ENOUGH_MEMORY},
        {"codepage=\"enu\"\n", 7, -1, 0, nullptr, ERR_BAD_PARAMETERS},
        {"codepage=\n", 1, -1, 0, nullptr, ERR_KEY_NOT_FOUND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " kind " + std::to_string(c.kind));
        write_file(kInfo, c.settings);
        // A value that no success can give, as pages are at least 0, so a store on a failing path
        // shows.
        int page = -12345;
        // Clears the code left by the row before, which could otherwise satisfy the check below.
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCCodePageGet(c.kind, &page), c.result);
        if (c.result == 0) {
            // The expected number comes from the parser with the same kind, because the kind takes
            // part in the translation as well as in the choice of key.
            EXPECT_EQ(page, VLIBCCodepageValueParse(c.kind, c.name));
            EXPECT_GE(page, 0);
        } else {
            EXPECT_EQ(page, -12345) << "nothing stored on failure";
            if (c.code >= 0) {
                EXPECT_EQ(VLIBCErrGet(), c.code);
            }
        }
    }
    // The file still holds the last row's empty codepage, which alone would give
    // ERR_KEY_NOT_FOUND; the code here shows that the null pointer is what gets reported.
    EXPECT_EQ(VLIBCCodePageGet(1, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // A missing file has a code of its own, distinct from that of a missing key.
    std::remove(kInfo.c_str());
    int page;
    EXPECT_EQ(VLIBCCodePageGet(1, &page), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

// Kind 3 can be read but not written. A name is matched without regard to case yet stored as given
// (ENU stays ENU), an existing key is replaced in its place, and a new one goes to the end.
TEST(ConfCodePageSet, WritesOnlyKnownNamesOfWritableKinds) {
    const std::string before = "hostname=\"nas\"\ncodepage=\"enu\"\n";
    const struct {
        int kind;
        const char *name;
        int result;
        std::string after;
        // Kinds 2 and 3 are logged by number, but kind 5 and an unknown name are logged by the
        // name. For a null name only the function's prefix is checked.
        const char *logged; // on failure
    } cases[] = {
        {1, "ENU", 0, "hostname=\"nas\"\ncodepage=\"ENU\"\n", nullptr},
        {4, "cht", 0, before + "codepage_mediaservice=\"cht\"\n", nullptr},
        {2, "enu", -1, before, "Bad parameter (2)."},
        {3, "enu", -1, before, "Bad parameter (3)."},
        {1, "xyz", -1, before, "Bad parameter (xyz)."},
        {5, "enu", -1, before, "Bad parameter (enu)."},
        {1, nullptr, -1, before, "conf_code_page_set ("},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + (c.name ? c.name : "(null)"));
        // Written anew for each row, so that a refused call can be checked against the exact
        // starting bytes.
        write_file(kInfo, before);
        int r = 0;
        std::string log = vexotest::capture_syslog([&] { r = VLIBCCodePageSet(c.kind, c.name); });
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(read_file(kInfo), c.after);
        if (c.result < 0) {
            EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
}

// The setter takes no lock: a writer holding lock_vexoinfo does not hold it
// up, so callers that may race take the lock themselves.
TEST(ConfCodePageSet, TakesNoLockAndReportsAFailedWrite) {
    write_file(kInfo, "codepage=\"enu\"\n");
    {
        // The inner scope frees the lock before the failure part below.
        LockHolder holder;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(VLIBCCodePageSet(1, "ger"), 0);
        // One second is well below the roughly 5 seconds that a call waiting for this lock spends
        // on retries, so a setter that began to lock would fail here.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  1.0);
    }
    EXPECT_EQ(read_file(kInfo), "codepage=\"ger\"\n");
    std::remove(kInfo.c_str());
    // A directory in the file's place makes the write fail even for root, whom permission bits
    // would not stop.
    ASSERT_EQ(mkdir(kInfo.c_str(), 0755), 0);
    std::string log = vexotest::capture_syslog([] { EXPECT_EQ(VLIBCCodePageSet(1, "enu"), -1); });
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // The error location names the lower function that failed, not the setter that was called.
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_set_key_value");
    EXPECT_NE(log.find("Failed to set key value (enu)."), std::string::npos) << log;
    // Asserted, because a directory left here would break the later tests that write this file.
    ASSERT_EQ(rmdir(kInfo.c_str()), 0);
}

// Only 932, 936, 949 and 950 among these values give 1, and the value must match whole: 95 and
// 9500 give 0. Quotes and a trailing carriage return are ignored, and a missing file or key gives
// 0. An empty first value also ends the search, so the 950 after it is not seen.
TEST(ConfCodePage, DoubleByteClientCodePage) {
    const struct {
        const char *smb; // null: no file
        int answer;
    } cases[] = {
        {"[global]\n\tclient code page = 950\n", 1},
        {"client code page=932\n", 1},
        {"client code page = 936\r\n", 1},
        {"client code page = \"949\"\n", 1},
        {"client code page = 850\n", 0},
        {"client code page = 9500\n", 0},
        {"client code page = 95\n", 0},
        {"[global]\nworkgroup = W\n", 0},
        // The first line of the key counts, in whatever section.
        {"[a]\nclient code page = 437\n[b]\nclient code page = 950\n", 0},
        {"client code page =\nclient code page = 950\n", 0},
        {nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.smb ? c.smb : "(no file)");
        if (c.smb)
            write_file(kSmb, c.smb);
        else
            std::remove(kSmb.c_str());
        EXPECT_EQ(VLIBCBlVLIBIsDByte(), c.answer);
    }
}

// ---- register_globals ------------------------------------------------------

struct PhpCase {
    const char *what;
    int enable;
    // Strings and not char pointers, because one row holds a NUL byte at which a pointer's text
    // would end.
    std::string before, after;
};

// Lines starting with '#' or ';' and blank ones are dropped, and a line that starts with
// register_globals is replaced whole. The match is a bare prefix: register_globalsX is replaced,
// while an indented line is kept. A last line without a newline stays without one.
TEST(ConfSetPHPConf, RewritesTheConfigurationByItsLineRules) {
    // After 1023 bytes the next one is where fgets with a 1024-byte buffer would begin its second
    // piece. Code that judged each piece as a line would drop ";tail" or rewrite the
    // register_globals there.
    const std::string a1023(1023, 'a');
    const PhpCase cases[] = {
        {"comments and blanks go", 1, ";comment\n\nregister_globals = Off\nmemory_limit = 8M\n",
         "register_globals = On\nmemory_limit = 8M\n"},
        {"off", 0, "register_globals = On\n# x\r\n\r\nmax = 1", "register_globals = Off\nmax = 1"},
        {"every register_globals line, not an indented one", 1,
         "register_globals=Off\n register_globals = Off\nregister_globalsX\nregister_global\n",
         "register_globals = On\n register_globals = Off\nregister_globals = On\n"
         "register_global\n"},
        {"no such line: none added", 1, "[PHP]\nengine = On\n", "[PHP]\nengine = On\n"},
        {"empty file", 1, "", ""},
        // A long line is one line: its tail is neither taken for a comment
        // nor for a setting of its own.
        {"long line with '#' at byte 1024", 1, "x=" + a1023 + "#tail\nb = 1\n",
         "x=" + a1023 + "#tail\nb = 1\n"},
        {"long line with ';' at byte 1024", 1, a1023 + ";tail\n", a1023 + ";tail\n"},
        {"long line with a blank tail", 1, a1023 + "\n" + a1023 + "\r\n",
         a1023 + "\n" + a1023 + "\r\n"},
        {"long line whose tail is register_globals", 0,
         a1023 + "register_globals = On\nregister_globals = On\n",
         a1023 + "register_globals = On\nregister_globals = Off\n"},
        {"long comment goes whole", 1, "#" + a1023 + "register_globals = On\nk = v\n", "k = v\n"},
        {"long register_globals line is replaced whole", 1,
         "register_globals = Off ; " + a1023 + "#x\nk = v\n", "register_globals = On\nk = v\n"},
        {"NUL bytes kept", 1, std::string("a = \0b\n", 7), std::string("a = \0b\n", 7)},
    };
    for (const PhpCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The starting value is neither yes nor no, so both settings must show up as a real
        // change.
        write_file(kInfo, "hostname=\"nas\"\nphpregisterglobal=\"maybe\"\n");
        write_file(kPhp, c.before);
        // An owner and group unlike the test's own, so that a replacement file which did not copy
        // them would be noticed.
        ASSERT_EQ(chown(kPhp.c_str(), 1234, 2345), 0);
        ASSERT_EQ(chmod(kPhp.c_str(), 0640), 0);
        struct stat old {};
        ASSERT_EQ(stat(kPhp.c_str(), &old), 0);
        EXPECT_EQ(VLIBCSetPHPConf(c.enable), 0);
        // Compared with == inside EXPECT_TRUE, so that a failure prints 80 bytes and not several
        // lines of a thousand.
        EXPECT_TRUE(read_file(kPhp) == c.after) << read_file(kPhp).substr(0, 80);
        EXPECT_EQ(read_file(kInfo), std::string("hostname=\"nas\"\nphpregisterglobal=\"") +
                                        (c.enable ? "yes" : "no") + "\"\n");
        struct stat now {};
        ASSERT_EQ(stat(kPhp.c_str(), &now), 0);
        // The old file still exists while its replacement is made, so the two cannot share an
        // inode number; an equal number means the file was edited in place.
        EXPECT_NE(now.st_ino, old.st_ino) << "replaced, not edited in place";
        EXPECT_EQ(now.st_uid, 1234u);
        EXPECT_EQ(now.st_gid, 2345u);
        // The mask drops the file type bits, which st_mode also carries.
        EXPECT_EQ(now.st_mode & 07777, 0640u);
        EXPECT_FALSE(path_exists(kPhp + ".tmp"));
    }
    EXPECT_TRUE(lock_is_free_for_others());
}

// The settings file is written before the configuration. A failure in the second step therefore
// leaves the new setting beside the old configuration, and a failure in the first leaves both as
// they were.
TEST(ConfSetPHPConf, FailuresAndWhatTheyLeave) {
    const std::string settings = "phpregisterglobal=\"no\"\n";
    const std::string ini = "register_globals = Off\n";

    // No configuration: the settings file is already written.
    write_file(kInfo, settings);
    std::remove(kPhp.c_str());
    // Needed for the check below that a missing configuration sets no code; a code left by an
    // earlier call would spoil it.
    VLIBCErrSet(0);
    std::string log = vexotest::capture_syslog([] { EXPECT_EQ(VLIBCSetPHPConf(1), -1); });
    EXPECT_NE(log.find("VLIBCSetPHPConf("), std::string::npos) << log;
    EXPECT_NE(log.find("fopen(SZF_VEXO_PHP_CONF, \"r\") failed"), std::string::npos) << log;
    EXPECT_EQ(VLIBCErrGet(), 0) << "no code of its own";
    EXPECT_EQ(read_file(kInfo), "phpregisterglobal=\"yes\"\n");
    EXPECT_FALSE(path_exists(kPhp));

    // A directory in place of the configuration.
    ASSERT_EQ(mkdir(kPhp.c_str(), 0755), 0);
    log = vexotest::capture_syslog([] { EXPECT_EQ(VLIBCSetPHPConf(0), -1); });
    EXPECT_NE(log.find("fopen(SZF_VEXO_PHP_CONF, \"r\") failed"), std::string::npos) << log;
    // Unlike a missing file, a directory does set a code, although the logged step is the same.
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "conf_code_page_set");
    ASSERT_EQ(rmdir(kPhp.c_str()), 0);

    // No temporary file beside the configuration (a read-only directory).
    write_file(kPhp, ini);
    // A bind mount of the directory on itself confines the read-only state to it, so the settings
    // file in /etc can still be written. Mode bits would not do, since root ignores them.
    ASSERT_EQ(mount("/usr/vexo/etc", "/usr/vexo/etc", nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    // A second call is needed because Linux ignores MS_RDONLY when a bind mount is first made; it
    // takes effect on a remount.
    ASSERT_EQ(mount(nullptr, "/usr/vexo/etc", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
              0)
        << std::strerror(errno);
    log = vexotest::capture_syslog([] { EXPECT_EQ(VLIBCSetPHPConf(0), -1); });
    // The configuration can still be read here, so the step that fails is the creation of the .tmp
    // file.
    EXPECT_NE(log.find("fopen(SZF_VEXO_PHP_CONF.tmp, \"w\") failed"), std::string::npos) << log;
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(read_file(kInfo), "phpregisterglobal=\"no\"\n");
    EXPECT_EQ(read_file(kPhp), ini);
    // Must come before the next write of the configuration, which would fail on the read-only
    // mount.
    ASSERT_EQ(umount("/usr/vexo/etc"), 0);

    // The settings file cannot be written: the configuration is not touched.
    write_file(kPhp, ini);
    std::remove(kInfo.c_str());
    ASSERT_EQ(mkdir(kInfo.c_str(), 0755), 0);
    log = vexotest::capture_syslog([] { EXPECT_EQ(VLIBCSetPHPConf(1), -1); });
    EXPECT_NE(log.find("Failed to set key value phpregisterglobal"), std::string::npos) << log;
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_set_key_value");
    // Still Off although On was asked for: the call gives up before it reaches the configuration.
    EXPECT_EQ(read_file(kPhp), ini);
    ASSERT_EQ(rmdir(kInfo.c_str()), 0);
    // Checked after all four failures, so a path that returned without unlocking would show here.
    EXPECT_TRUE(lock_is_free_for_others());
}

// The one slow test here: 5 seconds of retries.
TEST(ConfSetPHPConf, LockHeldElsewhereChangesNeitherFile) {
    // Any rewrite would drop the ";c" line and turn the setting to yes, so unchanged bytes prove
    // that neither file was rewritten.
    const std::string settings = "phpregisterglobal=\"no\"\n", ini = ";c\nregister_globals = Off\n";
    write_file(kInfo, settings);
    write_file(kPhp, ini);
    LockHolder holder;
    auto start = std::chrono::steady_clock::now();
    std::string log = vexotest::capture_syslog([] { EXPECT_EQ(VLIBCSetPHPConf(1), -1); });
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    EXPECT_NE(log.find("VLIBCSetPHPConf("), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to lock VEXOINFO"), std::string::npos) << log;
    // Slightly under the 5 seconds of retries to allow for timing; the upper limit is loose, so
    // that a slow machine does not fail the test.
    EXPECT_GE(waited, 4.9);
    EXPECT_LT(waited, 30.0);
    EXPECT_EQ(read_file(kInfo), settings);
    EXPECT_EQ(read_file(kPhp), ini);
}

// ---- The command-line tool -------------------------------------------------

struct CliRun {
    int status;
    std::string out;
};

// The arguments are pasted in as shell text, so a row does its own quoting, as '$(id)' does.
// Messages are thrown away; only status and stdout are judged.
CliRun vexocore(const std::string &args) {
    CliRun r;
    r.status = vexotest::run_shell(std::string(VEXO_CLI) + " " + args + " 2>/dev/null", &r.out);
    return r;
}

// Status 1 stands for an absent key or a held lock, 2 for bad arguments, an unknown language or a
// missing settings file. The rows share one file: "get 4" fails until "set 4 JPN" has added its
// key.
TEST(ConfCodePageCli, GetAndSet) {
    write_file(kInfo, "codepage=\"cht\"\n");
    // Taken from the library, so the tool must print the same number that a caller in this process
    // gets.
    const std::string cht = std::to_string(VLIBCCodepageValueParse(1, "cht")) + "\n";
    const std::string cht_mac = std::to_string(VLIBCCodepageValueParse(3, "cht")) + "\n";
    const struct {
        const char *args;
        int status;
        std::string out;
    } cases[] = {
        {"codepage get 1", 0, cht},
        {"codepage get 3", 0, cht_mac},
        {"codepage get 4", 1, ""},
        {"codepage get 0", 2, ""},
        {"codepage get 1x", 2, ""},
        {"codepage get", 2, ""},
        {"codepage set 4 JPN", 0, ""},
        {"codepage get 4", 0, std::to_string(VLIBCCodepageValueParse(4, "jpn")) + "\n"},
        {"codepage set 2 enu", 2, ""},
        {"codepage set 1 xyz", 2, ""},
        {"codepage set 1 '$(id)'", 2, ""},
        {"codepage set 1", 2, ""},
    };
    for (const auto &c : cases) {
        CliRun r = vexocore(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
    // Only the one accepted set left a trace; the refused ones changed nothing, and JPN kept its
    // case.
    EXPECT_EQ(read_file(kInfo), "codepage=\"cht\"\ncodepage_mediaservice=\"JPN\"\n");

    write_file(kInfo, "codepage=\"nonesuch\"\n");
    EXPECT_EQ(vexocore("codepage get 1").status, 2) << "no known language";
    {
        // The tool differs here from VLIBCCodePageSet, which writes while another process holds
        // the lock.
        LockHolder holder;
        EXPECT_EQ(vexocore("codepage set 1 enu").status, 1) << "the tool takes the lock";
    }
    // Under "vexocore lock vexoinfo" the lock is the tool's own.
    EXPECT_EQ(vexocore("lock vexoinfo -- " + std::string(VEXO_CLI) + " codepage set 1 enu").status,
              0);
    // The status alone could hide a command that did nothing; the file shows that the nested set
    // did write.
    EXPECT_EQ(read_file(kInfo), "codepage=\"enu\"\n");
    std::remove(kInfo.c_str());
    // A missing file gives 2, where a file without the key gave 1 above.
    EXPECT_EQ(vexocore("codepage get 1").status, 2);
    EXPECT_EQ(vexocore("codepage set 1 enu").status, 0) << "a missing settings file is created";
}

} // namespace
