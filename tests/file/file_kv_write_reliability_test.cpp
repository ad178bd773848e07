// Rewrites that fail at every system call, writers killed at each step,
// readers racing rewrites, a full file system, and owners and modes kept.
// Run in the sandbox: they mount, change owners and switch users.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/hash.h>

#include "support/fault.hpp"
#include "support/syscall_trace.hpp"
#include "support/test_support.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vexotest::as_nobody;
using vexotest::kTraceEnv;
using vexotest::read_file;
using vexotest::run_shell;
using vexotest::shell_quote;
using vexotest::TempDir;
using vexotest::write_file;

using vexotest::dir_entries;
using vexotest::expect_same;
using vexotest::snap;
using vexotest::Snapshot;

class KvWriteReliability : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root (owners, mounts)";
    }
};

// ---- Injected failures ---------------------------------------------------

using Call = vexotest::Syscall;

// Runs command under strace and lists the calls of interest in order.
std::vector<Call> trace(const std::string &command, const std::string &log) {
    return vexotest::trace_syscalls(
        command, "openat,read,write,writev,fsync,fchown,fchmod,close,renameat", log);
}

struct Point {
    std::string what;
    Call call;
    int code;
};

// The calls of one rewrite of target, each with the code its failure gives
// (read_code for a read of the target).  Everything happens relative to the
// target's directory: the target and the copy are named without it.
std::vector<Point> rewrite_points(const std::vector<Call> &calls, const std::string &target,
                                  int read_code = ERR_WRITE_FAILED) {
    std::vector<Point> points;
    const std::string name = "\"" + target.substr(target.rfind('/') + 1);
    long dir_fd = -1, target_fd = -1, temp_fd = -1;
    int writes = 0;
    auto fd_is = [](const Call &c, long fd) { return std::stol(c.args) == fd; };
    for (const Call &c : calls) {
        // The target is opened relative to its directory, whose descriptor
        // comes first.
        if (c.name == "openat" && c.args.find(name + "\"") != std::string::npos &&
            c.args.rfind("AT_FDCWD", 0) != 0) {
            dir_fd = std::stol(c.args);
            target_fd = c.result;
        } else if (c.name == "openat" && c.args.find(name + ".") != std::string::npos &&
                   c.args.find("O_EXCL") != std::string::npos) {
            temp_fd = c.result;
            points.push_back({"create", c, ERR_OPEN_FAILED});
        } else if (c.name == "read" && target_fd >= 0 && fd_is(c, target_fd) && temp_fd >= 0 &&
                   points.size() == 1)
            points.push_back({"read", c, read_code});
        else if ((c.name == "write" || c.name == "writev") && temp_fd >= 0 && fd_is(c, temp_fd))
            points.push_back({"write" + std::to_string(++writes), c, ERR_WRITE_FAILED});
        else if ((c.name == "fsync" || c.is("fchown") || c.name == "fchmod" || c.name == "close") &&
                 temp_fd >= 0 && fd_is(c, temp_fd)) {
            points.push_back({c.is("fchown") ? "fchown" : c.name, c, ERR_WRITE_FAILED});
            if (c.name == "close")
                temp_fd = -2;
        } else if (c.name == "renameat" && c.args.size() > name.size() &&
                   c.args.substr(c.args.size() - name.size() - 1) == name + "\"")
            points.push_back({"rename", c, ERR_RENAME_FAILED});
        else if (c.name == "fsync" && dir_fd >= 0 && fd_is(c, dir_fd) && !points.empty() &&
                 points.back().what == "rename")
            points.push_back({"dirfsync", c, ERR_WRITE_FAILED});
    }
    return points;
}

// What the tool says when the writer of target fails with code, the system
// call having failed with the errno named err.
std::string failure_text(const std::string &target, int code, const std::string &err) {
    const int e = err == "ENOSPC" ? ENOSPC : err == "EPERM" ? EPERM : EIO;
    std::string step = code == ERR_WRITE_FAILED    ? "cannot write"
                       : code == ERR_RENAME_FAILED ? "cannot replace the file"
                       : code == ERR_READ_FAILED   ? "cannot read"
                                                   : "cannot create temporary file in " +
                                                       target.substr(0, target.rfind('/'));
    return "vexocore: " + target + ": " + step + ": " + std::strerror(e) + " (" +
           VLIBCErrName(code) + ")\n";
}

