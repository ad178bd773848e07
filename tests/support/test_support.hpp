// Helpers shared by the tests: scratch directories, whole-file reads and
// writes, snapshots of a file that a failed write must leave as it was, and
// capture of what the library writes to a descriptor or syslog.
#pragma once

#include <gtest/gtest.h>

// Set when a sanitizer runtime reserves more address space than a test's
// memory limit (ulimit -v) leaves: such tests skip.  GCC names its
// sanitizers with macros, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXOTEST_SANITIZER_ADDRESS_SPACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEXOTEST_SANITIZER_ADDRESS_SPACE 1
#endif
#endif

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vexotest {

// The emulator that runs this build's programs (qemu-user for the s390x
// target), or null where they run natively.
inline const char *emulator() {
    return VEXO_EMULATOR[0] ? VEXO_EMULATOR : nullptr;
}

// What the emulator cannot do, for VEXO_SKIP_UNDER_EMULATOR.  qemu-user
// makes a vfork-style child as a fork, so the child's execve error never
// reaches the caller's memory.
inline constexpr char kEmulatorSpawnsByFork[] =
    "posix_spawn under qemu-user cannot report a program that fails to execute "
    "(the child is forked, and exits 127)";
// qemu-user 7.2 copies the 16-bit mode of its own SysV ipc_perm into the
// target's 32-bit one: on s390x the mode reads as mode << 16.
inline constexpr char kEmulatorIpcMode[] =
    "qemu-user 7.2 returns the mode of a SysV segment shifted by 16 bits on s390x";
// qemu-user starts a thread of its own before the program runs.
inline constexpr char kEmulatorClones[] =
    "qemu-user needs clone for its own threads: failing every clone stops the emulator";
// A memory limit (ulimit -v) binds the emulator's own address space too.
inline constexpr char kEmulatorMemoryLimit[] =
    "a memory limit binds qemu-user's own address space, which is far larger than "
    "the program's";

// Skips the rest of the test, saying why, where an emulator runs it and
// cannot do what the rest needs.
#define VEXO_SKIP_UNDER_EMULATOR(why)                                                              \
    do {                                                                                           \
        if (::vexotest::emulator())                                                                \
            GTEST_SKIP() << "under " << ::vexotest::emulator() << ": " << (why);                   \
    } while (0)

// A fresh directory under $TMPDIR (or /tmp), removed with its contents when
// the test ends.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string &name) const;

  private:
    std::string path_;
};

// Writes bytes to path, replacing it.  Fails the test on error.
void write_file(const std::string &path, const std::string &bytes);
// Reads the whole file; fails the test on error.
std::string read_file(const std::string &path);
// True when path exists (without following a final link).
bool path_exists(const std::string &path);

// The names in dir, less "." and "..".
std::vector<std::string> dir_entries(const std::string &dir);

// A file's bytes and stat, to show that a failed rewrite left it as it was.
struct Snapshot {
    std::string bytes;
    struct stat st {};
};
Snapshot snap(const std::string &path);
// Expects the same bytes, inode, owner, group and mode; what names the case.
void expect_same(const Snapshot &a, const Snapshot &b, const std::string &what);

// Runs fn with the descriptor fd (1 for stdout) redirected to a pipe and
// returns what was written to it.
std::string capture_fd(int fd, const std::function<void()> &fn);

// Runs fn and returns the lines written to syslog meanwhile.  The library
// never calls openlog, so this program's LOG_PERROR copies its lines to
// standard error, where they are captured.
std::string capture_syslog(const std::function<void()> &fn);

// Runs a shell command line and returns its exit status (or 128+signal);
// its standard output is stored in *out when out is not null.
int run_shell(const std::string &command, std::string *out = nullptr);

// Runs fn in a child that has become uid/gid 65534, in group 2345 (the
// group the tests give their files, so that it may read them but not give
// them away).  Returns fn's result, 100 when the switch failed, 200 when the
// child did not exit.
int as_nobody(const std::function<int()> &fn);

// Runs a shell command line as the attacker of the hostile tests: uid and
// gid 65534, no supplementary groups.  Returns its exit status.
int as_attacker(const std::string &command);

// Quotes s for the POSIX shell.
std::string shell_quote(const std::string &s);

} // namespace vexotest
