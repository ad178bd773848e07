// Writers against a second local user: links, FIFOs and foreign files planted
// at their targets in world-writable directories, and creations killed half
// way.  Run in the sandbox as root, the attacker being uid 65534.
//
// The writers' refusals are their own: they do not lean on the kernel's
// fs.protected_symlinks or protected_regular (a global setting that a test
// may not change under the others).  The non-sticky world-writable directory
// is one where the kernel protects nothing whatever those settings are.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/proc.h>

#include "support/test_support.hpp"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using vexotest::as_attacker;
using vexotest::path_exists;
using vexotest::read_file;
using vexotest::run_shell;
using vexotest::shell_quote;
using vexotest::write_file;

// The names a writer may leave in dir: everything but directories (the lock
// directory, and the source and build trees that the sandbox binds in, which
// may lie under /tmp).
std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d)) {
            struct stat st;
            if (e->d_name[0] != '.' &&
                fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
                out.push_back(e->d_name);
        }
        closedir(d);
    }
    return out;
}

bool is_link(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct Writer {
    const char *name;
    int (*write)(const char *path);
    bool in_place; // writes into the file itself
};

// A bulk or section writer given the one pair k=v.
int with_pair(const char *path, int (*write)(const char *, SzHash *)) {
    SzHash *h = VLIBCSzHashAlloc(0);
    VLIBCSzHashSetValue(&h, "k", "v");
    int r = write(path, h);
    VLIBCSzHashFree(h);
    return r;
}

const Writer kWriters[] = {
    {"set", [](const char *p) { return VLIBCFileSetKeyValue(p, "k", "v", nullptr); }, false},
    {"remove", [](const char *p) { return VLIBCFileRemoveKey(p, "k"); }, false},
    {"append", [](const char *p) { return VLIBCFileAppendKey(p, "k", "v", nullptr); }, true},
    {"log", [](const char *p) { return VLIBCErrLogSet(p, "k=v"); }, true},
    {"add line after",
     [](const char *p) { return VLIBCFileAddLine(p, nullptr, "k=v", LINE_ADD_AFTER); }, true},
    {"set keys",
     [](const char *p) {
         return with_pair(
             p, [](const char *q, SzHash *h) { return VLIBCFileSetKeys(q, h, nullptr, nullptr); });
     },
     false},
    {"set pair",
     [](const char *p) {
         return with_pair(p,
                          [](const char *q, SzHash *h) { return VLIBCFileSetPair(q, h, nullptr); });
     },
     false},
    {"set section",
     [](const char *p) {
         return with_pair(p, [](const char *q, SzHash *h) {
             return VLIBCFileSetSection(q, "k", nullptr, h, nullptr);
         });
     },
     false},
    {"add section",
     [](const char *p) {
         return with_pair(
             p, [](const char *q, SzHash *h) { return VLIBCFileAddSection(q, "s", h, nullptr); });
     },
     true},
};

class HostileTarget : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root and a second user";
        ASSERT_EQ(run_shell("mkdir -p /etc/cron.d /shared && chmod 0777 /shared"), 0);
        write_file("/etc/secret", "k=s3cret\n");
        ASSERT_EQ(chmod("/etc/secret", 0600), 0);
    }
};