// One writer's injected-failure table: the command is traced once to find
// the calls of its rewrite of target (which must be those named), then run
// once per call with that call failing (EIO, ENOSPC, EPERM) or killing it.
// Each time the target must be as reset() left it, with owner, group and
// mode (but after the rename, when only the directory's sync failed), and
// only the copy the writer's rule keeps may be left.
struct FailureTable {
    std::string command;
    std::function<void()> reset;
    std::vector<std::string> names;
    int read_code = ERR_WRITE_FAILED;
    bool keeps_copy_after_commit = false; // a failed close or rename leaves the copy
};

void run_failure_table(const FailureTable &t, const TempDir &dir, const std::string &target) {
    const std::string leaf = target.substr(target.rfind('/') + 1);
    t.reset();
    std::vector<Point> points =
        rewrite_points(trace(t.command, dir.file("../trace.log")), target, t.read_code);
    std::vector<std::string> names;
    for (const Point &p : points)
        names.push_back(p.what);
    ASSERT_EQ(names, t.names) << t.command;

    for (const Point &p : points) {
        for (const char *err : {"EIO", "ENOSPC", "EPERM", "kill"}) {
            t.reset();
            Snapshot before = snap(target);
            std::string inject = p.call.name + ":" +
                                 (std::strcmp(err, "kill") ? std::string("error=") + err
                                                           : "error=EIO:signal=SIGKILL") +
                                 ":when=" + std::to_string(p.call.nth);
            std::string out;
            int status = run_shell("strace -qq -o /dev/null -e trace=" + p.call.name +
                                       " -e inject=" + inject + " " + t.command + " 2>&1",
                                   &out);
            std::string what = t.command + ": " + p.what + " " + err;
            // Only a failed sync of the directory comes after the rename:
            // the new file is in place, and the writer says that it may not
            // survive a power loss.
            if (p.what == "dirfsync") {
                Snapshot after = snap(target);
                EXPECT_NE(after.st.st_ino, before.st.st_ino) << what;
                EXPECT_TRUE(after.bytes != before.bytes) << what << ": not rewritten";
            } else {
                expect_same(before, snap(target), what);
            }
            std::vector<std::string> left = dir_entries(dir.path());
            if (std::strcmp(err, "kill")) {
                const bool committing = p.what == "close" || p.what == "rename";
                EXPECT_EQ(status, 2) << what;
                EXPECT_EQ(out, failure_text(target, p.code, err)) << what;
                EXPECT_EQ(left.size(), committing && t.keeps_copy_after_commit ? 2u : 1u)
                    << what << ": temporary files";
            } else {
                EXPECT_EQ(status, 128 + SIGKILL) << what;
                // Killed before the temporary file exists, nothing is left;
                // afterwards the orphan is all there is, until the rename.
                EXPECT_EQ(left.size(), p.what == "create" || p.what == "dirfsync" ? 1u : 2u)
                    << what;
            }
            for (const std::string &n : left)
                if (n != leaf)
                    unlink(dir.file(n).c_str());
        }
    }
}

// The writer is the command-line tool, run under strace so that any one of
// its system calls can fail or be the point where it is killed.
TEST_F(KvWriteReliability, InjectedFailureAtEveryCallOfARewrite) {
    TempDir dir;
    std::string target = dir.file("f.conf");
    std::string content;
    for (int i = 0; content.size() < 100 * 1024; ++i)
        content += "key" + std::to_string(i) + "=\"" + std::string(40, 'a' + i % 26) + "\"\n";
    auto reset = [&] {
        write_file(target, content);
        ASSERT_EQ(chown(target.c_str(), 1234, 2345), 0);
        ASSERT_EQ(chmod(target.c_str(), 02640), 0);
    };
    run_failure_table({kTraceEnv + VEXO_CLI + " set " + shell_quote(target) + " key7 new",
                       reset,
                       {"create", "read", "write1", "write2", "fsync", "fchown", "fchmod", "close",
                        "rename", "dirfsync"}},
                      dir, target);
}

