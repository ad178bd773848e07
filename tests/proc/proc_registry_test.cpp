// The operation registry, in the sandbox: each test has its own SysV IPC
// space and /tmp, so segment 888 and "/tmp/procreg.lock" start out absent.
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "proc_registry_util.hpp"
#include "support/test_support.hpp"

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>

namespace {

using proctest::Holder;
// The empty subclass only gives the tests below their suite name, Registry; set-up and clean-up
// come from proctest::RegistryTest.
class Registry : public proctest::RegistryTest {};
using proctest::read_segment;
using proctest::Segment;
using Clock = std::chrono::steady_clock;

// The steady clock keeps the timing bounds below unaffected by changes to the system time.
double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// A failed listing also comes back as an empty vector, so a size of 0 alone does not prove that
// the call succeeded.
std::vector<OpEntry> live() {
    OpEntry e[16];
    int n = VLIBCOperationList(e, 16);
    return n < 0 ? std::vector<OpEntry>{} : std::vector<OpEntry>(e, e + n);
}

TEST_F(Registry, Tables) {
    EXPECT_STREQ(VLIBCOperationGetName(0), "none");
    EXPECT_STREQ(VLIBCOperationGetName(11), "share");
    EXPECT_STREQ(VLIBCOperationGetName(38), "iron");
    // Id 39 is the end row, whose name is null, and the others lie outside the table; all give an
    // empty string, not a null pointer.
    for (int id : {39, 40, -1, 1000})
        EXPECT_STREQ(VLIBCOperationGetName(id), "") << id;
    EXPECT_EQ(grgIDMap[39].pszName, nullptr);
    EXPECT_EQ(grgIDMap[30].iGroup, 14);
    // Group g owns bit g: group 1 has 0x2 and group 16 has 0x10000.
    for (int g = 1; g <= 16; ++g)
        EXPECT_EQ(grgBOPack[g].groupBit, 1u << g);
    EXPECT_EQ(grgBOPack[0].groupBit, 0u);
    // Bits 0 to 30 are all set, so this mask overlaps the bit of each group from 1 to 16, while
    // group 0 has no bit to overlap.
    EXPECT_EQ(grgBOPack[17].groupBit, 0x7FFFFFFFu);
    for (const OpIDMap *row = grgIDMap; row->pszName; ++row)
        EXPECT_NE(row->iGroup, 3) << row->pszName;
}

TEST_F(Registry, FirstRegistrationMakesTheSegment) {
    int conflicts[4], n = 4;
    Segment seg{};
    EXPECT_FALSE(read_segment(&seg));
    EXPECT_EQ(VLIBCOperationRegister(11, 0, conflicts, &n, 0), 0);
    EXPECT_EQ(n, 0);
    struct shmid_ds ds {};
    ASSERT_TRUE(read_segment(&seg, &ds));
    // 132 bytes are a 4-byte count and sixteen 8-byte entries of operation id and pid: 4 + 16 * 8.
    EXPECT_EQ(ds.shm_segsz, 132u);
    EXPECT_EQ(seg.nEntries, 1);
    EXPECT_EQ(seg.entries[0].opId, 11);
    EXPECT_EQ(seg.entries[0].pid, getpid());
    // 0 is also the id of "none", so only nEntries tells a free slot from a used one.
    EXPECT_EQ(seg.entries[1].opId, 0);
    EXPECT_TRUE(vexotest::path_exists("/tmp/procreg.lock"));
    EXPECT_EQ(VLIBCOperationUnregister(11), 0);
    EXPECT_EQ(live().size(), 0u);
    // The mode check comes last so that the checks above still run under an emulator.
    VEXO_SKIP_UNDER_EMULATOR(vexotest::kEmulatorIpcMode);
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u);
}

TEST_F(Registry, HardConflictWaitsOutTheBudget) {
    Holder share({11});
    ASSERT_TRUE(share.ok());
    // n goes in as the capacity of the array and comes out as the number of conflicts, so it is
    // set again before the next call.
    int conflicts[4] = {-1, -1, -1, -1}, n = 4;
    auto start = Clock::now();
    EXPECT_EQ(VLIBCOperationRegister(7, 0, conflicts, &n, 0), 1);
    double once = seconds_since(start);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(conflicts[0], 11);
    EXPECT_EQ(conflicts[1], -1);
    EXPECT_GE(once, 0.2);
    EXPECT_LT(once, 0.5);
    n = 4;
    start = Clock::now();
    EXPECT_EQ(VLIBCOperationRegister(7, 0, conflicts, &n, 1000), 1);
    double six = seconds_since(start);
    // The lower bounds correspond to 200 ms for a budget of 0 and six times that for 1000: 6 * 0.2
    // = 1.2 s.
    EXPECT_GE(six, 1.2);
    EXPECT_LT(six, 1.7);
    // Once the holder is gone, its entry goes at the next scan.
    share.end();
    n = 4;
    EXPECT_EQ(VLIBCOperationRegister(7, 0, conflicts, &n, 0), 0);
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0].opId, 7);
}