// Every writer refuses what an attacker planted, leaves it as it is, and
// never blocks: in the sticky /tmp and in a directory without the sticky bit.
TEST_F(HostileTarget, PlantsInWorldWritableDirectoriesAreRefused) {
    struct Plant {
        const char *what;
        const char *make; // run as the attacker; T is the target
        bool in_place_only;
    } plants[] = {
        {"link to a missing file", "ln -s /etc/cron.d/planted T", false},
        {"link to a root-only file", "ln -s /etc/secret T", false},
        {"fifo", "mkfifo T", false},
        {"file of the attacker", "echo k=mine > T", false},
    };
    for (const char *dir : {"/tmp", "/shared"}) {
        const std::string target = std::string(dir) + "/t.conf";
        for (const Plant &p : plants) {
            for (const Writer &w : kWriters) {
                std::string what = std::string(dir) + ", " + p.what + ", " + w.name;
                std::string make = p.make;
                make.replace(make.find('T'), 1, target);
                ASSERT_EQ(as_attacker(make), 0) << what;
                struct stat before;
                ASSERT_EQ(lstat(target.c_str(), &before), 0);
                VLIBCErrSet(0);
                alarm(5); // a FIFO opened the plain way would hang here
                EXPECT_EQ(w.write(target.c_str()), -1) << what;
                alarm(0);
                EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED) << what;
                struct stat after;
                ASSERT_EQ(lstat(target.c_str(), &after), 0) << what;
                EXPECT_EQ(after.st_ino, before.st_ino) << what << ": replaced";
                EXPECT_EQ(after.st_size, before.st_size) << what << ": written";
                EXPECT_FALSE(path_exists("/etc/cron.d/planted")) << what;
                EXPECT_EQ(read_file("/etc/secret"), "k=s3cret\n") << what;
                EXPECT_EQ(entries(dir), std::vector<std::string>{"t.conf"}) << what;
                ASSERT_EQ(unlink(target.c_str()), 0);
            }
        }
        // A second name of a root file, which an append would write into:
        // made by root here, as the kernel's protected_hardlinks keeps the
        // attacker from it on most machines.
        const std::string root_file = std::string(dir) + "/root.conf";
        write_file(root_file, "k=1\n");
        ASSERT_EQ(link(root_file.c_str(), target.c_str()), 0);
        for (const Writer &w : kWriters) {
            if (!w.in_place)
                continue;
            VLIBCErrSet(0);
            EXPECT_EQ(w.write(target.c_str()), -1) << dir << " hard link, " << w.name;
            EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
            EXPECT_EQ(read_file(root_file), "k=1\n");
        }
        ASSERT_EQ(unlink(target.c_str()), 0);
        ASSERT_EQ(unlink(root_file.c_str()), 0);
    }
}

// What is the caller's own (or root's) in a world-writable directory is
// written as ever, and a missing file is made there with its usual mode.
TEST_F(HostileTarget, OwnFilesInWorldWritableDirectoriesAreWritten) {
    mode_t old = umask(022);
    for (const char *dir : {"/tmp", "/shared"}) {
        const std::string target = std::string(dir) + "/t.conf";
        EXPECT_EQ(VLIBCFileSetKeyValue(target.c_str(), "k", "v", nullptr), 1) << dir;
        struct stat st;
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(VLIBCFileAppendKey(target.c_str(), "a", "1", nullptr), 1) << dir;
        EXPECT_EQ(VLIBCFileRemoveKey(target.c_str(), "k"), 1) << dir;
        EXPECT_EQ(read_file(target), "a=1\n");
        EXPECT_EQ(entries(dir), std::vector<std::string>{"t.conf"});
        ASSERT_EQ(unlink(target.c_str()), 0);
        EXPECT_EQ(VLIBCFileAppendKey(target.c_str(), "a", "1", nullptr), 1) << dir;
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        ASSERT_EQ(unlink(target.c_str()), 0);
    }
    umask(old);
}

