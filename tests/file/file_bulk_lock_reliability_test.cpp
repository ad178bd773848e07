// Concurrent writers serialised by a named lock: set-keys and section set
// from many processes at once lose nothing.  In the sandbox (/tmp/lock).
#include <vexocore/file.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>

#include "support/test_support.hpp"

#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vexotest::run_shell;
using vexotest::shell_quote;

// Each writer adds 25 * 10 = 250 keys, which makes 2000 for all eight.
constexpr int kWriters = 8, kRuns = 25, kKeysPerRun = 10;

// Runs kWriters processes at once, each running command(w, r) kRuns times;
// returns how many runs failed.
int run_writers(const std::function<std::string(int, int)> &command) {
    // All children are forked before the first wait, so that their runs overlap and compete for
    // the lock.
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            int failed = 0;
            for (int r = 0; r < kRuns; ++r)
                failed += run_shell(command(w, r)) != 0;
            // An exit status holds eight bits, so a count of 256 would wrap to 0 and pass for
            // success. _exit also keeps the child from running the test program's exit handlers
            // and flushing its inherited buffers.
            _exit(failed > 255 ? 255 : failed);
        }
        pids.push_back(pid);
    }
    int failed = 0;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal has no exit status, so it adds 1000 and the sum cannot be 0.
        failed += WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    }
    return failed;
}

// Numbers run on across runs so that no two runs share a key: writer 5, run 2, k 3 with prefix "k"
// gives " k5_23=v3". The leading space lets the result be appended straight to a command.
std::string keys(int w, int r, const char *prefix) {
    std::string out;
    for (int k = 0; k < kKeysPerRun; ++k)
        out += std::string(" ") + prefix + std::to_string(w) + "_" +
               std::to_string(r * kKeysPerRun + k) + "=v" + std::to_string(k);
    return out;
}

TEST(BulkLockReliability, SetKeysFromEightProcesses) {
    vexotest::TempDir dir;
    std::string f = dir.file("f.conf");
    // The last line has no LF on purpose: the first writer must end it before appending, or its
    // key would be glued to first=1.
    vexotest::write_file(f, "# shared\nfirst=1");
    const std::string cmd =
        std::string(VEXO_CLI) + " set-keys --lock vexoinfo --timeout 60 " + shell_quote(f);
    EXPECT_EQ(run_writers([&](int w, int r) { return cmd + keys(w, r, "k"); }), 0);
    SzHash *h = VLIBCSzHashAlloc(0);
    const int total = kWriters * kRuns * kKeysPerRun;
    // The extra one is first=1. Lines are counted here, not distinct keys, so a key written twice
    // would raise the result above 2001.
    EXPECT_EQ(VLIBCFileGetPair(f.c_str(), &h), total + 1);
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kRuns * kKeysPerRun; ++k) {
            std::string key = "k" + std::to_string(w) + "_" + std::to_string(k);
            // Values repeat every ten keys, so key number 23 must hold v3.
            ASSERT_STREQ(VLIBCSzHashGetValue(h, key.c_str()),
                         ("v" + std::to_string(k % kKeysPerRun)).c_str())
                << key;
        }
    VLIBCSzHashFree(h);
    // Well-formed: every line a pair or the comment, each key once.
    std::string text = vexotest::read_file(f), line;
    std::set<std::string> seen;
    size_t lines = 0;
    for (size_t pos = 0, nl; pos < text.size(); pos = nl + 1, ++lines) {
        nl = text.find('\n', pos);
        ASSERT_NE(nl, std::string::npos) << "a line without its LF";
        line = text.substr(pos, nl - pos);
        if (line == "# shared")
            continue;
        ASSERT_NE(line.find('='), std::string::npos) << line;
        EXPECT_TRUE(seen.insert(line.substr(0, line.find('='))).second) << line;
    }
    // 2000 written pairs, first=1 and the comment line make 2002.
    EXPECT_EQ(lines, static_cast<size_t>(total + 2));
}

TEST(BulkLockReliability, SectionSetFromEightProcesses) {
    vexotest::TempDir dir;
    std::string f = dir.file("s.conf");
    const std::string cmd =
        std::string(VEXO_CLI) + " section set --lock vexoinfo --timeout 60 " + shell_quote(f);
    EXPECT_EQ(run_writers(
                  [&](int w, int r) { return cmd + " sec" + std::to_string(w) + keys(w, r, "k"); }),
              0);
    SzList *names = VLIBCSzListAlloc(0);
    ASSERT_EQ(VLIBCFileEnumSection(f.c_str(), &names), kWriters);
    // The set drops repeated names, so eight distinct ones out of eight listed prove that no
    // section was opened twice by competing writers.
    std::set<std::string> distinct(names->pszItem, names->pszItem + names->nItem);
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kWriters));
    VLIBCSzListFree(names);
    for (int w = 0; w < kWriters; ++w) {
        SzHash *h = VLIBCSzHashAlloc(0);
        std::string sec = "sec" + std::to_string(w);
        EXPECT_EQ(VLIBCFileGetSection(f.c_str(), sec.c_str(), &h), kRuns * kKeysPerRun) << sec;
        for (int k = 0; k < kRuns * kKeysPerRun; ++k) {
            std::string key = "k" + std::to_string(w) + "_" + std::to_string(k);
            ASSERT_NE(VLIBCSzHashGetValue(h, key.c_str()), nullptr) << key;
        }
        VLIBCSzHashFree(h);
    }
}

} // namespace
