// Named locks under contention, against flock(1), and their timing.  Run in
// the sandbox: they use /tmp/lock.
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/test_support.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vexotest::run_shell;

// Without kills the counter must end at 8 * 250 = 2000.
constexpr int kWorkers = 8;
constexpr int kIncrements = 250;

// Gives -1 when the value cannot be read. The workers call it with the lock held, but the parent
// polls with it unlocked; there -1 is below every threshold and just means another try.
long read_counter(const std::string &file) {
    char buf[32] = "";
    if (VLIBCFileGetKeyValue(file.c_str(), "n", buf, sizeof buf, 0) <= 0)
        return -1;
    return std::atol(buf);
}

// Each record goes out in one write with no buffer in the process, so a later SIGKILL cannot take
// back a record already written.
void log_line(int fd, char tag, long v) {
    std::string s = std::string(1, tag) + " " + std::to_string(v) + "\n";
    if (write(fd, s.data(), s.size()) != static_cast<ssize_t>(s.size()))
        _exit(3);
}

// One worker: locked read-modify-write increments.  Before each write it logs
// "I v" (the value it is about to write), after it "D v", so that a worker
// killed in between can be accounted for.
[[noreturn]] void worker(const std::string &file, const std::string &log) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    for (int i = 0; i < kIncrements; ++i) {
        // Running out of the 5 seconds is normal under contention and is tried again; any other
        // error ends the worker. Each failure has its own exit status, which the parent prints.
        while (VLIBCFileLock(0x806, 5) != 0)
            if (VLIBCErrGet() != ERR_LOCK_FAILED)
                _exit(4);
        // The read, both log records and the write all happen under the lock. A read before it
        // would let two workers see the same v and both write v + 1.
        long v = read_counter(file);
        if (v < 0)
            _exit(5);
        log_line(fd, 'I', v + 1);
        if (VLIBCFileSetKeyValue(file.c_str(), "n", std::to_string(v + 1).c_str(), "%s=\"%s\"\n") !=
            1)
            _exit(6);
        log_line(fd, 'D', v + 1);
        if (VLIBCFileUnlock(0x800) != 0)
            _exit(7);
    }
    // No destructor runs in the child, so its copy of the parent's TempDir is left alone.
    _exit(0);
}

struct Log {
    std::vector<long> done;
    // 0 can stand for "none" because the values written start at 1.
    long pending = 0; // intent without its done line
};

// Reads "I 7", "D 7", "I 8" as done {7} and pending 8: a done record clears the intent before it,
// so only an intent at the very end stays.
Log parse_log(const std::string &path) {
    Log log;
    std::string text = vexotest::read_file(path);
    size_t pos = 0;
    long last_intent = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            break; // a line cut by the kill
        char tag = text[pos];
        // Skips the tag and the space; atol stops at the LF.
        long v = std::atol(text.c_str() + pos + 2);
        if (tag == 'I')
            last_intent = v;
        else {
            log.done.push_back(v);
            last_intent = 0;
        }
        pos = nl + 1;
    }
    log.pending = last_intent;
    return log;
}

// Counts files left beside the counter whose names extend "counter.conf.". The counter file itself
// lacks the final dot and is not counted.
int temp_files(const vexotest::TempDir &dir) {
    int n = 0;
    DIR *d = opendir(dir.path().c_str());
    while (struct dirent *e = readdir(d))
        n += std::string(e->d_name).rfind("counter.conf.", 0) == 0;
    closedir(d);
    return n;
}

