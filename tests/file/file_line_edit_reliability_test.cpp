// Every rewriting line editor with a failure injected at each system call
// of its rewrite, owners and modes kept or the edit refused, and copies at
// names that another user has taken in /tmp.  In the sandbox: it changes
// owners, switches users and uses /etc/skel.
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/syscall_trace.hpp"
#include "support/test_support.hpp"

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vexotest::as_nobody;
using vexotest::path_exists;
using vexotest::read_file;
using vexotest::run_shell;
using vexotest::shell_quote;
using vexotest::Syscall;
using vexotest::write_file;

constexpr char kCommentCopy[] = "/etc/skel/tempErrVLIBCFileComment";

using vexotest::dir_entries;
using vexotest::expect_same;
using vexotest::snap;
using vexotest::Snapshot;

struct Editor {
    const char *op;
    std::string args; // after the file
    int read_error;   // code of a read error while copying
    int create_error; // code of a copy that cannot be made
};

// A file in which every editor below has something to change.
std::string fixture() {
    std::string s = "\xEF\xBB\xBF# settings\n";
    for (int i = 0; s.size() < 100 * 1024; ++i) {
        s += "key" + std::to_string(i) + "=\"" + std::string(40, 'a' + i % 26) + "\"\n";
        if (i == 700)
            s += "target\n";
    }
    return s;
}

const std::vector<Editor> &editors() {
    static const std::vector<Editor> list = {
        {"add", "target N 0", ERR_READ_FAILED, ERR_OPEN_FAILED},
        {"set", "target N 0", ERR_READ_FAILED, ERR_OPEN_FAILED},
        {"remove", "target", ERR_WRITE_FAILED, ERR_OPEN_FAILED},
        {"replace", "target N 1", ERR_WRITE_FAILED, ERR_OPEN_FAILED},
        {"sub", "target N", ERR_READ_FAILED, ERR_OPEN_FAILED},
        {"add_key", "target N 512", ERR_READ_FAILED, ERR_OPEN_FAILED},
        {"set_key", "target N", ERR_READ_FAILED, ERR_OPEN_FAILED},
        {"line_comment", "target 0", ERR_WRITE_FAILED, ERR_OPEN_FAILED},
        {"comment", "target 256", ERR_READ_FAILED, ERR_CREATE_FAILED},
        {"inverse", "", ERR_READ_FAILED, ERR_OPEN_FAILED},
        {"bom", "", ERR_WRITE_FAILED, ERR_OPEN_FAILED},
    };
    return list;
}

struct Point {
    std::string what;
    Syscall call;
    int code;
};

// The calls of one edit of target that may fail, each with its code: reads
// of a scan before the copy exists, the copy's creation, the reads of the
// copying, the copy's writes, sync, owner, mode and close, the rename, and
// the sync of the directory after it.  Everything happens relative to the
// target's directory (and the copy's), so the target is named without it.
std::vector<Point> points(const std::vector<Syscall> &calls, const std::string &target,
                          const Editor &e) {
    std::vector<Point> out;
    const std::string name = "\"" + target.substr(target.rfind('/') + 1) + "\"";
    long dir_fd = -1, target_fd = -1, temp_fd = -1;
    bool scan_read = false, copy_read = false;
    int writes = 0;
    auto on = [](const Syscall &c, long fd) { return fd >= 0 && std::stol(c.args) == fd; };
    auto ends_with = [](const std::string &s, const std::string &end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    for (const Syscall &c : calls) {
        // The target is opened relative to its directory, whose descriptor
        // comes first.
        if (c.name == "openat" && target_fd < 0 && c.args.find(name) != std::string::npos &&
            c.args.rfind("AT_FDCWD", 0) != 0) {
            dir_fd = std::stol(c.args);
            target_fd = c.result;
        } else if (c.name == "openat" && target_fd >= 0 && temp_fd == -1 &&
                   c.args.find("O_EXCL") != std::string::npos) {
            temp_fd = c.result;
            out.push_back({"create", c, e.create_error});
        } else if (c.name == "read" && on(c, target_fd) && temp_fd == -1 && !scan_read) {
            scan_read = true;
            out.push_back({"scan read", c, ERR_READ_FAILED});
        } else if (c.name == "read" && on(c, target_fd) && temp_fd >= 0 && !copy_read) {
            copy_read = true;
            out.push_back({"read", c, e.read_error});
        } else if (c.name == "write" && on(c, temp_fd) && writes < 2) {
            out.push_back({"write" + std::to_string(++writes), c, ERR_WRITE_FAILED});
        } else if ((c.name == "fsync" || c.is("fchown") || c.name == "fchmod" ||
                    c.name == "close") &&
                   on(c, temp_fd)) {
            out.push_back({c.is("fchown") ? "fchown" : c.name, c, ERR_WRITE_FAILED});
            if (c.name == "close")
                temp_fd = -2;
        } else if (c.name == "renameat" && ends_with(c.args, name)) {
            out.push_back({"rename", c, ERR_RENAME_FAILED});
        } else if (c.name == "fsync" && on(c, dir_fd) && !out.empty() &&
                   out.back().what == "rename") {
            out.push_back({"dirfsync", c, ERR_WRITE_FAILED});
        }
    }
    return out;
}

class LineEditReliability : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root (owners)";
        mkdir("/etc/skel", 0755);
        // On the file system of the fixed copy, so that it is renamed.
        dir_ = "/etc/vexo_line_reliability";
        ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
        target_ = dir_ + "/f.conf";
    }
    void TearDown() override { run_shell("rm -rf " + shell_quote(dir_)); }

    void reset(const std::string &content) {
        write_file(target_, content);
        ASSERT_EQ(chown(target_.c_str(), 1234, 2345), 0);
        ASSERT_EQ(chmod(target_.c_str(), 02640), 0);
    }
    std::string command(const Editor &e) const { return command(e, target_); }
    static std::string command(const Editor &e, const std::string &target) {
        return std::string(LINE_EDIT_DRIVER) + " " + e.op + " " + shell_quote(target) + " " +
               e.args;
    }

    std::string dir_, target_;
};

