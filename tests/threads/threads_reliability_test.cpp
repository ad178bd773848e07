// Many threads calling the library at once, each on data of its own, in
// every family that keeps process-wide state: caseless comparison and
// upper-casing (collator, locale, upper-case cache), conversions (converter
// cache), the database scrambler, temporary names, key reads and rewrites,
// failures (the error state), named locks, capability caches and the
// SIGCHLD-changing executions.  Every result is checked; under the tsan
// preset ThreadSanitizer also fails the test on any data race.
#include <vexocore/bdb.h>
#include <vexocore/conf.h>
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/proc.h>
#include <vexocore/unicode.h>

#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 100;

// What went wrong in the threads, reported by the main thread.
class Failures {
  public:
    void add(int thread, const std::string &what) {
        std::lock_guard<std::mutex> hold(m_);
        list_.push_back("thread " + std::to_string(thread) + ": " + what);
    }
    void expect_none() {
        for (const std::string &f : list_)
            ADD_FAILURE() << f;
    }

  private:
    std::mutex m_;
    std::vector<std::string> list_;
};

#define CHECK_IN_THREAD(failures, t, cond)                                                         \
    do {                                                                                           \
        if (!(cond))                                                                               \
            (failures).add((t), #cond);                                                            \
    } while (0)

void run_threads(int n, const std::function<void(int)> &body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t)
        threads.emplace_back(body, t);
    for (std::thread &th : threads)
        th.join();
}

// The source-file names that the threads' own VLIBCErrSetEx calls pass: a
// record with one of them must carry that thread's code and line too.
const char *const kErrFiles[kThreads] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};

// One lock row for each thread, and the settings-file lock that all share.
constexpr int kOwnLock[kThreads] = {0x10, 0x20, 0x80, 0x100, 0x40, 0x200, 0x400, 0x1000};
constexpr int kSharedLock = 0x800;
constexpr int kExNb = LOCK_EX | LOCK_NB;
constexpr int kShNb = LOCK_SH | LOCK_NB;

// Code pages in which "é" exists: each thread converts in one of them.
constexpr int kCodePages[kThreads] = {15, 19, 13, 4, 2, 7, 5, 6};

bool round_trips(int cp, const std::string &utf8) {
    char bytes[64], back[64];
    int n = VLIBCUnicodeStrUTF8ToCP(cp, utf8.c_str(), bytes, sizeof bytes);
    return n > 0 &&
           VLIBCUnicodeStrCPToUTF8(cp, bytes, back, sizeof back) == static_cast<int>(utf8.size()) &&
           utf8 == back;
}

bool lock_table_is_free() {
    for (const LockEntry *row = rgslckList; row->iLockBit; ++row)
        if (row->fp || row->cRef)
            return false;
    return true;
}

const LockEntry &row_of(int bit) {
    const LockEntry *row = rgslckList;
    while (row->iLockBit && row->iLockBit != static_cast<uint32_t>(bit))
        ++row;
    return *row;
}

