// Helpers of the registry tests: processes that hold registry entries.
#pragma once

#include <vexocore/proc.h>

#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace proctest {

// A child process that registers the given operations (budget 0) and then
// waits until it is killed.  ok() says whether every registration returned 0.
class Holder {
  public:
    explicit Holder(std::initializer_list<int> ids) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            char ok = 'y';
            for (int id : ids) {
                int conflicts[16], n = 16;
                if (VLIBCOperationRegister(id, 0, conflicts, &n, 0) != 0)
                    ok = 'n';
            }
            [[maybe_unused]] ssize_t w = write(fds[1], &ok, 1);
            for (;;)
                pause();
        }
        char c = 0;
        ok_ = read(fds[0], &c, 1) == 1 && c == 'y';
        close(fds[0]);
        close(fds[1]);
    }
    ~Holder() { end(); }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    bool ok() const { return ok_; }
    pid_t pid() const { return pid_; }
    // Kills the holder and reaps it; its entries stay until the next scan.
    void end() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

// The registry segment as it lies in memory, read directly.
struct Segment {
    int32_t nEntries;
    struct {
        int32_t opId, pid;
    } entries[16];
};

// Copies the segment (key 888); false when there is none.
inline bool read_segment(Segment *out, struct shmid_ds *ds = nullptr) {
    int id = shmget(888, 0, 0);
    if (id < 0)
        return false;
    if (ds)
        shmctl(id, IPC_STAT, ds);
    void *p = shmat(id, nullptr, SHM_RDONLY);
    if (p == reinterpret_cast<void *>(-1))
        return false;
    *out = *static_cast<Segment *>(p);
    shmdt(p);
    return true;
}

// Removes the segment and the lock file, so that a test starts on a system
// where nothing was ever registered, also when the cases of a binary run in
// one process and one sandbox.
inline void reset_registry() {
    int id = shmget(888, 0, 0);
    if (id >= 0)
        shmctl(id, IPC_RMID, nullptr);
    unlink("/tmp/procreg.lock");
}

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_registry(); }
};

} // namespace proctest