// Where nobody else can write, a link is followed as before: a rewrite
// replaces the link by a regular file and leaves its destination, the append
// writes into the destination.  A dangling link is never created through.
TEST_F(HostileTarget, LinksInPrivateDirectoriesAreFollowed) {
    ASSERT_EQ(run_shell("rm -rf /etc/hl && mkdir -m 0755 /etc/hl"), 0);
    write_file("/etc/hl/real", "k=1\n");
    ASSERT_EQ(symlink("/etc/hl/real", "/etc/hl/link"), 0);
    EXPECT_EQ(VLIBCFileAppendKey("/etc/hl/link", "a", "2", nullptr), 1);
    EXPECT_EQ(read_file("/etc/hl/real"), "k=1\na=2\n");
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/hl/link", "k", "3", nullptr), 1);
    EXPECT_FALSE(is_link("/etc/hl/link"));
    EXPECT_EQ(read_file("/etc/hl/link"), "k=3\na=2\n");
    EXPECT_EQ(read_file("/etc/hl/real"), "k=1\na=2\n");

    ASSERT_EQ(symlink("/etc/hl/none", "/etc/hl/dangling"), 0);
    for (const Writer &w : kWriters) {
        if (std::string(w.name) == "remove")
            continue;
        VLIBCErrSet(0);
        EXPECT_EQ(w.write("/etc/hl/dangling"), -1) << w.name;
        EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED) << w.name;
        EXPECT_FALSE(path_exists("/etc/hl/none")) << w.name;
    }
    // A directory keeps the code each writer gives it.
    ASSERT_EQ(mkdir("/etc/hl/dir", 0755), 0);
    EXPECT_EQ(VLIBCFileAppendKey("/etc/hl/dir", "a", "1", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/hl/dir", "a", "1", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

// A missing file is made whole or not at all: a writer killed at any step
// of the creation leaves no file, empty or partial, at the target.
TEST_F(HostileTarget, KilledCreationLeavesNoTarget) {
    vexotest::TempDir dir;
    const std::string target = dir.file("new.conf");
    const std::string cli = "env ASAN_OPTIONS=detect_leaks=0 " + std::string(VEXO_CLI);
    struct Step {
        const char *call;
        const char *command;
    } steps[] = {
        {"write", " set "},    {"fsync", " set "},     {"linkat", " set "},
        {"write", " append "}, {"linkat", " append "},
    };
    for (const Step &s : steps) {
        int status = run_shell("strace -qq -o /dev/null -e trace=" + std::string(s.call) +
                               " -e inject=" + s.call + ":signal=SIGKILL " + cli + s.command +
                               shell_quote(target) + " k v >/dev/null 2>&1");
        EXPECT_EQ(status, 128 + SIGKILL) << s.call << s.command;
        EXPECT_FALSE(path_exists(target)) << s.call << s.command;
        for (const std::string &n : entries(dir.path()))
            unlink(dir.file(n).c_str());
    }
    EXPECT_EQ(run_shell(cli + " set " + shell_quote(target) + " k v"), 0);
    EXPECT_EQ(read_file(target), "k=v\n");
}

// Directories that are not world-writable but that another user can still
// write: the attacker's own directory, and a root directory writable by a
// group the attacker is in.  Links and foreign files planted there are
// refused by every writer, the pid file writer included.
TEST_F(HostileTarget, PlantsInDirectoriesOfOtherUsersAreRefused) {
    // The pid file writer sets no code: ERR_OPEN_FAILED stands for it.
    Writer pid_writer{"pid file",
                      [](const char *p) {
                          int r = VLIBCProcPidFileCreate(p);
                          if (r < 0)
                              VLIBCErrSet(ERR_OPEN_FAILED);
                          return r;
                      },
                      true};
    std::vector<Writer> writers(std::begin(kWriters), std::end(kWriters));
    writers.push_back(pid_writer);
    ASSERT_EQ(run_shell("rm -rf /home/att /srv/grp && mkdir -p /home/att /srv/grp && "
                        "chown 65534:65534 /home/att && chmod 0755 /home/att && "
                        "chown 0:2345 /srv/grp && chmod 0775 /srv/grp"),
              0);
    for (const char *dir : {"/home/att", "/srv/grp"}) {
        const std::string target = std::string(dir) + "/t.conf";
        for (const char *make : {"ln -s /etc/secret T", "ln -s /etc/cron.d/planted T"}) {
            for (const Writer &w : writers) {
                const std::string what = std::string(dir) + ", " + make + ", " + w.name;
                std::string cmd = make;
                cmd.replace(cmd.find('T'), 1, target);
                ASSERT_EQ(run_shell("setpriv --reuid=65534 --regid=65534 --groups=2345 sh -c " +
                                    shell_quote(cmd)),
                          0)
                    << what;
                VLIBCErrSet(0);
                alarm(5);
                EXPECT_EQ(w.write(target.c_str()), -1) << what;
                alarm(0);
                EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED) << what;
                EXPECT_TRUE(is_link(target)) << what;
                EXPECT_EQ(read_file("/etc/secret"), "k=s3cret\n") << what;
                EXPECT_FALSE(path_exists("/etc/cron.d/planted")) << what;
                ASSERT_EQ(unlink(target.c_str()), 0);
            }
        }
    }
    // In the attacker's own directory, the attacker's own file is theirs to
    // give: root rewrites it (a service account's settings), and it stays
    // theirs.  Another user's file there is not.
    ASSERT_EQ(as_attacker("echo k=1 > /home/att/own.conf"), 0);
    EXPECT_EQ(VLIBCFileSetKeyValue("/home/att/own.conf", "k", "2", nullptr), 1);
    EXPECT_EQ(read_file("/home/att/own.conf"), "k=2\n");
    struct stat st;
    ASSERT_EQ(stat("/home/att/own.conf", &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    write_file("/home/att/other.conf", "k=1\n");
    ASSERT_EQ(chown("/home/att/other.conf", 1234, 1234), 0);
    EXPECT_EQ(VLIBCFileAppendKey("/home/att/other.conf", "a", "1", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(read_file("/home/att/other.conf"), "k=1\n");
    ASSERT_EQ(run_shell("rm -rf /home/att /srv/grp"), 0);
}

// The path before the target's directory: a link or directory of another
// user on the way never leads into root's directories, however it is
// spelled; a link of that user into that user's own directory still works.
TEST_F(HostileTarget, LinksOnTheWayIntoRootDirectoriesAreRefused) {
    ASSERT_EQ(run_shell("rm -rf /tmp/x /shared/* && mkdir -m 0755 /tmp/x && chown 65534 /tmp/x"),
              0);
    ASSERT_EQ(as_attacker("mkdir /tmp/x/own && ln -s /etc /tmp/x/cache && "
                          "ln -s ../../etc /tmp/x/up && ln -s own /tmp/x/mine && "
                          "ln -s ../etc /shared/rel && ln -s /tmp/x/cache /shared/chain"),
              0);
    for (const char *path :
         {"/tmp/x/cache/app.conf", "/tmp/x/up/app.conf", "/tmp/x/../../etc/app.conf",
          "/shared/rel/app.conf", "/shared/chain/app.conf", "/tmp/x/cache/cron.d/app.conf"}) {
        for (const Writer &w : kWriters) {
            VLIBCErrSet(0);
            EXPECT_EQ(w.write(path), -1) << path << ", " << w.name;
            EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED) << path << ", " << w.name;
            EXPECT_EQ(VLIBCErrGetErrno(), ENOLINK) << path << ", " << w.name;
        }
        EXPECT_EQ(VLIBCProcPidFileCreate(path), -1) << path;
        EXPECT_FALSE(path_exists("/etc/app.conf")) << path;
        EXPECT_FALSE(path_exists("/etc/cron.d/app.conf")) << path;
    }
    EXPECT_EQ(VLIBCFileSetKeyValue("/tmp/x/mine/app.conf", "k", "v", nullptr), 1);
    EXPECT_EQ(read_file("/tmp/x/own/app.conf"), "k=v\n");
    // A loop of links ends.
    ASSERT_EQ(as_attacker("ln -s loop2 /tmp/x/loop1 && ln -s loop1 /tmp/x/loop2"), 0);
    EXPECT_EQ(VLIBCFileSetKeyValue("/tmp/x/loop1/app.conf", "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrGetErrno(), ELOOP);
    ASSERT_EQ(run_shell("rm -rf /tmp/x /shared/*"), 0);
}

// Setting times follows the writers' rule: never through a link that
// someone else can have planted, in /tmp or in a directory of another user.
TEST_F(HostileTarget, UTimeRefusesPlantedLinks) {
    ASSERT_EQ(run_shell("rm -rf /home/att && mkdir -p /home/att && chown 65534 /home/att"), 0);
    struct stat before;
    ASSERT_EQ(stat("/etc/secret", &before), 0);
    FileTimes t{};
    t.tsAccess.tv_sec = t.tsModify.tv_sec = 1000;
    for (const char *link : {"/tmp/u.link", "/home/att/u.link"}) {
        ASSERT_EQ(as_attacker(std::string("ln -s /etc/secret ") + link), 0);
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCFileUTime(link, FILE_UTIME_AMTIME, &t), -1) << link;
        EXPECT_EQ(VLIBCErrGet(), ERR_SYS_UNKNOWN) << link;
        EXPECT_EQ(VLIBCErrGetErrno(), ELOOP) << link;
        // The link's own times may be set.
        EXPECT_EQ(VLIBCFileUTime(link, FILE_UTIME_AMTIME | FILE_UTIME_NOFOLLOW, &t), 0) << link;
        struct stat after;
        ASSERT_EQ(stat("/etc/secret", &after), 0);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << link;
        ASSERT_EQ(unlink(link), 0);
    }
    // Root's own link in root's directory is followed as before.
    ASSERT_EQ(symlink("/etc/secret", "/etc/u.link"), 0);
    EXPECT_EQ(VLIBCFileUTime("/etc/u.link", FILE_UTIME_AMTIME, &t), 0);
    struct stat after;
    ASSERT_EQ(stat("/etc/secret", &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, 1000);
    ASSERT_EQ(unlink("/etc/u.link"), 0);
    ASSERT_EQ(run_shell("rm -rf /home/att"), 0);
}

// Temporary files are not handed on to the programs the caller starts.
TEST(TempFiles, CloseOnExec) {
    vexotest::TempDir dir;
    std::string tmpl = dir.file("t.XXXXXX");
    FILE *fp = VLIBCFileTempFileOpen(tmpl.data());
    ASSERT_NE(fp, nullptr);
    EXPECT_TRUE(fcntl(fileno(fp), F_GETFD) & FD_CLOEXEC);
    fclose(fp);
}

} // namespace