// The bulk and section writers keep the copy after a failed close or rename;
// the whole-content writer removes it.
TEST_F(KvWriteReliability, InjectedFailuresOfTheBulkAndSectionWriters) {
    TempDir dir;
    std::string target = dir.file("f.conf"), q = shell_quote(target);
    std::string kv, sections;
    for (int i = 0; kv.size() < 100 * 1024; ++i)
        kv += "key" + std::to_string(i) + "=\"" + std::string(40, 'a' + i % 26) + "\"\n";
    for (int s = 0; sections.size() < 100 * 1024; ++s) {
        sections += "[s" + std::to_string(s) + "]\n";
        for (int k = 0; k < 8; ++k)
            sections += "k" + std::to_string(k) + " = " + std::string(30, 'a' + s % 26) + "\n";
    }
    auto reset_with = [&](const std::string &content) {
        return [&, content] {
            write_file(target, content);
            ASSERT_EQ(chown(target.c_str(), 1234, 2345), 0);
            ASSERT_EQ(chmod(target.c_str(), 02640), 0);
        };
    };
    // The file read whole, and the copy written in one gathered write.
    const std::vector<std::string> reading = {"create", "read",  "write1", "fsync",   "fchown",
                                              "fchmod", "close", "rename", "dirfsync"};
    const std::string cli = kTraceEnv + VEXO_CLI;
    run_failure_table({cli + " set-keys " + q + " key7=new key9=x --rm key3 fresh=1",
                       reset_with(kv), reading, ERR_WRITE_FAILED, true},
                      dir, target);
    // Setting one key in place streams the copy through the line copier.
    const std::vector<std::string> streaming = {"create", "read",   "write1", "write2", "fsync",
                                                "fchown", "fchmod", "close",  "rename", "dirfsync"};
    run_failure_table({cli + " section set " + q + " s5 k2=new", reset_with(sections), streaming,
                       ERR_READ_FAILED, true},
                      dir, target);
    run_failure_table(
        {cli + " section rm " + q + " s5", reset_with(sections), reading, ERR_READ_FAILED, true},
        dir, target);
    run_failure_table(
        {kTraceEnv + SET_PAIR_DRIVER + " " + q + " a=1 b=2",
         reset_with(kv),
         {"create", "write1", "fsync", "fchown", "fchmod", "close", "rename", "dirfsync"},
         ERR_WRITE_FAILED,
         false},
        dir, target);
}

// The same failures inside this process, through the library's own calls
// (no tracer): each reports its code and leaves the file as it was.
TEST_F(KvWriteReliability, InjectedCallFailuresInProcess) {
    using vexotest::Call;
    TempDir dir;
    std::string target = dir.file("f.conf");
    const struct {
        Call call;
        int code;
    } cases[] = {
        {Call::Write, ERR_WRITE_FAILED},   {Call::Fsync, ERR_WRITE_FAILED},
        {Call::Fchown, ERR_WRITE_FAILED},  {Call::Fchmod, ERR_WRITE_FAILED},
        {Call::Rename, ERR_RENAME_FAILED},
    };
    for (const auto &c : cases) {
        const char *what = vexotest::call_name(c.call);
        write_file(target, "a=\"1\"\nb=\"2\"\n");
        // Another owner and mode, so that the copy has to be given both.
        ASSERT_EQ(chown(target.c_str(), 1234, 2345), 0);
        ASSERT_EQ(chmod(target.c_str(), 02640), 0);
        Snapshot before = snap(target);
        int r;
        {
            vexotest::Inject fail(c.call, 1);
            r = VLIBCFileSetKeyValue(target.c_str(), "a", "9", nullptr);
            EXPECT_TRUE(fail.fired()) << what;
        }
        EXPECT_EQ(r, -1) << what;
        EXPECT_EQ(VLIBCErrGet(), c.code) << what;
        expect_same(before, snap(target), what);
        EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"f.conf"}) << what;
    }
}

