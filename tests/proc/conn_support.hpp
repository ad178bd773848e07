// Service processes and a stand-in file-server status program for the
// connection tests, in the sandbox (its own pid namespace and /usr/vexo).
#pragma once

#include "support/test_support.hpp"

#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace conntest {

// Processes whose command name is the name of their program file: copies of
// sleep(1) named "smbd", "afpd", ... under /tmp/bin.  Killed when it goes.
class Services {
  public:
    ~Services() { stop(); }
    // Starts one process named name, with argv[0] argv0 (name when empty).
    pid_t start(const std::string &name, const std::string &argv0 = "") {
        std::string path = "/tmp/bin/" + name;
        if (!vexotest::path_exists(path)) {
            EXPECT_EQ(vexotest::run_shell("mkdir -p /tmp/bin && cp /bin/sleep " + path), 0);
        }
        std::string a0 = argv0.empty() ? name : argv0;
        char *argv[] = {a0.data(), const_cast<char *>("1000"), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
        pids_.push_back(pid);
        // posix_spawn returns once the new program's memory is in place (or,
        // under an emulator that makes its child by fork, before the child
        // executes anything), which the kernel does before it gives the
        // process its new name and, later still, its arguments: wait for
        // both, as the counters read them.
        const std::string proc = "/proc/" + std::to_string(pid);
        for (int i = 0;
             i < 2000 && (vexotest::read_file(proc + "/comm") != name.substr(0, 15) + "\n" ||
                          vexotest::read_file(proc + "/cmdline").rfind(a0 + '\0', 0) != 0);
             ++i)
            usleep(1000);
        return pid;
    }
    void start_many(const std::string &name, int n) {
        for (int i = 0; i < n; ++i)
            start(name);
    }
    void stop() {
        for (pid_t p : pids_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        pids_.clear();
    }

  private:
    std::vector<pid_t> pids_;
};

inline constexpr char kStatus[] = "/usr/vexo/bin/smbstatus";
inline constexpr char kArgsLog[] = "/tmp/smbstatus.args";

// Installs a status program that logs its arguments (their number, then each
// in brackets) to kArgsLog, the lock files it has open to
// /tmp/smbstatus.locks, and prints output.
inline void install_status(const std::string &output) {
    vexotest::write_file("/tmp/smbstatus.out", output);
    vexotest::write_file(kStatus,
                         "#!/bin/sh\n"
                         "{ echo $#; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } "
                         ">>/tmp/smbstatus.args\n"
                         "ls -l /proc/$$/fd/ | grep -o 'lock_[a-z]*' >>/tmp/smbstatus.locks\n"
                         "cat /tmp/smbstatus.out\n");
    EXPECT_EQ(chmod(kStatus, 0755), 0);
    unlink(kArgsLog);
}

} // namespace conntest