// Runs the workers; each time the counter passes one of the thresholds, kills
// a worker that is still running.  Checks that every value from 1 to the
// final one was written by exactly one increment.
void run_increments(const std::vector<long> &kill_at) {
    vexotest::TempDir dir;
    std::string file = dir.file("counter.conf");
    // The comment and the other key are there to show, at the end, that thousands of rewrites
    // leave the rest of the file as it was.
    vexotest::write_file(file, "# counter\nn=\"0\"\nother=x\n");
    pid_t pids[kWorkers];
    for (int w = 0; w < kWorkers; ++w) {
        std::string log = dir.file("log" + std::to_string(w));
        pids[w] = fork();
        if (pids[w] == 0)
            worker(file, log);
    }
    std::set<int> killed;
    int status[kWorkers] = {};
    bool reaped[kWorkers] = {};
    size_t next_kill = 0;
    for (int left = kWorkers; left > 0;) {
        // At most one kill in each pass, so the thresholds must be in ascending order.
        if (next_kill < kill_at.size() && read_counter(file) >= kill_at[next_kill]) {
            for (int k = 0; k < kWorkers; ++k) {
                // The search starts at worker 0, 3 and 6 for the first three kills and goes round
                // to the next one still running.
                int w = (k + 3 * static_cast<int>(next_kill)) % kWorkers;
                if (!reaped[w] && !killed.count(w)) {
                    kill(pids[w], SIGKILL);
                    killed.insert(w);
                    break;
                }
            }
            // Moves on even if no worker was left to kill; the count of killed workers checked
            // after the loop then fails.
            ++next_kill;
        }
        // WNOHANG keeps the loop polling the counter while workers run; waitpid gives 0 for those.
        for (int w = 0; w < kWorkers; ++w)
            if (!reaped[w] && waitpid(pids[w], &status[w], WNOHANG) == pids[w]) {
                reaped[w] = true;
                --left;
            }
        usleep(1000);
    }
    EXPECT_EQ(killed.size(), kill_at.size());
    for (int w = 0; w < kWorkers; ++w) {
        if (!killed.count(w)) {
            EXPECT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0)
                << w << " " << status[w];
        }
    }

    long final_value = read_counter(file);
    std::set<long> done, pending;
    size_t done_count = 0;
    for (int w = 0; w < kWorkers; ++w) {
        Log log = parse_log(dir.file("log" + std::to_string(w)));
        if (!killed.count(w)) {
            EXPECT_EQ(log.done.size(), static_cast<size_t>(kIncrements)) << w;
        }
        done_count += log.done.size();
        done.insert(log.done.begin(), log.done.end());
        // A pending value may or may not have reached the file, as the kill can fall on either
        // side of the write.
        if (log.pending && killed.count(w))
            pending.insert(log.pending);
    }
    // The set drops duplicates, so it is smaller than the plain count as soon as two workers have
    // logged the same value as done.
    EXPECT_EQ(done.size(), done_count) << "two increments wrote the same value: an update was lost";
    long accounted = 0;
    // If a worker is killed after logging "I 151" but before writing it, the next one writes 151
    // itself. The value is then both done and pending, and the "or" still counts it once.
    for (long v = 1; v <= final_value; ++v)
        accounted += done.count(v) || pending.count(v);
    EXPECT_EQ(accounted, final_value) << "a value was never written";
    // The counter can exceed the done increments only by writes whose done record was cut off, at
    // most one for each killed worker.
    EXPECT_LE(static_cast<size_t>(final_value), done.size() + pending.size());
    EXPECT_GE(static_cast<size_t>(final_value), done.size());
    if (kill_at.empty()) {
        EXPECT_EQ(final_value, kWorkers * kIncrements);
    }
    // A worker killed in the middle of a write may leave its temporary file behind; the others
    // must not.
    EXPECT_LE(temp_files(dir), static_cast<int>(killed.size()));
    std::string text = vexotest::read_file(file);
    EXPECT_EQ(text, "# counter\nn=\"" + std::to_string(final_value) + "\"\nother=x\n");
}

TEST(LockReliability, NoLostUpdates) {
    run_increments({});
}

TEST(LockReliability, NoLostUpdatesWithKilledWorkers) {
    // All three thresholds are within reach: after two kills the six workers left add 1500 by
    // themselves.
    run_increments({150, 500, 900});
}

// A process that takes a lock file with flock and keeps it until killed.
pid_t hold(const char *path, int seconds_or_forever = -1) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(path, O_RDONLY | O_CREAT, 0644);
        flock(fd, LOCK_EX);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        if (seconds_or_forever < 0)
            pause();
        _exit(0);
    }
    char c;
    // With the parent's write end closed, the read below also returns if the child dies before it
    // has written.
    close(ready[1]);
    (void)!read(ready[0], &c, 1);
    close(ready[0]);
    return pid;
}

