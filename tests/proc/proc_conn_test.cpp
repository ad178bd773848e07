// Connection counting over real service processes, the login check, and the
// file-server sessions read from a stand-in status program.  In the sandbox:
// /proc is that of its own pid namespace, /usr/vexo/bin and /tmp its own.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>
#include <vexocore/proc.h>

#include "proc/conn_support.hpp"
#include "support/fault.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>

namespace {

using conntest::install_status;
using conntest::Services;
using vexotest::read_file;
using vexotest::run_shell;
using vexotest::write_file;

int count_now() {
    int n = -1;
    EXPECT_EQ(VLIBCConnectionCountGet(&n), 0);
    return n;
}

// Each step starts more processes; the count follows the servers-do-not-
// count rule (2 Windows, 1 Apple, 1 FTP/SFTP) and the SSH rule.
TEST(ConnectionCount, CountsServiceProcessesBeyondTheServers) {
    Services s;
    EXPECT_EQ(count_now(), 0) << "nothing running";
    const struct {
        const char *name, *argv0;
        int n, expected;
    } steps[] = {
        {"smbd", "", 2, 0},
        {"afpd", "", 1, 0},
        {"ftpd", "", 1, 0},
        {"smbd", "", 3, 3},
        {"sftpd", "", 1, 4},             // an FTP/SFTP process
        {"sshd", "", 1, 4},              // a plain SSH login
        {"sshd", "internal-sftp", 1, 5}, // an SSH session of the internal SFTP server
        {"sshd", "sshd: /usr/libexec/internal-sftp", 1, 6},
        {"afpd", "", 2, 8},
        {"xsmbdx", "", 1, 9}, // the name holds "smbd"
        {"nmbd", "", 1, 9},
    };
    for (const auto &st : steps) {
        for (int i = 0; i < st.n; ++i)
            s.start(st.name, st.argv0);
        EXPECT_EQ(count_now(), st.expected)
            << "after " << st.n << " " << st.name << " " << st.argv0;
    }
    VLIBCErrSet(0);
    s.stop();
    EXPECT_EQ(count_now(), 0);
    EXPECT_EQ(VLIBCErrGet(), 0) << "success sets no code";
}

void write_defaults(const std::string &text) {
    ASSERT_EQ(run_shell("mkdir -p /etc.defaults"), 0);
    write_file("/etc.defaults/vexoinfo.conf", text);
}

// Without "maxservices" the limit is 32: 32 connections refuse one more
// login, but are within the limit; the limit is read once per process.
TEST(ConnectionLogin, DefaultLimitIs32AndIsReadOnce) {
    write_defaults("hostname=\"x\"\n");
    Services s;
    s.start_many("smbd", 2 + 31);
    EXPECT_EQ(VLIBCConnectionCountLogin(5, 1), 31);
    s.start("smbd");
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCConnectionCountLogin(5, 1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OP_FAILURE);
    EXPECT_STREQ(VLIBCErrorGetFile(), "proc_connection_count_login");
    EXPECT_EQ(VLIBCConnectionCountLogin(5, 0), 32);
    write_defaults("maxservices=\"100\"\n");
    EXPECT_EQ(VLIBCConnectionCountLogin(5, 1), -1) << "not read again";
    EXPECT_EQ(run_shell("flock -n /tmp/lock/lock_connect true"), 0) << "released";
}

TEST(ConnectionLogin, LimitFromTheDefaultsFile) {
    const struct {
        const char *file;
        int connections, login, expected;
    } cases[] = {
        {"maxservices=\"2\"\n", 1, 1, 1},    {"maxservices=\"2\"\n", 2, 1, -1},
        {"maxservices=\"2\"\n", 2, 0, 2},    {"maxservices=\"2\"\n", 3, 0, -1},
        {"maxservices=\"-5\"\n", 31, 1, 31}, // negative: 32
        {"maxservices=0\n", 0, 1, -1},       {"maxservices=0\n", 0, 0, 0},
    };
    for (const auto &c : cases) {
        // The limit is per process: each case asks in a child of its own.
        write_defaults(c.file);
        Services s;
        s.start_many("smbd", 2 + c.connections);
        pid_t pid = fork();
        if (pid == 0)
            _exit(VLIBCConnectionCountLogin(5, c.login) + 1);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status) - 1, c.expected)
            << c.file << " connections " << c.connections << " login " << c.login;
    }
}