// One thread's share of the mixed load.
void mixed_round(int t, int r, const std::string &dir, std::vector<std::string> &names,
                 Failures &failures) {
    const std::string tag = std::to_string(t) + "-" + std::to_string(r);

    // Caseless comparison: ASCII and beyond, while thread 0 re-initialises.
    if (t == 0 && r % 8 == 0)
        VLIBCUnicodeReInitLocale();
    CHECK_IN_THREAD(failures, t,
                    VLIBCUnicodeUTF8StrCaseCmp(("file_" + tag).c_str(), ("FILE_" + tag).c_str()) ==
                        0);
    CHECK_IN_THREAD(failures, t,
                    VLIBCUnicodeUTF8StrCaseCmp(("r\xC3\xA9sum\xC3\xA9-" + tag).c_str(),
                                               ("R\xC3\x89SUM\xC3\x89-" + tag).c_str()) == 0);
    CHECK_IN_THREAD(failures, t, VLIBCUnicodeUTF8StrCaseCmp("a", "B") == -1);
    char upper[64];
    CHECK_IN_THREAD(failures, t,
                    VLIBCUnicodeUTF8StrUpper(("stra\xC3\x9F"
                                              "e" +
                                              tag)
                                                 .c_str(),
                                             upper, sizeof upper) > 0 &&
                        upper == "STRASSE" + tag);

    // Conversions: a code page of its own, and UTF-16 shared by all.
    CHECK_IN_THREAD(failures, t, round_trips(kCodePages[t], "caf\xC3\xA9 " + tag));
    const unsigned char utf16[] = {0xFF, 0xFE, 'o', 0, 'k', 0, 0, 0};
    char ok[8];
    CHECK_IN_THREAD(failures, t,
                    VLIBCUnicodeStrUTF16ToUTF8(utf16, ok, sizeof ok) == 2 &&
                        std::strcmp(ok, "ok") == 0);

    // Temporary names, kept to be compared once all threads are done.
    char name[64];
    CHECK_IN_THREAD(failures, t, VLIBCFileITmpName("/tmp/x.", name, sizeof name) == 0);
    names.push_back(name);

    // A key rewritten and read back in a file of its own.
    const std::string conf = dir + "/" + std::to_string(t) + ".conf";
    CHECK_IN_THREAD(failures, t,
                    VLIBCFileSetKeyValue(conf.c_str(), "key", tag.c_str(), nullptr) == 1);
    char value[64];
    CHECK_IN_THREAD(failures, t,
                    VLIBCFileGetKeyValue(conf.c_str(), "key", value, sizeof value, 0) > 0 &&
                        tag == value);

    // Failures: a real one, and records that must never mix two failures.
    CHECK_IN_THREAD(failures, t,
                    VLIBCFileGetKeyValue((dir + "/missing").c_str(), "k", value, sizeof value, 0) ==
                        -1);
    VLIBCErrSetEx((t + 1) << 8, kErrFiles[t], t + 1);
    VLIBCErrRecord rec;
    const int code = VLIBCErrGetRecord(&rec);
    CHECK_IN_THREAD(failures, t, code == rec.iCode);
    for (int i = 0; i < kThreads; ++i)
        if (rec.szFile == kErrFiles[i])
            CHECK_IN_THREAD(failures, t, rec.iCode == (i + 1) << 8 && rec.iLine == i + 1);

    // The scrambler, on a database of its own.
    const std::string db = dir + "/" + std::to_string(t) + ".db";
    BdbHandle *h = VLIBCBdbOpen(db.c_str(), O_RDWR | O_CREAT, 0);
    CHECK_IN_THREAD(failures, t, h != nullptr);
    if (h) {
        CHECK_IN_THREAD(failures, t, VLIBCBdbSet(h, "k", 1, tag.data(), tag.size()) == 0);
        void *got = nullptr;
        size_t size = 0;
        CHECK_IN_THREAD(failures, t,
                        VLIBCBdbGet(h, "k", 1, &got, &size) == 0 &&
                            std::string(static_cast<char *>(got), size) == tag);
        VLIBCBdbFree(got);
        CHECK_IN_THREAD(failures, t, VLIBCBdbClose(h) == 0);
    }

    // Named locks: a row of its own and the settings-file lock, which all
    // threads count in on.
    CHECK_IN_THREAD(failures, t, VLIBCFileLock(kOwnLock[t] | kSharedLock | kExNb, 5) == 0);
    CHECK_IN_THREAD(failures, t, VLIBCFileUnlock(kOwnLock[t] | kSharedLock) == 0);

    // Capability caches.
    CHECK_IN_THREAD(failures, t, VLIBCSupportRAID() == 1);
    CHECK_IN_THREAD(failures, t, VLIBCSupportSAS() == 0);

    // The executions that change SIGCHLD's action, now and then.
    if (r % 10 == t % 10) {
        CHECK_IN_THREAD(failures, t, VLIBCTimedExec(5, "/bin/sh", "-c", "exit 3", nullptr) == 3);
        CHECK_IN_THREAD(failures, t, VLIBCExec("/bin/sh", "-c", "exit 4", nullptr, nullptr) == 4);
        char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                        const_cast<char *>("exit 5"), nullptr};
        CHECK_IN_THREAD(failures, t, VLIBCExecv("/bin/sh", argv, 1) == 5);
    }
}

void on_sigchld(int) {}

// The model's defaults, which the capability caches read once per process.
class ThreadsReliability : public ::testing::Test {
  protected:
    void SetUp() override {
        vexotest::write_file("/etc.defaults/vexoinfo.conf", "supportraid=\"yes\"\n");
    }
};

TEST_F(ThreadsReliability, EveryFamilyAtOnceOnDistinctData) {
    vexotest::TempDir dir;
    // A caller's own SIGCHLD action, which every execution must leave as it
    // found it however the threads overlap.
    struct sigaction mine {};
    mine.sa_handler = on_sigchld;
    mine.sa_flags = SA_NOCLDWAIT | SA_RESTART;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGCHLD, &mine, &before), 0);

    Failures failures;
    std::vector<std::string> names[kThreads];
    run_threads(kThreads, [&](int t) {
        for (int r = 0; r < kRounds; ++r)
            mixed_round(t, r, dir.path(), names[t], failures);
    });
    failures.expect_none();

    std::set<std::string> unique;
    for (const auto &list : names)
        unique.insert(list.begin(), list.end());
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kRounds)) << "a temporary name twice";
    EXPECT_TRUE(lock_table_is_free()) << "every count taken was given back";
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGCHLD, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, on_sigchld);
    EXPECT_EQ(after.sa_flags & (SA_NOCLDWAIT | SA_RESTART | SA_SIGINFO), SA_NOCLDWAIT | SA_RESTART);
}