// Many processes that find the lock directory missing at the same moment all
// get their locks.
TEST(LockReliability, ConcurrentFirstUse) {
    // Repeated, since one round may not hit the race between processes making the directory.
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(run_shell("rm -rf /tmp/lock"), 0);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t pids[kWorkers];
        for (int w = 0; w < kWorkers; ++w) {
            pids[w] = fork();
            if (pids[w] == 0) {
                // The start signal is the end of file on the pipe, which comes only when every
                // copy of the write end is closed, the children's own included.
                close(go[1]);
                char c;
                (void)!read(go[0], &c, 1);
                // Worker w asks for bit 4 + w, from 0x10 to 0x800, so no two want the same lock. A
                // failure therefore comes from setting up the directory and not from contention.
                _exit(VLIBCFileLock(0x1 << (4 + w) | 5, 0) == 0 ? 0 : 1);
            }
        }
        close(go[0]);
        close(go[1]); // everyone starts at once
        int failed = 0;
        for (pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        }
        ASSERT_EQ(failed, 0) << "round " << round;
    }
}

TEST(LockReliability, InteroperatesWithFlockTool) {
    ASSERT_EQ(VLIBCILockCheckDir(), 0);
    // The read from the FIFO returns only once the flock tool has the lock and runs its command,
    // which then holds it for another second.
    ASSERT_EQ(run_shell("mkfifo /tmp/held; (flock /tmp/lock/lock_vexoinfo sh -c 'echo >/tmp/held; "
                        "sleep 1' >/dev/null 2>&1 &); read x </tmp/held"),
              0);
    EXPECT_EQ(VLIBCFileLock(0x806, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    auto t0 = Clock::now();
    EXPECT_EQ(VLIBCFileLock(0x806, 5), 0);
    auto waited = Clock::now() - t0;
    // The holder's second began before t0, so the lower limit leaves room. The upper one shows
    // that the wait ends with the release and not with the 5 second limit.
    EXPECT_GT(waited, std::chrono::milliseconds(500));
    EXPECT_LT(waited, std::chrono::seconds(4));
    EXPECT_EQ(run_shell("flock -n /tmp/lock/lock_vexoinfo true"), 1);
    // A shared request is refused as well, so the lock taken is an exclusive one.
    EXPECT_EQ(run_shell("flock -n -s /tmp/lock/lock_vexoinfo true"), 1);
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
    EXPECT_EQ(run_shell("flock -n /tmp/lock/lock_vexoinfo true"), 0);
}

TEST(LockReliability, TimeoutAndWaitTimes) {
    ASSERT_EQ(VLIBCILockCheckDir(), 0);
    pid_t holder = hold("/tmp/lock/lock_vexoinfo");
    auto t0 = Clock::now();
    EXPECT_EQ(VLIBCFileLock(0x806, 1), -1);
    auto spent = Clock::now() - t0;
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    EXPECT_GE(spent, std::chrono::milliseconds(1000));
    EXPECT_LE(spent, std::chrono::milliseconds(1300));
    kill(holder, SIGKILL);
    // Once the holder is reaped its descriptors are closed and the lock is gone, so the next child
    // can take it.
    waitpid(holder, nullptr, 0);

    // The holder notes when it lets go; the waiter must follow within 100 ms.
    auto *released = static_cast<std::atomic<long long> *>(
        mmap(nullptr, sizeof(std::atomic<long long>), PROT_READ | PROT_WRITE,
             MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    // The mapping is shared across fork, so the parent sees the time that the child stores.
    ASSERT_NE(released, MAP_FAILED);
    released->store(0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("/tmp/lock/lock_vexoinfo", O_RDONLY);
        flock(fd, LOCK_EX);
        (void)!write(ready[1], "x", 1);
        usleep(400000);
        // Stored before the exit that frees the lock: a waiter that gets it must find a time here,
        // and the delay measured includes the exit itself.
        released->store(Clock::now().time_since_epoch().count());
        _exit(0); // the lock goes with the descriptor
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(VLIBCFileLock(0x806, -1), 0);
    auto got = Clock::now().time_since_epoch().count();
    waitpid(pid, nullptr, 0);
    // Still 0 would mean that the lock was granted while the child held it.
    ASSERT_NE(released->load(), 0) << "got the lock before the holder let go";
    EXPECT_LT(std::chrono::nanoseconds(got - released->load()), std::chrono::milliseconds(100));
    EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
}

} // namespace