TEST_F(LineEditReliability, InjectedFailureAtEveryCallOfEachEditor) {
    const std::string content = fixture();
    for (const Editor &e : editors()) {
        reset(content);
        std::vector<Point> ps =
            points(vexotest::trace_syscalls(vexotest::kTraceEnv + command(e),
                                            "openat,read,write,fsync,fchown,fchmod,close,renameat",
                                            dir_ + "/../vexo_trace.log"),
                   target_, e);
        // The edit itself succeeded, kept owner, group and mode, left nothing.
        Snapshot done = snap(target_);
        EXPECT_NE(done.bytes, content) << e.op;
        EXPECT_EQ(done.st.st_uid, 1234u) << e.op;
        EXPECT_EQ(done.st.st_gid, 2345u) << e.op;
        EXPECT_EQ(done.st.st_mode & 07777, 02640u) << e.op;
        EXPECT_EQ(dir_entries(dir_).size(), 1u) << e.op;
        std::vector<std::string> names;
        for (const Point &p : ps)
            names.push_back(p.what);
        // Every editor has these; the scanning ones a scan read before.
        for (const char *must : {"create", "read", "write1", "write2", "fsync", "fchown", "fchmod",
                                 "close", "rename", "dirfsync"})
            EXPECT_NE(std::find(names.begin(), names.end(), must), names.end())
                << e.op << " lacks " << must;

        for (const Point &p : ps) {
            for (const char *err : {"EIO", "ENOSPC"}) {
                if (!std::strcmp(err, "ENOSPC") && p.what.rfind("write", 0) != 0)
                    continue;
                reset(content);
                Snapshot before = snap(target_);
                std::string out;
                int status = run_shell("strace -qq -o /dev/null -e trace=" + p.call.name +
                                           " -e inject=" + p.call.name + ":error=" + err +
                                           ":when=" + std::to_string(p.call.nth) + " " +
                                           vexotest::kTraceEnv + command(e) + " 2>/dev/null",
                                       &out);
                std::string what = std::string(e.op) + " " + p.what + " " + err;
                char want[32];
                std::snprintf(want, sizeof want, "-1 0x%04X\n", static_cast<unsigned>(p.code));
                EXPECT_EQ(status, 2) << what;
                EXPECT_EQ(out, want) << what;
                // Only a failed sync of the directory comes after the rename:
                // the new file is in place, and the editor says that it may
                // not survive a power loss.
                if (p.what == "dirfsync")
                    EXPECT_NE(snap(target_).st.st_ino, before.st.st_ino) << what;
                else
                    expect_same(before, snap(target_), what);
                EXPECT_EQ(dir_entries(dir_).size(), 1u) << what << ": copy left";
                EXPECT_FALSE(path_exists(kCommentCopy)) << what;
                for (const std::string &n : dir_entries(dir_))
                    if (n != "f.conf")
                        unlink((dir_ + "/" + n).c_str());
                unlink(kCommentCopy);
            }
        }
    }
}

// A caller that cannot give the copy the file's owner is refused, and the
// file (a secret of mode 0640) is left as it was; none is made readable.
TEST_F(LineEditReliability, CallerThatCannotKeepTheOwnerIsRefused) {
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    ASSERT_EQ(chmod("/etc/skel", 0777), 0);
    const std::string content = fixture();
    for (const Editor &e : editors()) {
        reset(content);
        ASSERT_EQ(chmod(target_.c_str(), 0640), 0);
        Snapshot before = snap(target_);
        std::string cmd = command(e);
        int status = as_nobody([&] { return run_shell(cmd + " >/dev/null 2>&1"); });
        EXPECT_EQ(status, 2) << e.op;
        expect_same(before, snap(target_), e.op);
        EXPECT_EQ(dir_entries(dir_).size(), 1u) << e.op;
        EXPECT_FALSE(path_exists(kCommentCopy)) << e.op;
    }
    ASSERT_EQ(chmod("/etc/skel", 0755), 0);
}

