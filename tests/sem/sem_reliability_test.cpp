// The control semaphore under load: long runs, dying holders, racing first
// opens and contended increments, with real processes in the sandbox.
#include <vexocore/sem.h>

#include "sem/sem_support.hpp"
#include "support/test_support.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using semtest::fork_child;
using semtest::Signal;
using semtest::value;
using semtest::wait_for;

constexpr key_t kKey = 0x5e3b;

// Every lock and unlock carries its undo: the kernel's adjustment stays at
// 0 over a long run instead of drifting out of range (ERANGE).
TEST(SemReliability, FortyThousandCyclesStayInRange) {
    int h = VLIBCSemOpen(kKey);
    ASSERT_GE(h, 0);
    for (int i = 0; i < 40000; ++i) {
        ASSERT_EQ(VLIBCSemLock(h), 0) << i << ": " << std::strerror(errno);
        ASSERT_EQ(VLIBCSemUnlock(h), 0) << i << ": " << std::strerror(errno);
    }
    EXPECT_EQ(value(h, 0), 1);
    VLIBCSemClose(h);
}

// A holder killed with SIGKILL hands the lock to a waiter within 100 ms.
TEST(SemReliability, KilledHolderHandsOverAtOnce) {
    int h = VLIBCSemOpen(kKey);
    ASSERT_GE(h, 0);
    Signal held;
    pid_t holder = fork_child([&] {
        if (VLIBCSemLock(h) != 0)
            return 1;
        held.post();
        pause();
        return 0;
    });
    ASSERT_TRUE(held.wait());
    // The waiter reports how long after the kill it got the lock.
    struct Shared {
        Clock::time_point killed, got;
    };
    auto *shared = static_cast<Shared *>(
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    Signal waiting;
    pid_t waiter = fork_child([&] {
        waiting.post();
        if (VLIBCSemLock(h) != 0)
            return 1;
        shared->got = Clock::now();
        return VLIBCSemUnlock(h) == 0 ? 0 : 2;
    });
    ASSERT_TRUE(waiting.wait());
    usleep(50000); // the waiter is in semop by now
    EXPECT_EQ(VLIBCSemTryLock(h), -1) << "still held";
    shared->killed = Clock::now();
    kill(holder, SIGKILL);
    EXPECT_EQ(wait_for(waiter), 0);
    wait_for(holder);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(shared->got - shared->killed);
    EXPECT_LT(ms.count(), 100);
    munmap(shared, sizeof(Shared));
    VLIBCSemClose(h);
}

// 16 processes racing the first open of a key initialise it once and all get
// one handle: had a late opener set the values again, a second process
// would take the lock that the first still holds.  The last close removes
// the set from the system's list.
TEST(SemReliability, RacingFirstOpensInitialiseOnce) {
    constexpr int kProcs = 16;
    Signal go, done, release;
    auto *result =
        static_cast<int *>(mmap(nullptr, 2 * kProcs * sizeof(int), PROT_READ | PROT_WRITE,
                                MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(result, MAP_FAILED);
    std::vector<pid_t> kids;
    for (int i = 0; i < kProcs; ++i)
        kids.push_back(fork_child([&, i] {
            go.wait();
            int h = VLIBCSemOpen(kKey);
            result[2 * i] = h;
            result[2 * i + 1] = h >= 0 && VLIBCSemTryLock(h) == 0;
            done.post();
            release.wait();
            if (result[2 * i + 1])
                VLIBCSemUnlock(h);
            VLIBCSemClose(h);
            return 0;
        }));
    for (int i = 0; i < kProcs; ++i)
        go.post();
    for (int i = 0; i < kProcs; ++i)
        ASSERT_TRUE(done.wait());
    int holders = 0;
    for (int i = 0; i < kProcs; ++i) {
        EXPECT_EQ(result[2 * i], result[0]) << i;
        holders += result[2 * i + 1];
    }
    EXPECT_GE(result[0], 0);
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(value(result[0], 1), kProcs);
    std::string listed;
    ASSERT_EQ(vexotest::run_shell("ipcs -s", &listed), 0);
    EXPECT_NE(listed.find("0x00005e3b"), std::string::npos) << listed;
    for (int i = 0; i < kProcs; ++i)
        release.post();
    for (pid_t k : kids)
        EXPECT_EQ(wait_for(k), 0);
    ASSERT_EQ(vexotest::run_shell("ipcs -s", &listed), 0);
    EXPECT_EQ(listed.find("0x00005e3b"), std::string::npos) << listed;
    munmap(result, 2 * kProcs * sizeof(int));
}

// 8 processes x 250 increments of a shared counter, each a read, a yield and
// a write under the lock, end at exactly 2,000.
TEST(SemReliability, ContendedIncrementsAreNeverLost) {
    constexpr int kProcs = 8, kIncrements = 250;
    auto *counter = static_cast<volatile int *>(
        mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(counter, MAP_FAILED);
    *counter = 0;
    std::vector<pid_t> kids;
    for (int i = 0; i < kProcs; ++i)
        kids.push_back(fork_child([&] {
            int h = VLIBCSemOpen(kKey);
            if (h < 0)
                return 1;
            for (int n = 0; n < kIncrements; ++n) {
                if (VLIBCSemLock(h) != 0)
                    return 2;
                int v = *counter;
                sched_yield();
                *counter = v + 1;
                if (VLIBCSemUnlock(h) != 0)
                    return 3;
            }
            VLIBCSemClose(h);
            return 0;
        }));
    for (pid_t k : kids)
        EXPECT_EQ(wait_for(k), 0);
    EXPECT_EQ(*counter, kProcs * kIncrements);
    EXPECT_EQ(semget(kKey, 2, 0), -1) << "the last close removed the set";
    munmap(const_cast<int *>(counter), sizeof(int));
}

} // namespace
