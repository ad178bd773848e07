// Commenting lines out and in, reversing a file and stripping a byte-order
// mark.  In the sandbox: VLIBCFileComment uses its fixed copy under
// /etc/skel.
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/test_support.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vexotest::path_exists;
using vexotest::read_file;
using vexotest::TempDir;
using vexotest::write_file;

// The copy's path is the same whatever file VLIBCFileComment edits, so the tests look here for
// leftovers and plant obstacles here.
constexpr char kCommentCopy[] = "/etc/skel/tempErrVLIBCFileComment";

int entries(const std::string &dir) {
    return static_cast<int>(vexotest::dir_entries(dir).size());
}

// One edit of a file: edit gets the path and returns the library's result; code is the error code
// expected afterwards, 0 where none may be recorded.
struct Case {
    const char *id;
    std::string before;
    std::function<int(const char *)> edit;
    int result;
    std::string after;
    int code;
};

// Writes each case's text to dir/f, edits it and checks result, text and error code. dir must hold
// nothing besides f, because a single entry is taken as proof that no working copy stayed behind.
void run(const std::string &dir, const std::vector<Case> &cases) {
    std::string f = dir + "/f";
    for (const Case &c : cases) {
        write_file(f, c.before);
        VLIBCErrSet(0);
        EXPECT_EQ(c.edit(f.c_str()), c.result) << c.id;
        EXPECT_EQ(read_file(f), c.after) << c.id;
        EXPECT_EQ(VLIBCErrGet(), c.code) << c.id;
        EXPECT_EQ(entries(dir), 1) << c.id << ": copy left";
        EXPECT_FALSE(path_exists(kCommentCopy)) << c.id;
    }
}

class Transform : public ::testing::Test {
  protected:
    // The result is ignored, as the directory may exist already.
    void SetUp() override { mkdir("/etc/skel", 0755); }
};