TEST_F(Registry, SoftConflictAndIgnoreSoft) {
    Holder backup({30});
    ASSERT_TRUE(backup.ok());
    int conflicts[4], n = 4;
    EXPECT_EQ(VLIBCOperationRegister(11, 0, conflicts, &n, 0), 2);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(conflicts[0], 30);
    n = 4;
    EXPECT_EQ(VLIBCOperationRegister(11, OP_REG_CHECK_ONLY | OP_REG_IGNORE_SOFT, conflicts, &n, 0),
              0);
    // Neither the refused registration nor the check-only call added an entry; only the holder's
    // is there.
    EXPECT_EQ(live().size(), 1u);
    EXPECT_EQ(VLIBCOperationRegister(11, OP_REG_IGNORE_SOFT, conflicts, &n, 0), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(live().size(), 2u);
}

TEST_F(Registry, HardConflictsHideSoftOnesAndAreCountedBeyondTheArray) {
    // apple, novell, http (groups 7, 8, 9) and s2s (group 12) run together.
    Holder four({18, 19, 20, 25});
    ASSERT_TRUE(four.ok());
    // The capacity is 1 but the array has two elements, so the second one shows a write past the
    // capacity.
    int conflicts[2] = {-1, -1}, n = 1;
    EXPECT_EQ(VLIBCOperationRegister(1, 0, conflicts, &n, 0), 1); // hostname: all four hard
    // The count covers all four conflicts although only one fits in the array.
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(conflicts[0] >= 18 && conflicts[0] <= 25) << conflicts[0];
    EXPECT_EQ(conflicts[1], -1);
    // init (group 16): hard for s2s, soft for the other three, which stay hidden.
    n = 2;
    EXPECT_EQ(VLIBCOperationRegister(34, 0, conflicts, &n, 0), 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(conflicts[0], 25);
}

TEST_F(Registry, TransferAndUnregisterFindOnlyOwnEntries) {
    int conflicts[1], n = 1;
    // Nothing registered on this system yet: no segment.
    EXPECT_EQ(VLIBCOperationUnregister(11), -1);
    // Without a segment the result is -1; once one exists, an entry that is not ours gives -2
    // instead.
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_EQ(VLIBCOperationTransfer(11, 1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);

    ASSERT_EQ(VLIBCOperationRegister(23, 0, conflicts, &n, 0), 0);
    EXPECT_EQ(VLIBCOperationUnregister(11), -2);
    EXPECT_EQ(VLIBCErrGet(), ERR_OP_UNREGISTERED);
    // This holder registers nothing; it only supplies the pid of another live process to transfer
    // to.
    Holder other({});
    EXPECT_EQ(VLIBCOperationTransfer(23, other.pid()), 0);
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0].pid, other.pid());
    // Operation 23 is still registered, but under the other pid, so this process can no longer
    // transfer or unregister it.
    EXPECT_EQ(VLIBCOperationTransfer(23, other.pid()), -2);
    EXPECT_EQ(VLIBCErrGet(), ERR_OP_UNREGISTERED);
    EXPECT_EQ(VLIBCOperationUnregister(23), -2);
    for (pid_t bad : {0, -1}) {
        EXPECT_EQ(VLIBCOperationTransfer(23, bad), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
    ASSERT_EQ(VLIBCOperationRegister(24, 0, conflicts, &n, 0), 0);
    EXPECT_EQ(VLIBCOperationUnregister(24), 0);
    // The entry left is the transferred 23; removing our own 24 did not touch it.
    EXPECT_EQ(live().size(), 1u);
}

TEST_F(Registry, BadArgumentsLeaveTheCountZero) {
    int conflicts[2], n;
    struct Case {
        int id;
        int *array;
        int count;
        int budget;
    } cases[] = {
        {40, conflicts, 2, 0},  {-1, conflicts, 2, 0},  {11, nullptr, 2, 0},
        {11, conflicts, -1, 0}, {11, conflicts, 2, -1},
    };
    for (const Case &c : cases) {
        // Each case starts from its own count, so the zero expected afterwards must come from the
        // failed call, even for a count of -1.
        n = c.count;
        EXPECT_EQ(VLIBCOperationRegister(c.id, 0, c.array, &n, c.budget), -1) << c.id;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_EQ(n, 0);
    }
    EXPECT_EQ(VLIBCOperationRegister(11, 0, conflicts, nullptr, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCOperationList(nullptr, 1), -1);
    // A null array is accepted when the capacity is 0.
    EXPECT_EQ(VLIBCOperationList(nullptr, 0), 0);
}

TEST_F(Registry, LockHeldElsewhereBeforeAnyScanTimesOut) {
    int fd = open("/tmp/procreg.lock", O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    pid_t holder = fork();
    if (holder == 0) {
        // An flock lock belongs to the open file description. The child needs its own open,
        // because the inherited fd shares the parent's description and the parent's attempts below
        // would then keep succeeding.
        int own = open("/tmp/procreg.lock", O_RDWR);
        flock(own, LOCK_EX);
        pause();
    }
    // Getting the lock means the child does not hold it yet, so the parent releases it at once and
    // tries again 1 ms later.
    while (flock(fd, LOCK_EX | LOCK_NB) == 0) { // until the child has it
        flock(fd, LOCK_UN);
        usleep(1000);
    }
    int conflicts[1], n = 1;
    EXPECT_EQ(VLIBCOperationRegister(11, 0, conflicts, &n, 0), -1);
    // No scan took place, so the call reports an expired timer and no conflicts, rather than
    // returning 1 or 2.
    EXPECT_EQ(VLIBCErrGet(), ERR_TIMER_EXPIRED);
    EXPECT_EQ(n, 0);
    // The child's death closes its descriptor, which releases the lock.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(fd);
}

} // namespace
