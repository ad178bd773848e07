// The operation registry under stress, in the sandbox: processes that
// register and die at random, a full registry, and the conflict table
// checked group by group against its documented columns.
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "proc_registry_util.hpp"
#include "support/test_support.hpp"

#include <ostream>
#include <random>
#include <set>
#include <sstream>

namespace {

using proctest::Holder;
class RegistryReliability : public proctest::RegistryTest {};
using proctest::read_segment;
using proctest::Segment;

int live_count() {
    OpEntry e[16];
    return VLIBCOperationList(e, 16);
}

TEST_F(RegistryReliability, KilledRegistrantsAreDroppedAndTheSlotsComeBack) {
    int conflicts[16], n = 16;
    ASSERT_EQ(VLIBCOperationRegister(23, 0, conflicts, &n, 0), 0); // our own, kept throughout
    std::mt19937 rng(14);
    std::vector<pid_t> alive;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        pid_t pid = fork();
        if (pid == 0) {
            int c[16], k = 16;
            // "none" never conflicts: every child that lives long enough gets in.
            int r = VLIBCOperationRegister(0, 0, c, &k, 2000);
            _exit(r == 0 || r == -1 ? 0 : 3);
        }
        alive.push_back(pid);
        // Kill one at a random moment: before, while or after it registers.
        if (alive.size() > 6 || rng() % 2) {
            std::size_t i = rng() % alive.size();
            if (rng() % 3)
                usleep(rng() % 2000);
            kill(alive[i], SIGKILL);
            int status = 0;
            waitpid(alive[i], &status, 0);
            ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << cycle;
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (pid_t pid : alive) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // The next scan drops every dead entry: only ours is left.
    n = 16;
    EXPECT_EQ(VLIBCOperationRegister(0, OP_REG_CHECK_ONLY, conflicts, &n, 0), 0);
    Segment seg{};
    ASSERT_TRUE(read_segment(&seg));
    EXPECT_EQ(seg.nEntries, 1);
    EXPECT_EQ(seg.entries[0].opId, 23);
    EXPECT_EQ(seg.entries[0].pid, getpid());
    EXPECT_EQ(live_count(), 1);
}

TEST_F(RegistryReliability, SixteenLiveEntriesFillTheRegistry) {
    Holder many({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(many.ok());
    EXPECT_EQ(live_count(), 16);
    for (int options : {0, OP_REG_CHECK_ONLY}) {
        int conflicts[4], n = 4;
        EXPECT_EQ(VLIBCOperationRegister(11, options, conflicts, &n, 1000), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_SPACE);
        EXPECT_EQ(n, 0);
    }
    // A dead holder frees all sixteen at the next scan.
    many.end();
    int conflicts[4], n = 4;
    EXPECT_EQ(VLIBCOperationRegister(11, 0, conflicts, &n, 0), 0);
    EXPECT_EQ(live_count(), 1);
}

// The documented columns of the conflict table, per running group: which
// new groups it blocks hard, and which soft (those not already hard).
struct Row {
    int group;
    const char *hard;
    const char *soft;
};
const Row kRows[] = {
    {0, "", ""},
    {1, "1, 4-9, 11, 12, 14, 15, 17", "16"},
    {2, "2, 14, 15, 17", "16"},
    {4, "1, 3-5, 13-15, 17", "16"},
    {5, "1, 3-6, 10, 13-15, 17", "16"},
    {6, "1, 3, 5, 6, 14, 15, 17", "16"},
    {7, "1, 7, 14, 15, 17", "16"},
    {8, "1, 8, 14, 15, 17", "16"},
    {9, "1, 9, 14, 15, 17", "16"},
    {10, "3, 5, 10, 13-15, 17", "16"},
    {11, "1, 11, 14, 15, 17", "16"},
    {12, "1, 12-17", ""},
    {13, "3-5, 10, 12-17", ""},
    {14, "13-15, 17", "1-12, 16"},
    {15, "1-15, 17", "16"},
    {16, "1-17", ""},
    {17, "1-17", ""},
};

void PrintTo(const Row &row, std::ostream *os) {
    *os << "group " << row.group;
}

std::set<int> groups(const char *list) {
    std::set<int> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        int lo = 0, hi = 0;
        if (std::sscanf(item.c_str(), "%d-%d", &lo, &hi) == 2)
            for (int g = lo; g <= hi; ++g)
                out.insert(g);
        else if (std::sscanf(item.c_str(), "%d", &lo) == 1)
            out.insert(lo);
    }
    return out;
}

// The first operation id of a group (no operation has group 3).
int op_of(int group) {
    for (int id = 0; grgIDMap[id].pszName; ++id)
        if (grgIDMap[id].iGroup == group)
            return id;
    return -1;
}

class ConflictTable : public ::testing::TestWithParam<Row> {
  protected:
    void SetUp() override { proctest::reset_registry(); }
};

TEST_P(ConflictTable, RunningGroupAgainstEveryNewGroup) {
    const Row &row = GetParam();
    std::set<int> hard = groups(row.hard), soft = groups(row.soft);
    Holder running({op_of(row.group)});
    ASSERT_TRUE(running.ok());
    for (int g = 0; g <= 17; ++g) {
        int id = op_of(g);
        if (id < 0)
            continue;
        int conflicts[2] = {-1, -1}, n = 2;
        int want = hard.count(g) ? 1 : soft.count(g) ? 2 : 0;
        EXPECT_EQ(VLIBCOperationRegister(id, OP_REG_CHECK_ONLY, conflicts, &n, 0), want)
            << "running group " << row.group << ", new group " << g;
        EXPECT_EQ(n, want ? 1 : 0);
        if (want) {
            EXPECT_EQ(conflicts[0], op_of(row.group));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, ConflictTable, ::testing::ValuesIn(kRows),
                         [](const auto &p) { return "group" + std::to_string(p.param.group); });

} // namespace