TEST_F(Transform, LineComment) {
    TempDir dir;
    // Yields a callable for the case table; it captures by value because pattern and mode are gone
    // by the time run calls it.
    auto lc = [](const char *pattern, int mode) {
        return [=](const char *f) { return VLIBCFileLineComment(f, pattern, mode); };
    };
    // Mode 0 puts # in front of the whole line; a nonzero mode cuts from the start of the line
    // through the #. So this text gets #alpha=1 as its first line in one direction and, blanks
    // gone, alpha=2 as its second in the other.
    const std::string two = "alpha=1\n  #alpha=2\n";
    run(dir.path(),
        {
            {"out", two, lc("alpha", 0), 1, "#alpha=1\n  #alpha=2\n", 0},
            {"in", two, lc("alpha", 1), 1, "alpha=1\nalpha=2\n", 0},
            {"in keeps the space after #", "# alpha=2\n", lc("alpha", 1), 1, " alpha=2\n", 0},
            {"pattern with #", "#a\n#b\n", lc("#b", 7), 1, "#a\nb\n", 0},
            {"every match", "a1\nb\n\ta2\na3", lc("a", 0), 1, "#a1\nb\n#\ta2\n#a3", 0},
            {"none", two, lc("beta", 0), 0, two, ERR_KEY_NOT_FOUND},
            {"none to comment in", "alpha\n", lc("alpha", 1), 0, "alpha\n", ERR_KEY_NOT_FOUND},
        });
    EXPECT_EQ(VLIBCFileLineComment(dir.file("none").c_str(), "a", 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileLineComment(dir.path().c_str(), "a", 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

TEST_F(Transform, Comment) {
    // In /tmp, another file system than /etc in the sandbox: the copy is
    // moved; in /etc it is renamed.
    TempDir tmp;
    std::string etc = "/etc/vexo_comment_test";
    ASSERT_EQ(mkdir(etc.c_str(), 0755), 0);
    for (const std::string &dir : {tmp.path(), etc}) {
        auto c = [](const char *pattern, int flags) {
            return [=](const char *f) { return VLIBCFileComment(f, pattern, flags); };
        };
        // Here the mark is ; and one line changes per call: the first that matches, or the last
        // with COMMENT_LAST, which is the second or third line of this text. No match returns 0
        // with ERR_KEY_NOT_FOUND and leaves the text alone, whereas an empty pattern fails with
        // -1.
        const std::string two = "a=0\nbeta=1\nbeta=1\n";
        run(dir, {
                     {"add first", two, c("beta=", COMMENT_ADD), 1, "a=0\n;beta=1\nbeta=1\n", 0},
                     {"add last", two, c("beta=", COMMENT_ADD | COMMENT_LAST), 1,
                      "a=0\nbeta=1\n;beta=1\n", 0},
                     {"remove", ";beta=1\n", c("beta", 0), 1, "beta=1\n", 0},
                     {"remove with prefix and blanks", ";  beta=1\n", c("  beta", COMMENT_PREFIX),
                      1, "  beta=1\n", 0},
                     {"prefix must start the text", ";x beta=1\n", c("beta", COMMENT_PREFIX), 0,
                      ";x beta=1\n", ERR_KEY_NOT_FOUND},
                     {"add with prefix", "  beta=1\nxbeta\n",
                      c("beta", COMMENT_ADD | COMMENT_PREFIX), 1, ";  beta=1\nxbeta\n", 0},
                     {"add never touches # or ;", "#beta\n;beta\n", c("beta", COMMENT_ADD), 0,
                      "#beta\n;beta\n", ERR_KEY_NOT_FOUND},
                     {"remove never touches #", "#beta\n", c("beta", 0), 0, "#beta\n",
                      ERR_KEY_NOT_FOUND},
                     {"remove last of many", ";b1\nx\n;b2\ny\n", c("b", COMMENT_LAST), 1,
                      ";b1\nx\nb2\ny\n", 0},
                     {"empty pattern", "a\n", c("", COMMENT_ADD), -1, "a\n", ERR_BAD_PARAMETERS},
                 });
    }
    // A null path is reported as a failed read, not as a bad parameter.
    EXPECT_EQ(VLIBCFileComment(nullptr, "a", 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    EXPECT_EQ(VLIBCFileComment(tmp.file("none").c_str(), "a", 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);

    // The file keeps its mode (a secret stays unreadable to others), and a
    // stale copy, or a link planted at the copy's path, goes first.
    for (const std::string &dir : {tmp.path(), etc}) {
        std::string f = dir + "/secret";
        write_file(f, "pw=1\n");
        ASSERT_EQ(chmod(f.c_str(), 0600), 0);
        std::string victim = dir + "/victim";
        write_file(victim, "victim\n");
        // Writing through this link would change victim, whose text is checked after the call.
        ASSERT_EQ(symlink(victim.c_str(), kCommentCopy), 0);
        // Under mask 022 a newly created file could end up as 0644, so 0600 after the edit must
        // come from the original.
        mode_t old = umask(022);
        EXPECT_EQ(VLIBCFileComment(f.c_str(), "pw", COMMENT_ADD), 1);
        umask(old);
        EXPECT_EQ(read_file(f), ";pw=1\n");
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << dir;
        EXPECT_EQ(read_file(victim), "victim\n");
        EXPECT_FALSE(path_exists(kCommentCopy));
        write_file(kCommentCopy, "stale");
        EXPECT_EQ(VLIBCFileComment(f.c_str(), "pw", 0), 1);
        EXPECT_EQ(read_file(f), "pw=1\n");
        EXPECT_FALSE(path_exists(kCommentCopy));
        unlink(f.c_str());
        unlink(victim.c_str());
    }
    // The move names both directories by descriptor: with the lowest free
    // descriptors (a daemon that closed all it inherited) neither copy
    // overwrites the other.
    write_file(tmp.file("low"), "beta=1\n");
    pid_t pid = fork();
    if (pid == 0) {
        // Closing 3 to 1023 in the child makes the call's own opens start from descriptor 3.
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        _exit(VLIBCFileComment(tmp.file("low").c_str(), "beta", COMMENT_ADD) == 1 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(tmp.file("low")), ";beta=1\n");
    EXPECT_FALSE(path_exists(kCommentCopy));

    // A copy that cannot be made.
    ASSERT_EQ(mkdir(kCommentCopy, 0755), 0);
    // A directory with something in it can be neither unlinked nor removed by rmdir, so the copy's
    // path stays blocked.
    ASSERT_EQ(mkdir((std::string(kCommentCopy) + "/x").c_str(), 0755), 0);
    write_file(tmp.file("f"), ";a\n");
    EXPECT_EQ(VLIBCFileComment(tmp.file("f").c_str(), "a", 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_CREATE_FAILED);
    EXPECT_EQ(read_file(tmp.file("f")), ";a\n");
    rmdir((std::string(kCommentCopy) + "/x").c_str());
    rmdir(kCommentCopy);
}

TEST_F(Transform, Inverse) {
    TempDir dir;
    auto inv = [](const char *f) { return VLIBCFileIInverse(f); };
    // 4096 bytes in three runs. A reader that took at most 2047 bytes at a time would see the x, y
    // and z parts as separate lines and write them back in reverse order.
    const std::string long_line = std::string(2047, 'x') + std::string(2047, 'y') + "z\n";
    // A missing final LF is added once there are lines to swap, so "a" and "b" come out as "b" and
    // "a", both ended; a single line stays as it is.
    run(dir.path(),
        {
            {"three", "a\nb\nc\n", inv, 0, "c\nb\na\n", 0},
            {"no final LF", "a\nb", inv, 0, "b\na\n", 0},
            {"empty", "", inv, 0, "", 0},
            {"one line without LF", "a", inv, 0, "a", 0},
            {"long lines stay whole", "first\n" + long_line, inv, 0, long_line + "first\n", 0},
            {"blank lines and CR LF", "a\r\n\nb\r\n", inv, 0, "b\r\n\na\r\n", 0},
        });
    std::string f = dir.file("f");
    write_file(f, "a\nb\n");
    ASSERT_EQ(chmod(f.c_str(), 0600), 0);
    mode_t old = umask(022);
    EXPECT_EQ(VLIBCFileIInverse(f.c_str()), 0);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(VLIBCFileIInverse(nullptr), -1);
    EXPECT_EQ(VLIBCFileIInverse(dir.file("none").c_str()), -1);

    // A link planted at the next copy name is not followed.
    char name[4096];
    ASSERT_EQ(VLIBCFileITmpName(f.c_str(), name, sizeof name), 0);
    std::string next(name);
    // The copy's name ends in a dash and a number that goes up by one per name handed out: after a
    // name ending in -7 the next ends in -8. The link has to sit at that next name for the call
    // below to meet it.
    next = next.substr(0, next.rfind('-') + 1) +
           std::to_string(std::stoi(next.substr(next.rfind('-') + 1)) + 1);
    std::string victim = dir.file("victim");
    write_file(victim, "victim\n");
    ASSERT_EQ(symlink(victim.c_str(), next.c_str()), 0);
    EXPECT_EQ(VLIBCFileIInverse(f.c_str()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(read_file(victim), "victim\n");
    // Still the result of the earlier reversal, so the failed call changed nothing.
    EXPECT_EQ(read_file(f), "b\na\n");
}

TEST_F(Transform, BomStrip) {
    TempDir dir;
    auto strip = [](const char *f) { return VLIBCFileUTF8BomStrip(f); };
    // At most one mark goes, and it must be complete: EF BB LF is three bytes long but no mark, so
    // it stays. A file of just the mark becomes empty with success, while a file that was empty to
    // begin with is a failed read.
    run(dir.path(),
        {
            {"mark removed", "\xEF\xBB\xBFx=1\ny\n", strip, 0, "x=1\ny\n", 0},
            {"no mark", "x=1\n", strip, 0, "x=1\n", 0},
            {"only the mark", "\xEF\xBB\xBF", strip, 0, "", 0},
            {"mark then LF", "\xEF\xBB\xBF\n", strip, 0, "\n", 0},
            {"two marks: one goes", "\xEF\xBB\xBF\xEF\xBB\xBF", strip, 0, "\xEF\xBB\xBF", 0},
            {"short line", "\xEF\xBB\n", strip, 0, "\xEF\xBB\n", 0},
            {"empty", "", strip, -1, "", ERR_READ_FAILED},
        });
    EXPECT_EQ(VLIBCFileUTF8BomStrip(""), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // Paths up to 483 bytes fit the copy's name, longer ones do not.
    std::string sub = dir.path();
    // Two levels, because a single path component holds at most 255 bytes on the usual Linux file
    // systems.
    for (int i = 0; i < 2; ++i) {
        sub += "/" + std::string(150, 'd');
        ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    }
    for (std::size_t len : {483u, 484u}) {
        // The 1 is the slash: with sub at 317 bytes, a path of 483 needs a name of 165.
        std::string f = sub + "/" + std::string(len - sub.size() - 1, 'f');
        ASSERT_EQ(f.size(), len);
        write_file(f, "\xEF\xBB\xBFx");
        EXPECT_EQ(VLIBCFileUTF8BomStrip(f.c_str()), len == 483 ? 0 : -1) << len;
        EXPECT_EQ(read_file(f), len == 483 ? "x" : "\xEF\xBB\xBFx") << len;
    }
}

// Two processes commenting lines of two files at once, each round going
// through the one fixed copy: every call succeeds and each file only ever
// holds its own lines.
TEST_F(Transform, CommentReliabilityConcurrentCallsKeepEachFile) {
    TempDir dir;
    const std::string files[] = {dir.file("a.conf"), dir.file("b.conf")};
    write_file(files[0], "a1\na2\na3\n");
    write_file(files[1], "b1\nb2\n");
    const std::string originals[] = {read_file(files[0]), read_file(files[1])};
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
        pids[i] = fork();
        if (pids[i] == 0) {
            // A child that hangs is ended by SIGALRM, so the parent's waitpid returns and sees no
            // normal exit.
            alarm(60);
            const char *f = files[i].c_str();
            const char *pattern = i == 0 ? "a2" : "b1";
            // Each round puts ; in front of the line and takes it away again, so after 300 rounds
            // the files must equal their first text. A result of 0 would mean the pattern was not
            // found, as when one process picked up the other's lines from the shared copy.
            for (int round = 0; round < 300; ++round) {
                if (VLIBCFileComment(f, pattern, 0x100) != 1 ||
                    VLIBCFileComment(f, pattern, 0) != 1)
                    _exit(1);
            }
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(read_file(files[i]), originals[i]) << files[i];
    EXPECT_FALSE(path_exists(kCommentCopy));
}

// Anyone who can read /etc/skel can hold its lock: the attacker (uid 65534)
// holding it delays a call by the bound at most, and the call then fails
// with the file untouched.
TEST_F(Transform, CommentHostileHeldTurnEndsWithinTheBound) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root and a second user";
    TempDir dir;
    const std::string f = dir.file("f.conf");
    write_file(f, "x=1\n");
    // The holder writes a byte here once it has the lock, so the timed call starts with the lock
    // taken.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int d = -1;
        // Group before user: once the user id is given up, the process may no longer change its
        // group ids.
        if (setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0)
            d = open("/etc/skel", O_RDONLY | O_DIRECTORY);
        if (d < 0 || flock(d, LOCK_EX) != 0)
            _exit(1);
        (void)!write(ready[1], "1", 1);
        // The lock lasts while the holder keeps its descriptor open, so it sleeps; the alarm ends
        // it if the parent never does.
        alarm(60);
        pause();
        _exit(0);
    }
    // With the parent's write end closed, a holder that exits early makes the read return 0
    // instead of blocking.
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    const time_t start = time(nullptr);
    VLIBCErrSet(0);
    EXPECT_EQ(VLIBCFileComment(f.c_str(), "x", 0x100), -1);
    const time_t waited = time(nullptr) - start;
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    EXPECT_EQ(VLIBCErrGetErrno(), ETIMEDOUT);
    // Whole seconds from time() and scheduling blur the measured wait, hence a window and no exact
    // figure.
    EXPECT_GE(waited, 9);
    EXPECT_LE(waited, 12);
    EXPECT_EQ(read_file(f), "x=1\n");
    kill(holder, SIGKILL);
    // Waits until the holder is gone, and its lock with it, before the next call.
    waitpid(holder, nullptr, 0);
    // Once it lets go, calls go through again.
    EXPECT_EQ(VLIBCFileComment(f.c_str(), "x", 0x100), 1);
    EXPECT_EQ(read_file(f), ";x=1\n");
}

} // namespace
