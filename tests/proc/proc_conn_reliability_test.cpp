// Connection counting and sessions under contention and hostile input: 16
// racing login checks for the last free connection, user and share names
// built to break out of a command line, and outsized status lines.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>
#include <vexocore/proc.h>

#include "proc/conn_support.hpp"

#include <cstring>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>

namespace {

using conntest::install_status;
using vexotest::path_exists;
using vexotest::read_file;

// The documented pattern: lock_connect held around the check and the start
// of the new connection (the function's own lock nests in it), so of 16
// processes racing for the one free connection exactly one gets it.
TEST(ConnectionLoginReliability, SixteenRacersForTheLastConnectionOneWins) {
    ASSERT_EQ(vexotest::run_shell("mkdir -p /etc.defaults"), 0);
    vexotest::write_file("/etc.defaults/vexoinfo.conf", "maxservices=\"3\"\n");
    conntest::Services s;
    s.start_many("smbd", 2 + 2); // the servers and 2 connections: one free
    constexpr int kRacers = 16;
    auto *started =
        static_cast<pid_t *>(mmap(nullptr, kRacers * sizeof(pid_t), PROT_READ | PROT_WRITE,
                                  MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(started, MAP_FAILED);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> racers;
    for (int i = 0; i < kRacers; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 0)
                _exit(20);
            const int kConnect = static_cast<int>(VLIBC_LOCK_CONNECT);
            if (VLIBCFileLock(kConnect | LOCK_EX | LOCK_NB, 30) != 0)
                _exit(21);
            int r = VLIBCConnectionCountLogin(30, 1);
            int code = r >= 0 ? 10 : VLIBCErrGet() == ERR_OP_FAILURE ? 11 : 12;
            if (r >= 0) {
                // Becomes a connection before the lock goes.
                char name[] = "smbd", arg[] = "1000";
                char *argv[] = {name, arg, nullptr};
                if (posix_spawn(&started[i], "/tmp/bin/smbd", nullptr, nullptr, argv, environ) != 0)
                    code = 13;
            }
            VLIBCFileUnlock(kConnect);
            _exit(code);
        }
        racers.push_back(pid);
    }
    close(go[0]);
    close(go[1]); // all start at once
    int allowed = 0, refused = 0;
    for (pid_t p : racers) {
        int status = 0;
        waitpid(p, &status, 0);
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        allowed += code == 10;
        refused += code == 11;
    }
    EXPECT_EQ(allowed, 1);
    EXPECT_EQ(refused, kRacers - 1);
    for (int i = 0; i < kRacers; ++i)
        if (started[i] > 0) {
            kill(started[i], SIGKILL);
            waitpid(started[i], nullptr, 0);
        }
    munmap(started, kRacers * sizeof(pid_t));
}

// Names that a shell would read as quotes, command separators, expansions or
// redirections reach the status program as one argument, byte for byte, and
// nothing else runs.
TEST(SessionsReliability, HostileNamesReachTheProgramUnchanged) {
    const char *names[] = {
        "a'b",
        "a\"b",
        "x; touch /tmp/canary",
        "$(touch /tmp/canary)",
        "`touch /tmp/canary`",
        "a b  c",
        "x > /tmp/canary",
        "x | touch /tmp/canary",
        "&& touch /tmp/canary",
        "'; touch /tmp/canary; echo '",
        "\"; touch /tmp/canary; echo \"",
        "new\nline; touch /tmp/canary",
        "-S",
        "",
        "\\$HOME *",
    };
    for (const char *name : names) {
        install_status("100\tw\tbob\th\tdocs\n\n");
        for (int by_share : {0, 1}) {
            char buf[32];
            EXPECT_EQ(VLIBCGetConnPidOfSmb(name, by_share, buf, sizeof buf), 0) << name;
        }
        EXPECT_EQ(read_file(conntest::kArgsLog),
                  std::string("2\n[-u]\n[") + name + "]\n2\n[-S]\n[" + name + "]\n")
            << name;
        EXPECT_FALSE(path_exists("/tmp/canary")) << name;
    }
}

// Outsized and unterminated output: a session line of 100,000 bytes is one
// line, whole, and an output without its closing empty line still ends.
TEST(SessionsReliability, OutsizedLinesAreReadWhole) {
    std::string big(100000, 'u'); // below the kernel's limit for one argument
    install_status("100\tw\t" + big + "\th\tdocs\n200\tw\tbob\th\t" + big +
                   "\n300\tw\tbob\th\tdocs");
    char buf[64];
    ASSERT_EQ(VLIBCGetConnPidOfSmb("docs", 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "100,300");
    ASSERT_EQ(VLIBCGetConnPidOfSmb(big.c_str(), 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "200");
    SzHash *h = VLIBCSzHashAlloc(512);
    VLIBCSzHashSetValue(&h, big.c_str(), "");
    SzList *list = VLIBCSzListAlloc(512);
    ASSERT_EQ(VLIBCGetAllConnPidOfSmb(h, 0, &list), 0);
    ASSERT_EQ(list->nItem, 1);
    EXPECT_STREQ(list->pszItem[0], "100");
    VLIBCSzListFree(list);
    VLIBCSzHashFree(h);
}

} // namespace