// The other writers leave the temporary file after a failed close or rename.
TEST_F(KvWriteReliability, RemoveKeyLeavesTheCopyAfterFailedCommit) {
    TempDir dir;
    std::string target = dir.file("f.conf");
    std::string rm = kTraceEnv + VEXO_CLI + " rm " + shell_quote(target) + " b";
    write_file(target, "a=1\nb=2\n");
    std::vector<Point> points = rewrite_points(trace(rm, dir.file("../trace2.log")), target);
    ASSERT_FALSE(points.empty());
    for (const Point &p : points) {
        if (p.what != "close" && p.what != "rename")
            continue;
        write_file(target, "a=1\nb=2\n");
        Snapshot before = snap(target);
        std::string out;
        EXPECT_EQ(run_shell("strace -qq -o /dev/null -e trace=" + p.call.name + " -e inject=" +
                                p.call.name + ":error=EIO:when=" + std::to_string(p.call.nth) +
                                " " + rm + " 2>&1",
                            &out),
                  2);
        EXPECT_EQ(out, failure_text(target, p.code, "EIO"));
        expect_same(before, snap(target), p.what);
        std::vector<std::string> left = dir_entries(dir.path());
        ASSERT_EQ(left.size(), 2u) << p.what;
        for (const std::string &n : left)
            if (n != "f.conf") {
                EXPECT_EQ(read_file(dir.file(n)), "a=1\n");
                unlink(dir.file(n).c_str());
            }
    }
}

// The append writer must read the whole file before it may append: a read
// error appends nothing.
TEST_F(KvWriteReliability, AppendKeyReadErrorAppendsNothing) {
    TempDir dir;
    std::string target = dir.file("f.conf");
    write_file(target, "a=1\nb=2\n");
    std::string append = kTraceEnv + VEXO_CLI + " append " + shell_quote(target) + " c 3";
    std::vector<Call> calls = trace(append, dir.file("../trace3.log"));
    write_file(target, "a=1\nb=2\n");
    long fd = -1;
    int nth = 0;
    for (const Call &c : calls) {
        // The writer's own open (relative to its directory): the tool may
        // look at the file before, by its full path and read-only.
        if (c.name == "openat" && c.args.find("\"f.conf\"") != std::string::npos &&
            c.args.find("O_RDWR") != std::string::npos)
            fd = c.result;
        else if (c.name == "read" && fd >= 0 && std::stol(c.args) == fd) {
            nth = c.nth;
            break;
        }
    }
    ASSERT_GT(nth, 0);
    Snapshot before = snap(target);
    std::string out;
    EXPECT_EQ(run_shell("strace -qq -o /dev/null -e trace=read -e inject=read:error=EIO:when=" +
                            std::to_string(nth) + " " + append + " 2>&1",
                        &out),
              2);
    EXPECT_EQ(out, failure_text(target, ERR_READ_FAILED, "EIO"));
    expect_same(before, snap(target), "append read error");
}

