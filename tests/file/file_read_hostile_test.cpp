// Readers against what another local user, or a file of unbounded size, can
// put at their path: they never block, read only regular files and the
// caller's own pipes, and a file they cannot read whole is a failure, never
// a negative answer.  Run in the sandbox as root, the attacker being uid
// 65534.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>

#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vexotest::as_attacker;
using vexotest::read_file;
using vexotest::run_shell;
using vexotest::write_file;

// What a reader is given, made before any failure is injected.
struct Given {
    SzHash *hash = VLIBCSzHashAlloc(0);
    SzList *list = VLIBCSzListAlloc(0);
    SzList *keys = VLIBCSzListAlloc(0);
    char buf[64] = {};
    Given() { VLIBCSzListPush(&keys, "k"); }
    ~Given() {
        VLIBCSzHashFree(hash);
        VLIBCSzListFree(list);
        VLIBCSzListFree(keys);
    }
    Given(const Given &) = delete;
    Given &operator=(const Given &) = delete;
};

struct Reader {
    const char *name;
    int (*read)(const char *path, Given *g); // the reader's result, -1 on failure
};

const Reader kReaders[] = {
    {"get key value",
     [](const char *p, Given *g) { return VLIBCFileGetKeyValue(p, "k", g->buf, 64, 1); }},
    {"get keys",
     [](const char *p, Given *g) { return VLIBCFileGetKeys(p, nullptr, &g->hash, "="); }},
    {"get pair", [](const char *p, Given *g) { return VLIBCFileGetPair(p, &g->hash); }},
    {"get section", [](const char *p, Given *g) { return VLIBCFileGetSection(p, "s", &g->hash); }},
    {"enum section", [](const char *p, Given *g) { return VLIBCFileEnumSection(p, &g->list); }},
    {"read lines", [](const char *p, Given *g) { return VLIBCFileReadLines(p, &g->list); }},
    {"get line", [](const char *p, Given *g) { return VLIBCFileGetLine(p, "k", g->buf, 64, 0x1); }},
    {"match line no", [](const char *p, Given *) { return VLIBCFileMatchLineNo(p, "zz"); }},
    {"get line by key",
     [](const char *p, Given *g) { return VLIBCFileGetLineByKey(p, g->keys, &g->list, "="); }},
};

int read_with(const Reader &r, const char *path) {
    Given g;
    return r.read(path, &g);
}

class HostileRead : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root and a second user";
    }
};

// Another user's FIFO (no writer: a plain open would hang), a device, a
// socket and a directory fail at once with ERR_OPEN_FAILED and the cause.
TEST_F(HostileRead, FifosDevicesSocketsAndDirectoriesAreRefusedAtOnce) {
    ASSERT_EQ(as_attacker("rm -f /tmp/r.fifo && mkfifo -m 0666 /tmp/r.fifo"), 0);
    ASSERT_EQ(run_shell("rm -rf /tmp/r.dir /tmp/r.sock && mkdir /tmp/r.dir"), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, "/tmp/r.sock");
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    const struct {
        const char *path;
        int err;
    } cases[] = {
        {"/tmp/r.fifo", EPERM}, {"/dev/zero", EPERM},   {"/dev/null", EPERM},
        {"/tmp/r.sock", ENXIO}, {"/tmp/r.dir", EISDIR}, {"/tmp/r.dir/", EISDIR},
    };
    for (const auto &c : cases) {
        for (const Reader &r : kReaders) {
            VLIBCErrSet(0);
            alarm(5);
            EXPECT_EQ(read_with(r, c.path), -1) << c.path << ", " << r.name;
            alarm(0);
            EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED) << c.path << ", " << r.name;
            EXPECT_EQ(VLIBCErrGetErrno(), c.err) << c.path << ", " << r.name;
        }
    }
    close(sock);
    ASSERT_EQ(run_shell("rm -rf /tmp/r.fifo /tmp/r.dir /tmp/r.sock"), 0);
}

