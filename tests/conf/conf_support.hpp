// Helpers of the settings tests: another process holding lock_vexoinfo, and
// a look at whether this process left it held.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexotest::conf {

// A second process holding lock_vexoinfo exclusively until release().
class LockHolder {
  public:
    LockHolder() {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(release_), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            mkdir("/tmp/lock", 0755);
            int fd = open("/tmp/lock/lock_vexoinfo", O_RDONLY | O_CREAT, 0644);
            char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? '1' : '0';
            (void)!write(ready[1], &ok, 1);
            char c;
            (void)!read(release_[0], &c, 1); // returns when the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char ok = '0';
        EXPECT_EQ(read(ready[0], &ok, 1), 1);
        close(ready[0]);
        EXPECT_EQ(ok, '1') << "the helper process could not take the lock";
    }
    ~LockHolder() { release(); }
    void release() {
        if (pid_ <= 0)
            return;
        close(release_[1]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
};

// True when a process other than this one can take lock_vexoinfo at once,
// i.e. this process left nothing held.
inline bool lock_is_free_for_others() {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("/tmp/lock/lock_vexoinfo", O_RDONLY);
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace vexotest::conf