// Runs fn in a child and gives its exit status, or -1 when it has not ended
// within five seconds (then it is killed).
int within_5s(const std::function<int()> &fn) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    for (int i = 0; i < 500; ++i) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Another user has put a link or a FIFO where a copy, or the file, will be.
TEST_F(LineEditReliability, SquatsInTmpAreRefused) {
    vexotest::TempDir tmp; // in /tmp, mode 1777 in the sandbox
    ASSERT_EQ(chmod(tmp.path().c_str(), 01777), 0);
    std::string f = tmp.file("f.conf"), victim = dir_ + "/victim";
    write_file(victim, "victim\n");
    for (const char *squat : {"link", "fifo"}) {
        write_file(f, "a\nb\n");
        char name[4096];
        ASSERT_EQ(VLIBCFileITmpName(f.c_str(), name, sizeof name), 0);
        std::string next(name);
        std::size_t dash = next.rfind('-');
        next = next.substr(0, dash + 1) + std::to_string(std::stoi(next.substr(dash + 1)) + 1);
        ASSERT_EQ(as_nobody([&] {
                      return !std::strcmp(squat, "link") ? symlink(victim.c_str(), next.c_str())
                                                         : mkfifo(next.c_str(), 0666);
                  }),
                  0);
        // The name holds this process's id, so the call runs here; a hang
        // ends the test by the alarm.
        alarm(5);
        EXPECT_EQ(VLIBCFileIInverse(f.c_str()), -1) << squat;
        alarm(0);
        EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED) << squat;
        EXPECT_EQ(read_file(victim), "victim\n") << squat;
        EXPECT_EQ(read_file(f), "a\nb\n") << squat;
        unlink(next.c_str());
    }
    // At the file's name in /tmp another user has put a link to a root file,
    // or a file of their own: every editor refuses it with its open code
    // (the inversion with none) and writes nothing anywhere.
    const std::string victim_content = fixture();
    unlink(f.c_str());
    for (const char *squat : {"link", "own file"}) {
        write_file(victim, victim_content);
        ASSERT_EQ(as_nobody([&] {
                      return !std::strcmp(squat, "link")
                                 ? symlink(victim.c_str(), f.c_str())
                                 : (write_file(f, victim_content), chmod(f.c_str(), 0666));
                  }),
                  0);
        for (const Editor &e : editors()) {
            const int code = !std::strcmp(e.op, "comment")   ? ERR_READ_FAILED
                             : !std::strcmp(e.op, "inverse") ? 0
                                                             : ERR_OPEN_FAILED;
            char want[32];
            std::snprintf(want, sizeof want, "-1 0x%04X\n", static_cast<unsigned>(code));
            std::string out;
            EXPECT_EQ(run_shell(command(e, f) + " 2>/dev/null", &out), 2) << e.op << " " << squat;
            EXPECT_EQ(out, want) << e.op << " " << squat;
            EXPECT_EQ(read_file(victim), victim_content) << e.op << " " << squat;
            EXPECT_EQ(read_file(f), victim_content) << e.op << " " << squat;
            EXPECT_EQ(dir_entries(tmp.path()).size(), 1u) << e.op << " " << squat;
        }
        unlink(f.c_str());
    }
    // Touch never creates through a dangling link planted there.
    std::string dangling = dir_ + "/created";
    ASSERT_EQ(as_nobody([&] { return symlink(dangling.c_str(), f.c_str()); }), 0);
    EXPECT_EQ(VLIBCFileTouch(f.c_str()), -1);
    EXPECT_FALSE(path_exists(dangling));
    unlink(f.c_str());

    // A FIFO in place of the file: no editor or reader hangs on it.
    std::string fifo = tmp.file("fifo");
    ASSERT_EQ(as_nobody([&] { return mkfifo(fifo.c_str(), 0666); }), 0);
    const char *path = fifo.c_str();
    std::vector<std::pair<const char *, std::function<int()>>> calls = {
        {"add append", [&] { return VLIBCFileAddLine(path, nullptr, "x", LINE_ADD_AFTER); }},
        {"add", [&] { return VLIBCFileAddLine(path, "a", "x", 0); }},
        {"sub", [&] { return VLIBCFileReplaceSubStr(path, "a", "x"); }},
        {"get",
         [&] {
             char buf[64];
             return VLIBCFileGetLine(path, "a", buf, sizeof buf, 0);
         }},
        {"touch", [&] { return VLIBCFileTouch(path); }},
        {"bom", [&] { return VLIBCFileUTF8BomStrip(path); }},
    };
    // No structured binding: clang 14 (the tsan preset) cannot capture one.
    for (auto &entry : calls) {
        int r = within_5s([&] { return entry.second() == 1 ? 1 : 0; });
        EXPECT_EQ(r, 0) << entry.first;
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
