// Timed execution within its limit: statuses, arguments, the child's set-up.
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "proc_test_util.hpp"

#include <chrono>

namespace {

using proctest::has_line;
using vexotest::read_file;
using vexotest::TempDir;

using TimedFn = int (*)(unsigned long, const char *, ...);
// One row per function under test. The shared signature lets each test body call either through
// GetParam().fn.
struct Variant {
    const char *name;
    TimedFn fn;
    // What VLIBCErrorGetFile() must return after this function fails.
    const char *source;
    // Whether the child sees the VEXO_PROBE that SetUp puts in the parent's environment.
    bool keeps_env;
};
const Variant kVariants[] = {
    {"TimedExec", &VLIBCTimedExec, "proc_timed_exec", false},
    {"TimedExecWithEnv", &VLIBCTimedExecWithEnv, "proc_timed_exec_with_env", true},
};

class Timed : public ::testing::TestWithParam<Variant> {
  protected:
    void SetUp() override {
        setenv("VEXO_PROBE", "kept", 1);
        script_ = dir_.file("probe");
        out_ = dir_.file("out");
        proctest::write_script(script_, proctest::probe_body(out_));
    }
    TempDir dir_;
    std::string script_, out_;
};

TEST_P(Timed, StatusWithinTheLimitLeavesTheErrorState) {
    std::string three = dir_.file("three");
    proctest::write_script(three, "exit 3\n");
    // A marker code: an exit status of 3 is a result, not an error, so the marker must survive the
    // call.
    VLIBCErrSet(0x1234);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetParam().fn(10, three.c_str(), nullptr), 3);
    // With a limit of 10 the call still has to return as soon as the child ends, not when the
    // limit is up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(VLIBCErrGet(), 0x1234);

    std::string self_kill = dir_.file("kill");
    // The shell kills itself, so there is no exit status to hand back: the result is -1 with an
    // error code.
    proctest::write_script(self_kill, "kill -9 $$\n");
    EXPECT_EQ(GetParam().fn(10, self_kill.c_str(), nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OP_FAILURE);
    EXPECT_STREQ(VLIBCErrorGetFile(), GetParam().source);

    // A program that cannot be executed: 255, and no code.
    VEXO_SKIP_UNDER_EMULATOR(vexotest::kEmulatorSpawnsByFork);
    // Set again because the killed script has just replaced the marker with ERR_OP_FAILURE.
    VLIBCErrSet(0x1234);
    EXPECT_EQ(GetParam().fn(10, "/nonexistent", "a", nullptr), 255);
    EXPECT_EQ(VLIBCErrGet(), 0x1234);
}

TEST_P(Timed, BadArgumentsStartNothing) {
    struct Case {
        // The first row pairs a limit of 0 with a runnable script, so only the limit can be the
        // cause of the refusal.
        unsigned long limit;
        const char *path;
    } cases[] = {{0, script_.c_str()}, {5, nullptr}, {5, ""}};
    for (const Case &c : cases) {
        // Clears the code of the previous row, which would otherwise satisfy the check below.
        VLIBCErrSet(0);
        EXPECT_EQ(GetParam().fn(c.limit, c.path, nullptr), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_STREQ(VLIBCErrorGetFile(), GetParam().source);
    }
    // The probe script writes out_, so a missing file shows that the row with the valid path ran
    // nothing.
    EXPECT_FALSE(vexotest::path_exists(out_));
}

TEST_P(Timed, AtMostThirtyArgumentsAndTheChildSetUp) {
    // Two more than are passed on: a0 to a29 arrive, a30 and a31 are dropped without an error.
    std::string a[32];
    for (int i = 0; i < 32; ++i)
        a[i] = "a" + std::to_string(i);
#define A(i) a[i].c_str()
    EXPECT_EQ(GetParam().fn(10, script_.c_str(), A(0), A(1), A(2), A(3), A(4), A(5), A(6), A(7),
                            A(8), A(9), A(10), A(11), A(12), A(13), A(14), A(15), A(16), A(17),
                            A(18), A(19), A(20), A(21), A(22), A(23), A(24), A(25), A(26), A(27),
                            A(28), A(29), A(30), A(31), nullptr),
              0);
#undef A
    std::string got = read_file(out_);
    EXPECT_TRUE(has_line(got, "argc=30")) << got;
    EXPECT_TRUE(has_line(got, "arg=a29")) << got;
    EXPECT_FALSE(has_line(got, "arg=a30")) << got;
    // Compares rather than expects true: the variable must be present for one variant and absent
    // for the other.
    EXPECT_EQ(has_line(got, "env:VEXO_PROBE=kept"), GetParam().keeps_env) << got;
    EXPECT_TRUE(has_line(got, std::string("env:PATH=") + getenv("PATH"))) << got;
    EXPECT_TRUE(has_line(got, "cwd=/")) << got;
    for (const char *fd : {"fd0=/dev/null", "fd1=/dev/null", "fd2=/dev/null"})
        EXPECT_TRUE(has_line(got, fd)) << got;
    // The probe prints "sid=N pid=N" on one line. The search includes the leading space, and 5 is
    // the length of " pid=", so "sid=41 pid=41" gives "41".
    std::string pid = got.substr(got.find(" pid=") + 5);
    pid = pid.substr(0, pid.find('\n'));
    // Equal session and process ids mean that the child leads a session of its own.
    EXPECT_TRUE(has_line(got, "sid=" + pid + " pid=" + pid)) << got;
}

// The lambda makes the names readable, as in Both/Timed.BadArgumentsStartNothing/TimedExec; gtest
// allows no spaces or dashes in them.
INSTANTIATE_TEST_SUITE_P(Both, Timed, ::testing::ValuesIn(kVariants),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
