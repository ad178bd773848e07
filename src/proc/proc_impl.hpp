// Private helpers of the process functions: waiting for a child, the
// SIGCHLD guard, the detached child's environment, the hardened open of pid
// and lock files, the process listing and the processes never signalled.
#pragma once

#include <cstddef>
#include <regex.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vlibc::proc {

// Reads argv[0] of pid, its "/proc/PID/cmdline" up to the first NUL, into
// *argv0 (empty for a kernel thread or a zombie); *ended tells whether a
// NUL ended it.  Returns 0, or -1 with errno when the file cannot be opened
// (ENOENT: no such process) or memory runs out (ENOMEM).  Logs nothing.
int read_argv0(unsigned pid, std::string *argv0, bool *ended) noexcept;

// waitpid(pid, status, 0), again while it is interrupted.
pid_t wait_child(pid_t pid, int *status);

// A wait status as the waiting functions report it: the exit status 0 to
// 255, or -1 when a signal ended the child.
inline int decode_status(int status) {
    return (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1;
}

// While it lives, this thread is the one in the library that may change the
// process's SIGCHLD action or fork through VLIBCProcFork: the functions that
// do are serialised, so that two threads never restore each other's action
// and no child inherits a timed execution's handler.  A fork by another
// thread never leaves it taken in the child.
class SigchldTurn {
  public:
    SigchldTurn();
    ~SigchldTurn();
    SigchldTurn(const SigchldTurn &) = delete;
    SigchldTurn &operator=(const SigchldTurn &) = delete;
};

// Clears SA_NOCLDWAIT from the SIGCHLD action while it lives, so that a child
// can be waited for, and sets it again at the end if it was set; in the
// SIGCHLD turn.
class SigchldGuard {
  public:
    SigchldGuard();
    ~SigchldGuard();
    SigchldGuard(const SigchldGuard &) = delete;
    SigchldGuard &operator=(const SigchldGuard &) = delete;

  private:
    SigchldTurn turn_;
    bool had_nocldwait_ = false;
};

// The environment of a detached program: "PATH" with the caller's value, or
// nothing when the caller has none.
class PathOnlyEnv {
  public:
    PathOnlyEnv();
    char *const *get() { return envp_; }

  private:
    std::string path_;
    char *envp_[2] = {nullptr, nullptr};
};

// The null-device redirection of a forked child: "/dev/null" on 0 to 2 when
// it opens, the inherited descriptors otherwise.
void null_stdio();

// Reduces this process's environment to "PATH" (in a forked child).
void reduce_env_to_path();

// The argument vector of the separate-argument form: path, then the
// arguments up to the first null one.
struct ArgVector {
    ArgVector(const char *path, const char *a1, const char *a2, const char *a3, const char *a4);
    char *v[6];
};

// Pid and lock files may lie in a directory others can write: they are
// opened by the target rules of internal/target_open.hpp, and beyond those
// only a file owned by root or the effective user is used, wherever it is.
inline bool owned_by_root_or_caller(const struct stat &st) {
    return st.st_uid == 0 || st.st_uid == ::geteuid();
}

// Opens the lock file path for flock, created (empty, mode 0644 less the
// umask) when missing.  Returns the descriptor, or -1 with errno set (EPERM
// or ELOOP for a file the rules refuse, EISDIR for a directory).
int open_lock_file(const char *path);

// The processes that a search by pattern never signals, whatever it
// matches: pid 1 (and 0 or below, which name groups), the caller and kernel
// threads; with_ancestors also the caller's ancestors and their children
// whose matched command line (matched, as the listing joined it; their name
// with by_name) was their parent's, not yet having run their own program (a tool leaves out the
// shell that ran it, whose command line holds the pattern, and the other
// side of its pipeline; a library caller may end its own parent service).  A process whose state
// cannot be read (it ended) is left out too.
class NeverSignalled {
  public:
    explicit NeverSignalled(bool with_ancestors, bool by_name = false) noexcept;
    bool covers(pid_t pid, std::string_view matched = {}) const noexcept;

  private:
    static constexpr int kMaxAncestors = 64;
    pid_t ancestors_[kMaxAncestors];
    int n_ = 0;
    bool by_name_;
};

// Whether the compiled pattern matches an empty line or any single
// character, and so every line: a search for such a pattern would signal
// every process.
bool matches_everything(const regex_t &re) noexcept;

// Whether the compiled pattern matches the shortest lines that the
// processes 1 to 9 can show in the listing with a command line ("PID \x01"
// and "PID a"): it then matches what every such line holds, and a search
// of the listing for it would signal every process.
bool matches_every_listing_line(const regex_t &re) noexcept;

} // namespace vlibc::proc