TEST_F(KvWriteReliability, RealFullFileSystem) {
    TempDir dir;
    std::string mnt = dir.file("tiny");
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    ASSERT_EQ(mount("tiny", mnt.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    std::string target = mnt + "/f.conf";
    write_file(target, "a=1\n" + std::string(20000, '#') + "\nb=2\n");
    // Fill what is left.
    int fd = open((mnt + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    close(fd);
    Snapshot before = snap(target);
    EXPECT_EQ(VLIBCFileSetKeyValue(target.c_str(), "b", "3", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_WRITE_FAILED);
    EXPECT_STREQ(VLIBCErrorGetFile(), "file_set_key_value");
    expect_same(before, snap(target), "ENOSPC");
    EXPECT_EQ(dir_entries(mnt).size(), 2u);
    EXPECT_EQ(VLIBCFileRemoveKey(target.c_str(), "b"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_WRITE_FAILED);
    EXPECT_EQ(dir_entries(mnt).size(), 2u);
    unlink((mnt + "/filler").c_str());
    EXPECT_EQ(VLIBCFileSetKeyValue(target.c_str(), "b", "3", nullptr), 1);
    EXPECT_EQ(umount(mnt.c_str()), 0);
}

// The bulk and section writers on a full file system: the rewriting ones
// leave the file as it was; the appending one reports the section it could
// not write.
TEST_F(KvWriteReliability, BulkAndSectionWritersOnAFullFileSystem) {
    TempDir dir;
    std::string mnt = dir.file("tiny");
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    ASSERT_EQ(mount("tiny", mnt.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    std::string target = mnt + "/s.conf";
    const std::string body = "[a]\nk=1\n" + std::string(20000, '#') + "\n";
    write_file(target, body);
    int fd = open((mnt + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    close(fd);
    Snapshot before = snap(target);
    // SetKeys takes the keys it sets out of its hash: each writer gets a
    // hash of its own.
    auto pairs = [] {
        SzHash *h = VLIBCSzHashAlloc(0);
        VLIBCSzHashSetValue(&h, "k", std::string(1000, 'v').c_str()); // held in the stream buffer
        return h;
    };
    const struct {
        const char *what;
        int (*write)(const char *, SzHash *);
    } writers[] = {
        {"set keys",
         [](const char *f, SzHash *h) { return VLIBCFileSetKeys(f, h, nullptr, nullptr); }},
        {"set section",
         [](const char *f, SzHash *h) { return VLIBCFileSetSection(f, "a", nullptr, h, nullptr); }},
        {"set pairs", [](const char *f, SzHash *h) { return VLIBCFileSetPair(f, h, nullptr); }},
        {"add section",
         [](const char *f, SzHash *h) { return VLIBCFileAddSection(f, "b", h, nullptr); }},
    };
    for (const auto &w : writers) {
        SzHash *h = pairs();
        EXPECT_EQ(w.write(target.c_str(), h), -1) << w.what;
        EXPECT_EQ(VLIBCErrGet(), ERR_WRITE_FAILED) << w.what;
        VLIBCSzHashFree(h);
        if (std::strcmp(w.what, "add section"))
            expect_same(before, snap(target), w.what);
    }
    EXPECT_EQ(dir_entries(mnt).size(), 2u); // no copy left
    EXPECT_EQ(umount(mnt.c_str()), 0);
}

TEST_F(KvWriteReliability, ReadersSeeWholeFilesDuringRewrites) {
    TempDir dir;
    std::string target = dir.file("f.conf");
    std::string body;
    for (int i = 0; body.size() < 64 * 1024 - 32; ++i)
        body += "k" + std::to_string(i) + "=" + std::string(50, 'x') + "\n";
    const std::string a = "v=\"aaaa\"\n" + body, b = "v=\"bbbb\"\n" + body;
    write_file(target, a);
    // The reader is a process of its own; it counts in shared memory.
    struct Shared {
        std::atomic<bool> done;
        std::atomic<long> reads, torn;
    };
    auto *shared = static_cast<Shared *>(
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    new (shared) Shared{{false}, {0}, {0}};
    pid_t reader = fork();
    if (reader == 0) {
        std::string got;
        static char buf[16384];
        while (!shared->done) {
            int fd = open(target.c_str(), O_RDONLY);
            if (fd < 0) {
                ++shared->torn; // the path must always name a file
                continue;
            }
            got.clear();
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0)
                got.append(buf, static_cast<size_t>(n));
            close(fd);
            shared->torn += got != a && got != b;
            ++shared->reads;
        }
        _exit(0);
    }
    // At least 1,000 rewrites, and on until the reader has looked often
    // enough to mean something (a slow emulated or loaded machine may starve
    // it), within a bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0;
         i < 1000 || (shared->reads < 200 && std::chrono::steady_clock::now() < deadline); i += 2) {
        EXPECT_EQ(VLIBCFileSetKeyValue(target.c_str(), "v", "bbbb", "%s=\"%s\"\n"), 1);
        EXPECT_EQ(VLIBCFileSetKeyValue(target.c_str(), "v", "aaaa", "%s=\"%s\"\n"), 1);
    }
    shared->done = true;
    waitpid(reader, nullptr, 0);
    EXPECT_EQ(shared->torn.load(), 0);
    EXPECT_GT(shared->reads.load(), 100);
    munmap(shared, sizeof(Shared));
    EXPECT_EQ(read_file(target), a);
}

TEST(KvWriteShortReadReliability, PiecewiseReadsLoseNothing) {
    TempDir dir;
    std::string path = dir.file("f.conf");
    std::string body;
    for (int i = 0; i < 400; ++i)
        body += "key" + std::to_string(i) + "=\"" + std::string(20, 'v') + "\"\n";
    const std::string last = "key399=\"" + std::string(20, 'v') + "\"\n";
    const std::string head = body.substr(0, body.size() - last.size());
    struct Case {
        const char *what;
        int (*write)(const char *);
        int result;
        std::string after;
    } cases[] = {
        {"set the last key",
         [](const char *f) { return VLIBCFileSetKeyValue(f, "key399", "1", nullptr); }, 1,
         head + "key399=1\n"},
        {"set a missing key",
         [](const char *f) { return VLIBCFileSetKeyValue(f, "new", "1", nullptr); }, 1,
         body + "new=1\n"},
        {"remove the last key", [](const char *f) { return VLIBCFileRemoveKey(f, "key399"); }, 1,
         head},
        {"remove a missing key", [](const char *f) { return VLIBCFileRemoveKey(f, "new"); }, 0,
         body},
    };
    for (const Case &c : cases) {
        write_file(path, body);
        int r;
        {
            vexotest::ShortReads pieces(1000);
            r = c.write(path.c_str());
        }
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_TRUE(read_file(path) == c.after)
            << c.what << ": " << read_file(path).size() << " bytes instead of " << c.after.size();
    }
}

TEST_F(KvWriteReliability, OwnerAndModeKept) {
    TempDir dir;
    for (mode_t mode : {0640, 02640, 04750, 01644}) {
        // The file's owner's own directory, where root rewrites that owner's
        // files (where others can write, another user's file is refused
        // before anything is tried).
        ASSERT_EQ(chown(dir.path().c_str(), 1234, 2345), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        std::string target = dir.file("f.conf");
        write_file(target, "a=1\nb=2\n");
        ASSERT_EQ(chown(target.c_str(), 1234, 2345), 0);
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        Snapshot before = snap(target);
        EXPECT_EQ(VLIBCFileSetKeyValue(target.c_str(), "b", "3", nullptr), 1);
        Snapshot after = snap(target);
        EXPECT_EQ(after.bytes, "a=1\nb=3\n");
        EXPECT_NE(after.st.st_ino, before.st.st_ino);
        EXPECT_EQ(after.st.st_uid, 1234u);
        EXPECT_EQ(after.st.st_gid, 2345u);
        EXPECT_EQ(after.st.st_mode & 07777, mode) << std::oct << mode;

        // Not the owner and not privileged, in a directory of its own:
        // refused, nothing changes.
        ASSERT_EQ(chown(dir.path().c_str(), 65534, 2345), 0);
        before = after;
        int code = as_nobody([&] {
            int r = VLIBCFileSetKeyValue(target.c_str(), "b", "4", nullptr);
            return r == -1 ? VLIBCErrGet() >> 8 : 99;
        });
        EXPECT_EQ(code, ERR_WRITE_FAILED >> 8);
        code = as_nobody([&] {
            int r = VLIBCFileRemoveKey(target.c_str(), "a");
            return r == -1 ? VLIBCErrGet() >> 8 : 99;
        });
        EXPECT_EQ(code, ERR_WRITE_FAILED >> 8);
        expect_same(before, snap(target), "unprivileged");
        EXPECT_EQ(dir_entries(dir.path()).size(), 1u);
        unlink(target.c_str());
    }
    // Writable by the unprivileged caller's group from here on.
    ASSERT_EQ(chown(dir.path().c_str(), 0, 2345), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0775), 0);
    // The caller's own file in a set-group-id directory of another group:
    // the copy starts with the directory's group and must get the file's.
    std::string sgid = dir.file("sgid");
    ASSERT_EQ(mkdir(sgid.c_str(), 0755), 0);
    ASSERT_EQ(chown(sgid.c_str(), 0, 2345), 0);
    ASSERT_EQ(chmod(sgid.c_str(), 02755), 0);
    for (mode_t mode : {0600, 0644}) {
        std::string mine = sgid + "/mine.conf";
        write_file(mine, "a=1\n");
        ASSERT_EQ(chown(mine.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(mine.c_str(), mode), 0);
        EXPECT_EQ(VLIBCFileSetKeyValue(mine.c_str(), "a", "2", nullptr), 1);
        Snapshot after = snap(mine);
        EXPECT_EQ(after.st.st_gid, 0u);
        EXPECT_EQ(after.st.st_mode & 07777, mode);
    }

    // An unprivileged owner may rewrite its own file.
    std::string own = dir.file("own.conf");
    write_file(own, "a=1\n");
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(own.c_str(), 0600), 0);
    EXPECT_EQ(as_nobody([&] { return VLIBCFileSetKeyValue(own.c_str(), "a", "2", nullptr); }), 1);
    EXPECT_EQ(read_file(own), "a=2\n");
}

} // namespace