// The caller's own pipes and FIFOs are read as files are, and so are the
// files of /proc.
TEST_F(HostileRead, OwnPipesAndProcFilesAreRead) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "k=v\n[s]\nk=v\n";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    char buf[64];
    const std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
    alarm(5);
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "k", buf, sizeof buf, 0), 2);
    alarm(0);
    EXPECT_STREQ(buf, "v");
    close(fds[0]);

    // A FIFO of the caller's own, its writer there first (held open, so the
    // reader stops at the first match rather than at the end).
    unlink("/tmp/own.fifo");
    ASSERT_EQ(mkfifo("/tmp/own.fifo", 0600), 0);
    int writer = open("/tmp/own.fifo", O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "k=w\n", 4), 4);
    alarm(5);
    EXPECT_EQ(VLIBCFileGetLine("/tmp/own.fifo", "k=", buf, sizeof buf, 0), 4);
    alarm(0);
    EXPECT_STREQ(buf, "k=w");
    close(writer);
    unlink("/tmp/own.fifo");

    EXPECT_GT(VLIBCFileGetLine("/proc/self/status", "Name:", buf, sizeof buf, 0x2), 0);
    EXPECT_EQ(std::string(buf).substr(0, 5), "Name:");
}

// A file that cannot be read whole (a read error, a line that memory cannot
// hold) fails with its cause: never a negative answer ("no such key").
TEST_F(HostileRead, FileNotReadWholeIsAFailure) {
    vexotest::TempDir dir;
    const std::string path = dir.file("long.conf");
    // The key's line comes after a line longer than the reader's first
    // buffer, so that reading it needs memory.
    write_file(path, std::string(100000, 'x') + "\n[s]\nk=v\n");
    // The reader's buffer comes from operator new, which the sanitizers'
    // allocator serves without malloc: there, only the read errors are shown.
    bool new_fails;
    {
        vexotest::Inject fail(vexotest::Call::Allocation, 1, vexotest::Repeat::FromNth, ENOMEM);
        // A call, not a new-expression, which the compiler may leave out.
        void *p = ::operator new[](100000, std::nothrow);
        new_fails = !p;
        ::operator delete[](p);
    }
    for (const Reader &r : kReaders) {
        {
            Given g;
            VLIBCErrSet(0);
            vexotest::Inject fail(vexotest::Call::Read, 1, vexotest::Repeat::Once, EIO);
            EXPECT_EQ(r.read(path.c_str(), &g), -1) << r.name << ", read error";
            EXPECT_TRUE(fail.fired()) << r.name;
        }
        EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED) << r.name;
        EXPECT_EQ(VLIBCErrGetErrno(), EIO) << r.name;
        if (!new_fails)
            continue;
        {
            Given g;
            VLIBCErrSet(0);
            vexotest::Inject fail(vexotest::Call::Allocation, 1, vexotest::Repeat::FromNth, ENOMEM);
            EXPECT_EQ(r.read(path.c_str(), &g), -1) << r.name << ", no memory";
        }
        EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY) << r.name;
    }
}

// A sparse file of 8 GiB without a line break, read under a memory limit:
// the reader fails for want of memory and says so; it neither crashes nor
// answers "no such key".
TEST_F(HostileRead, EndlessLineUnderAMemoryLimit) {
#if defined(VEXOTEST_SANITIZER_ADDRESS_SPACE)
    GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
    vexotest::TempDir dir;
    const std::string path = dir.file("sparse.conf");
    ASSERT_EQ(run_shell("printf 'k=' > " + path + " && truncate -s 8G " + path), 0);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        struct rlimit lim = {512u << 20, 512u << 20};
        if (setrlimit(RLIMIT_AS, &lim) != 0)
            _exit(100);
        char buf[16];
        int r = VLIBCFileGetKeyValue(path.c_str(), "k", buf, sizeof buf, 0);
        _exit(r == -1 && VLIBCErrGet() == ERR_OUT_OF_MEMORY ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