// The process's named locks are one set for all its threads: a second thread
// is counted in without waiting, and the shared-to-exclusive refusal holds
// across threads too.
TEST_F(ThreadsReliability, AThreadAsksForALockItsProcessHolds) {
    ASSERT_EQ(VLIBCFileLock(0x10 | kExNb, 0), 0);
    ASSERT_EQ(VLIBCFileLock(0x20 | kShNb, 0), 0);
    int counted = -2, refused = -2, code = 0;
    std::thread([&] {
        counted = VLIBCFileLock(0x10 | kExNb, 0);
        refused = VLIBCFileLock(0x20 | kExNb, 0);
        code = VLIBCErrGet();
    }).join();
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(row_of(0x10).cRef, 2);
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(code, ERR_LOCK_FAILED);
    EXPECT_EQ(row_of(0x20).cRef, 1);
    EXPECT_EQ(VLIBCFileUnlock(0x10), 0);
    EXPECT_NE(row_of(0x10).fp, nullptr);
    EXPECT_EQ(VLIBCFileUnlock(0x30), 0);
    EXPECT_TRUE(lock_table_is_free());
}

// A thread that waits in a blocking flock holds nothing yet: a request that
// does not block fails meanwhile instead of being counted in, one that
// blocks waits too, and both hold the lock once the other process lets go.
TEST_F(ThreadsReliability, ALockAnotherThreadWaitsForIsNotHeldYet) {
    ASSERT_EQ(VLIBCILockCheckDir(), 0);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        int fd = open("/tmp/lock/lock_gr", O_RDONLY);
        char c = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = write(ready[1], &c, 1);
        n = read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    std::atomic<int> waiting{-2}, also_waiting{-2};
    std::thread waiter([&] { waiting = VLIBCFileLock(0x20 | LOCK_EX, -1); });
    // Until the waiter is in flock its row is free, and the request below
    // would fail the same way on the other process's lock.
    usleep(100000);
    EXPECT_EQ(VLIBCFileLock(0x20 | kExNb, 0), -1);
    std::thread second([&] { also_waiting = VLIBCFileLock(0x20 | LOCK_EX, -1); });
    usleep(100000);
    EXPECT_EQ(waiting.load(), -2);
    EXPECT_EQ(also_waiting.load(), -2);

    ASSERT_EQ(write(release[1], "x", 1), 1);
    waiter.join();
    second.join();
    int status = 0;
    EXPECT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(waiting.load(), 0);
    EXPECT_EQ(also_waiting.load(), 0);
    EXPECT_EQ(row_of(0x20).cRef, 2);
    EXPECT_EQ(VLIBCFileUnlock(0x20), 0);
    EXPECT_EQ(VLIBCFileUnlock(0x20), 0);
    EXPECT_TRUE(lock_table_is_free());
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

// Forks while other threads are inside the library: the child's calls that
// take the library's locks must not hang on a lock held by a thread that the
// fork left behind.
TEST_F(ThreadsReliability, ForkWhileOtherThreadsHoldTheLibrarysLocks) {
    vexotest::TempDir dir;
    // This thread's converter, the page's byte tables and the collator,
    // ready before the fork: the child must not need ICU's own locks, which
    // a worker building them may hold (see README).
    ASSERT_NE(VLIBCUnicodeIOpenConvertor(15), nullptr);
    char warm[16];
    ASSERT_EQ(VLIBCUnicodeStrCPToUTF8(15, "\xE9", warm, sizeof warm), 2);
    ASSERT_EQ(VLIBCUnicodeUTF8StrCaseCmp("x", "X"), 0);
    std::atomic<bool> stop{false};
    Failures failures;
    std::thread workers[kThreads - 1];
    for (int t = 0; t < kThreads - 1; ++t) {
        workers[t] = std::thread([&, t] {
            std::vector<std::string> names;
            for (int r = 0; !stop; ++r) {
                mixed_round(t + 1, r % 9, dir.path(), names, failures);
                names.clear();
            }
        });
    }
    int hung = 0, failed = 0;
    for (int i = 0; i < 20; ++i) {
        pid_t pid = VLIBCProcFork();
        if (pid == 0) {
            char name[64], out[16];
            VLIBCErrSetEx(ERR_UNKNOWN, "child", 1);
            VLIBCErrRecord rec;
            bool ok = VLIBCErrGetRecord(&rec) == ERR_UNKNOWN &&
                      VLIBCFileITmpName("/tmp/c.", name, sizeof name) == 0 &&
                      VLIBCFileLock(0x2000 | kExNb, 0) == 0 && VLIBCFileUnlock(0x2000) == 0 &&
                      VLIBCFileCloseLock() == 0 &&
                      VLIBCUnicodeStrCPToUTF8(15, "\xE9", out, sizeof out) == 2 &&
                      VLIBCUnicodeUTF8StrCaseCmp("abc", "ABC") == 0;
            _exit(ok ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        pid_t r = 0;
        for (int waited = 0; waited < 1000 && r == 0; ++waited) {
            r = waitpid(pid, &status, WNOHANG);
            if (r == 0)
                usleep(10000);
        }
        if (r == 0) {
            ++hung;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failed;
        }
    }
    stop = true;
    for (std::thread &w : workers)
        w.join();
    failures.expect_none();
    EXPECT_EQ(hung, 0) << "children hung on a lock of a thread the fork left behind";
    EXPECT_EQ(failed, 0);
}

} // namespace
