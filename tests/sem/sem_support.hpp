// Child processes for the semaphore tests, and the set's values as the
// kernel sees them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

namespace semtest {

// A forked child running fn, whose result is its exit status.
inline pid_t fork_child(const std::function<int()> &fn) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    return pid;
}

// The child's exit status, or 128+N for signal N.
inline int wait_for(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One byte through a pipe: "ready" from a child, or "go" to it.
struct Signal {
    int fd[2];
    Signal() { EXPECT_EQ(pipe(fd), 0); }
    ~Signal() {
        close(fd[0]);
        close(fd[1]);
    }
    void post() const { EXPECT_EQ(write(fd[1], "x", 1), 1); }
    bool wait() const {
        char c;
        return read(fd[0], &c, 1) == 1;
    }
};

inline int value(int handle, int num) {
    return semctl(handle, num, GETVAL);
}

} // namespace semtest
