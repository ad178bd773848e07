// Runs inside vexo-sandbox on behalf of sandbox_test, which watches from the
// host.  Each command prints what it found wrong and exits non-zero.
//
//   sandbox_probe ipc DIR SELF OTHER  create the SysV segment with key 888 and
//                                     /tmp/lock/SELF, meet the sandbox OTHER
//                                     through DIR (a host directory), then
//                                     check that neither sees the other's
//   sandbox_probe pid                 check that the pid namespace is private
//   sandbox_probe abort               die of SIGABRT
#include <dirent.h>
#include <fcntl.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr key_t kRegistryKey = 888;

bool exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

bool touch(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// The other sandbox may start a good while later on a loaded machine.
bool wait_for(const std::string &path) {
    for (int i = 0; i < 1000; ++i) {
        if (exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int fail(const char *what) {
    std::printf("%s (%s)\n", what, std::strerror(errno));
    return 1;
}

int probe_ipc(const std::string &dir, const std::string &self, const std::string &other) {
    int id = shmget(kRegistryKey, 4096, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0)
        return fail("cannot create a fresh segment with key 888");
    if (!touch("/tmp/lock/" + self))
        return fail("cannot create my file in /tmp/lock");
    if (!touch(dir + "/" + self + ".ready"))
        return fail("cannot signal readiness");
    if (!wait_for(dir + "/" + other + ".ready"))
        return fail("the other sandbox never became ready");

    // Both segments and both lock files exist now.
    int rc = 0;
    if (shmget(kRegistryKey, 0, 0) != id)
        rc = fail("key 888 names another segment than mine");
    if (exists("/tmp/lock/" + other))
        rc = fail("the other sandbox's /tmp/lock file is visible");
    if (!exists("/tmp/lock/" + self))
        rc = fail("my /tmp/lock file vanished");

    // Keep mine alive until the other has checked too.
    touch(dir + "/" + self + ".done");
    if (!wait_for(dir + "/" + other + ".done"))
        rc = fail("the other sandbox never finished");
    shmctl(id, IPC_RMID, nullptr);
    return rc;
}

int probe_pid() {
    int rc = 0;
    if (getpid() > 100) {
        std::printf("my pid is %d, not one of a fresh pid namespace\n", getpid());
        rc = 1;
    }
    // Only the launcher (pid 1) and this probe live in the namespace.
    DIR *d = opendir("/proc");
    if (!d)
        return fail("cannot list /proc");
    int count = 0;
    while (dirent *e = readdir(d))
        if (std::isdigit(static_cast<unsigned char>(e->d_name[0])))
            ++count;
    closedir(d);
    if (count > 2) {
        std::printf("%d processes visible in /proc\n", count);
        rc = 1;
    }
    char self[64];
    ssize_t n = readlink("/proc/self", self, sizeof self - 1);
    if (n <= 0 || std::atoi(std::string(self, static_cast<size_t>(n)).c_str()) != getpid()) {
        std::printf("/proc/self is not me: /proc is not the namespace's own\n");
        rc = 1;
    }
    if (!exists("/proc/self/maps"))
        rc = fail("no /proc/self/maps");
    return rc;
}

} // namespace

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "ipc" && argc == 5)
        return probe_ipc(argv[2], argv[3], argv[4]);
    if (cmd == "pid")
        return probe_pid();
    if (cmd == "abort")
        std::abort();
    std::fprintf(stderr, "usage: sandbox_probe ipc DIR SELF OTHER | pid | abort\n");
    return 2;
}
