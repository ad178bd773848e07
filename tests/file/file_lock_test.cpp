// Named locks, in the sandbox: every test gets its own /tmp/lock.
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vexotest::read_file;
using vexotest::run_shell;
using vexotest::write_file;

const LockEntry &row(uint32_t bit) {
    const LockEntry *r = rgslckList;
    while (r->iLockBit && r->iLockBit != bit)
        ++r;
    return *r;
}

// Whether another process could take the lock file exclusively right now.
bool free_for_others(const char *path) {
    return run_shell("flock -n -x " + vexotest::shell_quote(path) + " true") == 0;
}

// Shared now, for another process?
bool shared_for_others(const char *path) {
    return run_shell("flock -n -s " + vexotest::shell_quote(path) + " true") == 0;
}

int count_entries(const char *dir) {
    int n = 0;
    if (DIR *d = opendir(dir)) {
        while (struct dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

TEST(LockTable, RowsInTableOrderEndedByZero) {
    const uint32_t order[] = {0x800, 0x10, 0x20, 0x80, 0x100, 0x40, 0x200, 0x400};
    std::set<uint32_t> bits;
    int n = 0;
    for (; rgslckList[n].iLockBit; ++n) {
        const LockEntry &r = rgslckList[n];
        uint32_t want = n < 8 ? order[n] : 0x1000u << (n - 8);
        EXPECT_EQ(r.iLockBit, want) << n;
        EXPECT_EQ(std::strncmp(r.szPath, "/tmp/lock/lock_", 15), 0) << r.szPath;
        EXPECT_EQ(r.fp, nullptr);
        EXPECT_EQ(r.cRef, 0);
        bits.insert(r.iLockBit);
    }
    EXPECT_EQ(n, 28);
    EXPECT_EQ(bits.size(), 28u);
    EXPECT_STREQ(rgslckList[28].szPath, "");
    EXPECT_STREQ(rgslckList[0].szPath, "/tmp/lock/lock_vexoinfo");
    EXPECT_STREQ(rgslckList[26].szPath, "/tmp/lock/lock_sshd_refernce");
}

TEST(LockTable, NamedConstantsAreTheRowsBits) {
    const struct {
        uint32_t bit;
        const char *path;
    } named[] = {
        {VLIBC_LOCK_VEXOINFO, "lock_vexoinfo"},
        {VLIBC_LOCK_PW, "lock_pw"},
        {VLIBC_LOCK_GR, "lock_gr"},
        {VLIBC_LOCK_RC, "lock_rc"},
        {VLIBC_LOCK_HOST, "lock_host"},
        {VLIBC_LOCK_SMB, "lock_smb"},
        {VLIBC_LOCK_EXPORTS, "lock_exports"},
        {VLIBC_LOCK_NW, "lock_nw"},
        {VLIBC_LOCK_APPLE, "lock_apple"},
        {VLIBC_LOCK_SNMP, "lock_snmp"},
        {VLIBC_LOCK_WIN, "lock_win"},
        {VLIBC_LOCK_TAPEBKP, "lock_tapebkp"},
        {VLIBC_LOCK_CONNECT, "lock_connect"},
        {VLIBC_LOCK_USBIDMAP, "lock_usbidmap"},
        {VLIBC_LOCK_DUSERUID, "lock_duseruid"},
        {VLIBC_LOCK_DUSERGID, "lock_dusergid"},
        {VLIBC_LOCK_FSTAB, "lock_fstab"},
        {VLIBC_LOCK_HOTSWAP, "lock_hotswap"},
        {VLIBC_LOCK_SPACE, "lock_space"},
        {VLIBC_LOCK_TTYS1, "lock_ttys1"},
        {VLIBC_LOCK_SRVMGR, "lock_srvmgr"},
        {VLIBC_LOCK_VEXOMOUNT, "lock_vexomount"},
        {VLIBC_LOCK_LUNBKPTASK, "lock_lunbkptask"},
        {VLIBC_LOCK_LUNBKP_ENV, "lock_lunbkp_env"},
        {VLIBC_LOCK_PKG, "lock_pkg"},
        {VLIBC_LOCK_FTP_CURRLOG, "lock_ftp_currlog"},
        {VLIBC_LOCK_SSHD_REFERNCE, "lock_sshd_refernce"},
        {static_cast<uint32_t>(VLIBC_LOCK_SFTP_CURRLOG), "lock_sftp_currlog"}, // the sign bit
    };
    ASSERT_EQ(std::size(named), 28u);
    for (std::size_t i = 0; i < std::size(named); ++i) {
        EXPECT_EQ(rgslckList[i].iLockBit, named[i].bit) << named[i].path;
        EXPECT_EQ(std::string(rgslckList[i].szPath), std::string("/tmp/lock/") + named[i].path);
    }
}

TEST(Lock, NestedCountsAndRelease) {
    const LockEntry &v = row(0x800);
    VLIBCErrSet(0x1234);
    ASSERT_EQ(VLIBCFileLock(0x806, 5), 0);
    ASSERT_EQ(VLIBCFileLock(0x806, 5), 0);
    EXPECT_EQ(v.cRef, 2);
    EXPECT_EQ(v.iLockOp, 6);
    EXPECT_FALSE(free_for_others(v.szPath));
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
    EXPECT_EQ(v.cRef, 1);
    EXPECT_NE(v.fp, nullptr);
    EXPECT_FALSE(free_for_others(v.szPath));
    EXPECT_EQ(VLIBCFileUnlock(0x806), 0);
    EXPECT_EQ(v.cRef, 0);
    EXPECT_EQ(v.fp, nullptr);
    EXPECT_TRUE(free_for_others(v.szPath));
    // Not held: nothing to do, no error.
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
    EXPECT_EQ(VLIBCErrGet(), 0x1234);
}

TEST(Lock, SeveralAtOnceAllOrNone) {
    ASSERT_EQ(VLIBCFileLock(0x10836, 5), 0);
    for (uint32_t bit : {0x800u, 0x10u, 0x20u, 0x10000u}) {
        EXPECT_EQ(row(bit).cRef, 1) << bit;
        EXPECT_FALSE(free_for_others(row(bit).szPath)) << bit;
    }
    EXPECT_EQ(row(0x40).fp, nullptr);
    ASSERT_EQ(VLIBCFileUnlock(0x10836), 0);

    // With lock_gr held elsewhere the call takes nothing and keeps nothing.
    ASSERT_EQ(VLIBCFileLock(0x16, 5), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = open("/tmp/lock/lock_gr", O_RDONLY);
        flock(fd, LOCK_EX);
        pause();
        _exit(0);
    }
    while (free_for_others("/tmp/lock/lock_gr"))
        usleep(1000);
    EXPECT_EQ(VLIBCFileLock(0x10836, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_lock");
    EXPECT_EQ(row(0x10).cRef, 1); // held before the call, held as before
    EXPECT_EQ(row(0x20).fp, nullptr);
    for (uint32_t bit : {0x800u, 0x10000u}) {
        EXPECT_EQ(row(bit).fp, nullptr) << bit;
        EXPECT_TRUE(free_for_others(row(bit).szPath)) << bit;
    }
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(VLIBCFileUnlock(0x10), 0);
}

TEST(Lock, SharedThenExclusive) {
    const LockEntry &v = row(0x800);
    ASSERT_EQ(VLIBCFileLock(0x805, 5), 0);
    EXPECT_EQ(VLIBCFileLock(0x10806, 5), -1); // refused at once, not after 5 s
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    EXPECT_EQ(v.cRef, 1);
    EXPECT_EQ(row(0x10000).fp, nullptr);
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);

    // Every shared lock asked again exclusive is refused at once: counted
    // in, the caller would believe it excludes the others that share it.
    for (int held : {1, 5}) {
        for (int asked : {2, 6}) {
            ASSERT_EQ(VLIBCFileLock(0x800 | held, 0), 0);
            EXPECT_EQ(VLIBCFileLock(0x800 | asked, 0), -1) << held << " then " << asked;
            EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
            EXPECT_EQ(v.cRef, 1);
            EXPECT_EQ(v.iLockOp, held);
            EXPECT_TRUE(shared_for_others(v.szPath));
            EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
        }
    }
    // Exclusive asked again shared is counted in.
    ASSERT_EQ(VLIBCFileLock(0x802, 0), 0);
    ASSERT_EQ(VLIBCFileLock(0x805, 0), 0);
    EXPECT_EQ(v.cRef, 2);
    EXPECT_FALSE(shared_for_others(v.szPath));
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
}

// The refusal comes after a row of the same call was taken and another was
// counted in: both go back to what they were before the call.
TEST(Lock, RefusedUpgradeRestoresEveryRowOfTheCall) {
    ASSERT_EQ(VLIBCFileLock(0x25, 0), 0); // lock_gr shared, not blocking
    ASSERT_EQ(VLIBCFileLock(0x25, 0), 0);
    ASSERT_EQ(VLIBCFileLock(0x16, 0), 0); // lock_pw exclusive
    alarm(10);                            // a retry without limit would hang here
    EXPECT_EQ(VLIBCFileLock(0x10836, -1), -1);
    alarm(0);
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_lock");
    EXPECT_EQ(row(0x800).fp, nullptr);
    EXPECT_TRUE(free_for_others(row(0x800).szPath));
    EXPECT_EQ(row(0x10).cRef, 1);
    EXPECT_EQ(row(0x20).cRef, 2);
    EXPECT_EQ(row(0x20).iLockOp, 5);
    EXPECT_TRUE(shared_for_others(row(0x20).szPath));
    EXPECT_EQ(row(0x10000).fp, nullptr);
    EXPECT_EQ(VLIBCFileUnlock(0x30), 0);
    EXPECT_EQ(VLIBCFileUnlock(0x20), 0);
    EXPECT_EQ(row(0x20).fp, nullptr);
}

// A lock file whose descriptor was closed behind the table: the unlock and
// the close fail, and the row is released all the same.  Closes that fail
// in a reset or a close-all give -1 and set no code.
TEST(Lock, FailedUnlockOrCloseStillFreesTheRow) {
    ASSERT_EQ(VLIBCFileLock(0x806, 0), 0);
    close(fileno(row(0x800).fp));
    EXPECT_EQ(VLIBCFileUnlock(0x800), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_UNLOCK_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_unlock");
    EXPECT_EQ(row(0x800).fp, nullptr);
    EXPECT_EQ(row(0x800).cRef, 0);

    struct Release {
        const char *what;
        int (*call)();
    } releases[] = {
        {"reset", [] { return VLIBCFileResetLock(0); }},
        {"close all", [] { return VLIBCFileCloseLock(); }},
    };
    for (const Release &r : releases) {
        ASSERT_EQ(VLIBCFileLock(0x16, 0), 0) << r.what;
        ASSERT_EQ(VLIBCFileLock(0x16, 0), 0) << r.what;
        close(fileno(row(0x10).fp));
        VLIBCErrSet(0x1234);
        EXPECT_EQ(r.call(), -1) << r.what;
        EXPECT_EQ(VLIBCErrGet(), 0x1234) << r.what;
        EXPECT_EQ(row(0x10).fp, nullptr) << r.what;
        EXPECT_EQ(row(0x10).cRef, 0) << r.what;
    }
}

TEST(Lock, NoBitsAndBadTimeout) {
    EXPECT_EQ(VLIBCFileLock(6, 5), 0);
    EXPECT_EQ(VLIBCFileLock(0x806, -2), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    EXPECT_EQ(row(0x800).fp, nullptr);
}

TEST(Lock, ResetKeepsNamedAndClosesOthers) {
    ASSERT_EQ(VLIBCFileLock(0x806, 0), 0);
    ASSERT_EQ(VLIBCFileLock(0x806, 0), 0);
    ASSERT_EQ(VLIBCFileLock(0x816, 0), 0);
    EXPECT_EQ(row(0x800).cRef, 3);
    EXPECT_EQ(VLIBCFileResetLock(0x800), 0);
    EXPECT_EQ(row(0x800).cRef, 1);
    EXPECT_NE(row(0x800).fp, nullptr);
    EXPECT_EQ(row(0x10).fp, nullptr);
    EXPECT_EQ(row(0x10).cRef, 0);
    EXPECT_TRUE(free_for_others("/tmp/lock/lock_pw"));
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
    EXPECT_EQ(row(0x800).fp, nullptr);
}

TEST(Lock, ChildCloseLockKeepsParentsLocks) {
    ASSERT_EQ(VLIBCFileLock(0x806, 0), 0);
    pid_t child = fork();
    if (child == 0) {
        int r = VLIBCFileCloseLock();
        _exit(r == 0 && rgslckList[0].fp == nullptr && rgslckList[0].cRef == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(free_for_others("/tmp/lock/lock_vexoinfo"));
    EXPECT_EQ(VLIBCFileCloseLock(), 0);
    EXPECT_EQ(rgslckList[0].fp, nullptr);
    EXPECT_TRUE(free_for_others("/tmp/lock/lock_vexoinfo")); // closed: gone with the last fd
}

TEST(LockDir, RemadeWithModeAndAllFiles) {
    ASSERT_EQ(run_shell("rm -rf /tmp/lock"), 0);
    mode_t old = umask(022);
    ASSERT_EQ(VLIBCFileLock(0x806, 0), 0);
    umask(old);
    struct stat st {};
    ASSERT_EQ(lstat("/tmp/lock", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(count_entries("/tmp/lock"), 28);
    for (const LockEntry *r = rgslckList; r->iLockBit; ++r) {
        ASSERT_EQ(lstat(r->szPath, &st), 0) << r->szPath;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
    // A lock file with bytes in it is used as it is, never truncated.
    write_file("/tmp/lock/lock_pw", "keep");
    ASSERT_EQ(unlink("/tmp/lock/lock_gr"), 0);
    EXPECT_EQ(VLIBCILockCheckDir(), 0);
    EXPECT_EQ(read_file("/tmp/lock/lock_pw"), "keep");
    EXPECT_TRUE(vexotest::path_exists("/tmp/lock/lock_gr"));
}

// A directory that has stayed as it is is trusted without a listing; any
// change to its entries since, even with its mtime put back, is seen.
TEST(LockDir, ChangesAfterAnOldCheckAreSeen) {
    ASSERT_EQ(VLIBCILockCheckDir(), 0);
    usleep(2100000); // the directory's last change must be old enough to be trusted
    ASSERT_EQ(VLIBCILockCheckDir(), 0);
    struct stat st {};
    ASSERT_EQ(stat("/tmp/lock", &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};

    ASSERT_EQ(unlink("/tmp/lock/lock_space"), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, "/tmp/lock", times, 0), 0);
    ASSERT_EQ(VLIBCFileLock(0x400006, 0), 0);
    EXPECT_NE(row(0x400000).fp, nullptr);
    EXPECT_EQ(VLIBCFileUnlock(0x400000), 0);

    ASSERT_EQ(unlink("/tmp/lock/lock_win"), 0);
    ASSERT_EQ(mkfifo("/tmp/lock/lock_win", 0644), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, "/tmp/lock", times, 0), 0);
    alarm(10);
    EXPECT_EQ(VLIBCFileLock(0x806, 0), -1);
    alarm(0);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);

    ASSERT_EQ(run_shell("mv /tmp/lock /tmp/old && mkdir /tmp/lock && touch -r /tmp/old /tmp/lock"),
              0);
    EXPECT_EQ(VLIBCFileLock(0x806, 0), 0);
    EXPECT_EQ(count_entries("/tmp/lock"), 28);
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
}

// An unprivileged caller uses the lock files that root made (and may not
// write): every one of them must be recognised in the listing.
TEST(LockDir, UnprivilegedCallerUsesRootsFiles) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch users";
    mode_t old = umask(022);
    ASSERT_EQ(VLIBCILockCheckDir(), 0);
    umask(old);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        int all = 0;
        for (const LockEntry *r = rgslckList; r->iLockBit; ++r)
            all |= static_cast<int>(r->iLockBit);
        _exit(VLIBCFileLock(all | 5, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// An unprivileged caller locks in a directory it may search but not list.
TEST(LockDir, SearchableButNotReadable) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch users";
    ASSERT_EQ(VLIBCILockCheckDir(), 0);
    ASSERT_EQ(chmod("/tmp/lock", 0711), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        if (VLIBCFileLock(0x805, 0) != 0)
            _exit(1);
        _exit(shared_for_others("/tmp/lock/lock_vexoinfo") &&
                      !free_for_others("/tmp/lock/lock_vexoinfo")
                  ? 0
                  : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What stands in place of a lock file and is not a regular file makes every
// lock call fail, whatever it asks for.
TEST(LockDir, NotRegularLockFileFails) {
    struct Squat {
        const char *what;
        const char *make;
    } squats[] = {
        {"directory", "mkdir /tmp/lock/lock_rc"},
        {"fifo", "mkfifo /tmp/lock/lock_rc"},
        {"device", "mknod /tmp/lock/lock_rc c 1 3"},
        {"symlink to a file", "ln -s /etc/hostname /tmp/lock/lock_rc"},
        {"dangling symlink", "ln -s /etc/nothing-here /tmp/lock/lock_rc"},
    };
    for (const Squat &s : squats) {
        ASSERT_EQ(run_shell("rm -rf /tmp/lock/lock_rc && " + std::string(s.make)), 0) << s.what;
        alarm(10); // a FIFO opened the plain way would hang here
        EXPECT_EQ(VLIBCFileLock(0x806, 0), -1) << s.what;
        alarm(0);
        EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED) << s.what;
        EXPECT_STREQ(VLIBCErrorGetFile(), "file_lock_check_dir");
        EXPECT_EQ(rgslckList[0].fp, nullptr);
    }
    EXPECT_FALSE(vexotest::path_exists("/etc/nothing-here"));
    // The check stops at the first lock file it cannot make: the missing
    // ones after it in the table are not made.
    ASSERT_EQ(run_shell("rm -rf /tmp/lock/lock_rc /tmp/lock/lock_host && mkdir /tmp/lock/lock_rc"),
              0);
    EXPECT_EQ(VLIBCILockCheckDir(), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_FALSE(vexotest::path_exists("/tmp/lock/lock_host"));
}

// A directory that is there but cannot be opened (no descriptor left) fails
// the check as one that cannot be made.
TEST(LockDir, DirectoryThatCannotBeOpenedFails) {
    ASSERT_EQ(run_shell("rm -rf /tmp/lock && mkdir /tmp/lock"), 0);
    vexotest::Inject fail(vexotest::Call::Open, 1, vexotest::Repeat::FromNth, EMFILE);
    EXPECT_EQ(VLIBCILockCheckDir(), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_CREATE_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_lock_check_dir");
    EXPECT_EQ(fail.failures(), 2) << "the open, and again after mkdir found it there";
}

// A lock file this caller cannot open is left alone: the attempt is
// incomplete, the call fails when its time is spent and keeps nothing.
TEST(LockDir, UnopenableLockFileFailsTheCallAndKeepsNothing) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch users";
    ASSERT_EQ(VLIBCILockCheckDir(), 0);
    ASSERT_EQ(chmod("/tmp/lock/lock_pw", 0200), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        if (VLIBCFileLock(0x836, 0) != -1 || VLIBCErrGet() != ERR_LOCK_FAILED)
            _exit(1);
        for (const LockEntry *r = rgslckList; r->iLockBit; ++r)
            if (r->fp || r->cRef)
                _exit(2);
        _exit(free_for_others("/tmp/lock/lock_vexoinfo") ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(chmod("/tmp/lock/lock_pw", 0644), 0);
}

// Squats by an unprivileged user in the world-writable /tmp: a privileged
// caller must not follow them, create or truncate anything through them, or
// hang on them.
class LockSquat : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to squat as another user";
        ASSERT_EQ(run_shell("rm -rf /tmp/lock"), 0);
        write_file("/etc/victim", "precious\n");
        ASSERT_EQ(run_shell("mkdir -p /victimdir && chmod 0777 /victimdir"), 0);
    }
    static int as_nobody(const std::string &cmd) {
        return run_shell("setpriv --reuid=65534 --regid=65534 --clear-groups sh -c " +
                         vexotest::shell_quote(cmd));
    }
    void expect_untouched() {
        EXPECT_EQ(read_file("/etc/victim"), "precious\n");
        EXPECT_EQ(count_entries("/victimdir"), 0);
        EXPECT_FALSE(vexotest::path_exists("/etc/created-by-squat"));
    }
};

// What a squatter puts in place of the directory is moved aside, never
// followed: the lock is taken in a fresh directory of root's.
void expect_fresh_directory() {
    struct stat st {};
    ASSERT_EQ(lstat("/tmp/lock", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(LockSquat, DirectoryIsALink) {
    ASSERT_EQ(as_nobody("ln -s /victimdir /tmp/lock"), 0);
    EXPECT_EQ(VLIBCFileLock(0x806, 0), 0);
    expect_fresh_directory();
    expect_untouched();
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
}

TEST_F(LockSquat, LockFilesAreLinksOrFifos) {
    const char *plants[] = {
        "ln -s /etc/victim /tmp/lock/lock_vexoinfo",
        "ln -s /etc/created-by-squat /tmp/lock/lock_vexoinfo",
        "mkfifo /tmp/lock/lock_vexoinfo",
        "ln -s /etc/victim /tmp/lock/lock_sftp_currlog",
    };
    for (const char *plant : plants) {
        ASSERT_EQ(run_shell("rm -rf /tmp/lock"), 0);
        ASSERT_EQ(as_nobody("mkdir -m 0777 /tmp/lock && " + std::string(plant)), 0);
        alarm(10);
        EXPECT_EQ(VLIBCFileLock(0x806, 0), 0) << plant;
        alarm(0);
        expect_fresh_directory();
        expect_untouched();
        // The victim is not locked either.
        EXPECT_TRUE(free_for_others("/etc/victim"));
        EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
    }
}

} // namespace