// The check runs under lock_connect: held by another process it fails after
// the time limit, and waits for it within the limit.
TEST(ConnectionLogin, WaitsForLockConnect) {
    ASSERT_EQ(VLIBCFileLock(static_cast<int>(VLIBC_LOCK_CONNECT) | LOCK_EX, 0), 0);
    ASSERT_EQ(VLIBCFileUnlock(static_cast<int>(VLIBC_LOCK_CONNECT)), 0); // files made
    int fd = open("/tmp/lock/lock_connect", O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCConnectionCountLogin(0, 1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "proc_connection_count_login");
    std::thread release([fd] {
        usleep(300000);
        close(fd);
    });
    EXPECT_EQ(VLIBCConnectionCountLogin(3, 1), 0);
    release.join();
}

// Without a /proc to list, the count fails and leaves its output alone, and
// the login check reports a read failure.  Run in a child with a mount
// namespace of its own, /proc hidden under an empty tmpfs.
TEST(ConnectionCount, FailsWithoutProc) {
    pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/proc", nullptr, MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            _exit(77);
        int n = 12345;
        if (VLIBCConnectionCountGet(&n) != -1 || n != 12345)
            _exit(1);
        if (VLIBCConnectionCountLogin(5, 1) != -1 || VLIBCErrGet() != ERR_READ_FAILED)
            _exit(2);
        _exit(run_shell("flock -n /tmp/lock/lock_connect true") == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: count, 2: login check, 3: lock kept";
    EXPECT_EQ(count_now(), 0) << "this process still has its /proc";
}

// ---- Ending the sessions' processes ------------------------------------

TEST(DelConnOfSmb, SignalsOnlyTheFieldsThatArePids) {
    Services s;
    pid_t a = s.start("smbd"), b = s.start("smbd"), c = s.start("smbd");
    std::string list = std::to_string(a) + ",0,abc," + std::to_string(b);
    EXPECT_EQ(VLIBCDelConnOfSmb(list.c_str()), 4);
    for (pid_t p : {a, b}) {
        int status = 0;
        ASSERT_EQ(waitpid(p, &status, 0), p);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
    // "-1" would signal every process; "" is one empty field.
    const struct {
        const char *list;
        int fields;
    } none[] = {{"-1", 1}, {"", 1}, {",,", 3}, {"99999999999", 1}, {" -0", 1}};
    for (const auto &n : none)
        EXPECT_EQ(VLIBCDelConnOfSmb(n.list), n.fields) << n.list;
    EXPECT_EQ(waitpid(c, nullptr, WNOHANG), 0) << "untouched";
    EXPECT_EQ(VLIBCDelConnOfSmb(nullptr), -1);
}

// ---- Sessions from the status program ----------------------------------

const std::string kSessions = "100\tw1\tbob\t1.2.3.4\tdocs\n"
                              "200\tw2\tbob\t1.2.3.5\tmedia\n"
                              "300\tw3\tbobby\t1.2.3.6\tdocs\n"
                              "400\tbob\n" // too few fields
                              // A long line whose 1,024th byte starts a text
                              // that reads as a session of bob in docs.
                              "500\tx\t" +
                              std::string(1017, 'y') +
                              "777\tx\tbob\tx\tdocs\n"
                              "\n"
                              "900\tw9\tbob\t1.2.3.9\tdocs\n"; // after the end of the list

std::string pids_of(const char *name, int by_share, size_t size = 64) {
    char buf[64];
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(VLIBCGetConnPidOfSmb(name, by_share, buf, size), 0);
    if (size == 0) {
        EXPECT_EQ(buf[0], 'Z') << "a buffer of 0 bytes is not written";
        return "";
    }
    return buf;
}

TEST(GetConnPidOfSmb, ListsThePidsOfAUserOrShare) {
    install_status(kSessions);
    EXPECT_EQ(pids_of("bob", 0), "100,200");
    EXPECT_EQ(pids_of("docs", 1), "100,300");
    EXPECT_EQ(pids_of("media", 1), "200");
    EXPECT_EQ(pids_of("carol", 0), "");
    EXPECT_EQ(pids_of("bob", 0, 4), "100") << "cut to the buffer";
    EXPECT_EQ(pids_of("bob", 0, 6), "100,2");
    EXPECT_EQ(pids_of("bob", 0, 1), "");
    EXPECT_EQ(pids_of("bob", 0, 0), "");
    EXPECT_EQ(read_file(conntest::kArgsLog).substr(0, 23), "2\n[-u]\n[bob]\n2\n[-S]\n[do");
}

TEST(GetConnPidOfSmb, LastLineWithoutLfAndMissingProgram) {
    install_status("100\tw\tbob\th\tdocs\n200\tw\tann\th\tdocs");
    EXPECT_EQ(pids_of("docs", 1), "100,200");
    ASSERT_EQ(unlink(conntest::kStatus), 0);
    EXPECT_EQ(pids_of("docs", 1), "") << "no program: an empty list";
}

TEST(GetConnPidOfSmb, RefusesBadArguments) {
    char buf[8] = "x";
    EXPECT_EQ(VLIBCGetConnPidOfSmb(nullptr, 0, buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCGetConnPidOfSmb("bob", 0, nullptr, 8), -1);
    EXPECT_EQ(VLIBCGetConnPidOfSmb("bob", 2, buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCGetConnPidOfSmb("bob", -1, buf, sizeof buf), -1);
}

// The status program never holds the caller's named locks.
TEST(GetConnPidOfSmb, StatusProgramGetsNoLockDescriptors) {
    install_status(kSessions);
    ASSERT_EQ(VLIBCFileLock(static_cast<int>(VLIBC_LOCK_CONNECT | VLIBC_LOCK_SMB) | LOCK_EX, 5), 0);
    EXPECT_EQ(pids_of("bob", 0), "100,200");
    EXPECT_EQ(VLIBCFileUnlock(static_cast<int>(VLIBC_LOCK_CONNECT | VLIBC_LOCK_SMB)), 0);
    EXPECT_EQ(read_file("/tmp/smbstatus.locks"), "");
}

std::set<std::string> all_pids(const std::vector<const char *> &names, int by_share, int *rc) {
    SzHash *h = VLIBCSzHashAlloc(512);
    for (const char *n : names)
        VLIBCSzHashSetValue(&h, n, "");
    SzList *list = VLIBCSzListAlloc(512);
    *rc = VLIBCGetAllConnPidOfSmb(h, by_share, &list);
    std::set<std::string> out;
    std::size_t items = 0;
    for (int i = 0; i < list->nItem; ++i, ++items)
        out.insert(list->pszItem[i]);
    EXPECT_EQ(items, out.size()) << "each pid once";
    VLIBCSzListFree(list);
    VLIBCSzHashFree(h);
    return out;
}

TEST(GetAllConnPidOfSmb, ListsEachServingPidOnce) {
    install_status("100\tw\tbob\th\tdocs\n"
                   "100\tw\tbob\th\tmedia\n"
                   "200\tw\tann\th\tmedia\n"
                   "300\tw\tann\th\tother\n"
                   "\n"
                   "400\tw\tann\th\tdocs\n");
    int rc = -2;
    EXPECT_EQ(all_pids({"docs", "media"}, 1, &rc), (std::set<std::string>{"100", "200"}));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(all_pids({"ann"}, 0, &rc), (std::set<std::string>{"200", "300"}));
    EXPECT_EQ(all_pids({"nobody"}, 0, &rc), std::set<std::string>{});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(read_file(conntest::kArgsLog), "0\n0\n0\n") << "run without arguments";

    // The last line may lack its LF: only an LF is dropped.
    install_status("100\tw\tbob\th\tdocs\n200\tw\tann\th\tdocs");
    EXPECT_EQ(all_pids({"docs"}, 1, &rc), (std::set<std::string>{"100", "200"}));
}

TEST(GetAllConnPidOfSmb, FailsOnAMalformedLineOrWithoutTheProgram) {
    int rc = 0;
    for (const char *bad : {"100\tw\tbob\th\n", "100\tw\tbob\th\tdocs\textra\n", "garbage\n"}) {
        install_status(std::string("200\tw\tann\th\tdocs\n") + bad);
        EXPECT_EQ(all_pids({"docs"}, 1, &rc), std::set<std::string>{}) << bad;
        EXPECT_EQ(rc, -1) << bad;
    }
    SzHash *h = VLIBCSzHashAlloc(512);
    SzList *list = VLIBCSzListAlloc(512);
    const struct {
        const SzHash *hash;
        int by_share;
        SzList **list;
    } args[] = {{nullptr, 0, &list}, {h, 0, nullptr}, {h, 2, &list}};
    for (const auto &a : args) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCGetAllConnPidOfSmb(a.hash, a.by_share, a.list), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
    VLIBCSzListFree(list);
    VLIBCSzHashFree(h);

    VEXO_SKIP_UNDER_EMULATOR(vexotest::kEmulatorSpawnsByFork);
    ASSERT_EQ(unlink(conntest::kStatus), 0);
    all_pids({"docs"}, 1, &rc);
    EXPECT_EQ(rc, -1);
}

// Every allocation of a call failing in turn: each call either gives its
// whole answer or fails cleanly (nothing leaks, which ASan checks).
TEST(SessionsAllocation, EachFailedAllocationFailsCleanly) {
    install_status("100\tw\tbob\th\tdocs\n200\tw\tbob\th\tdocs\n\n");
    for (int nth = 1;; ++nth) {
        char buf[32] = "";
        int rc;
        bool fired;
        {
            vexotest::FailAlloc fail(nth);
            rc = VLIBCGetConnPidOfSmb("bob", 0, buf, sizeof buf);
            fired = fail.fired();
        }
        if (!fired) {
            EXPECT_EQ(rc, 0);
            EXPECT_STREQ(buf, "100,200");
            break;
        }
        // A program that could not be started gives an empty list.
        EXPECT_TRUE(rc == -1 || (rc == 0 && (!std::strcmp(buf, "100,200") || !*buf))) << nth;
    }
    SzHash *h = VLIBCSzHashAlloc(512);
    VLIBCSzHashSetValue(&h, "docs", "");
    for (int nth = 1;; ++nth) {
        SzList *list = VLIBCSzListAlloc(512);
        int rc;
        bool fired;
        {
            vexotest::FailAlloc fail(nth);
            rc = VLIBCGetAllConnPidOfSmb(h, 1, &list);
            fired = fail.fired();
        }
        int items = list->nItem;
        VLIBCSzListFree(list);
        if (!fired) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(items, 2);
            break;
        }
        EXPECT_TRUE(rc == -1 || items == 2) << nth;
    }
    VLIBCSzHashFree(h);
    for (int nth = 1;; ++nth) {
        vexotest::FailAlloc fail(nth);
        int rc = VLIBCDelConnOfSmb("0,0,0");
        if (!fail.fired()) {
            EXPECT_EQ(rc, 3);
            break;
        }
        EXPECT_EQ(rc, -1) << nth;
    }
}

} // namespace
