/*
 * Runs test code and commands under controlled conditions and reports set-up errors as googletest
 * failures. Output capture and the shell runner both read a pipe to its end before giving back the
 * collected text. Snapshots are built on the whole-file reader, and commands under another user go
 * through the quoting helper and the shell runner, so their exit statuses follow the same rules.
 */
#include "support/test_support.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <thread>
#include <unistd.h>

namespace vexotest {

TempDir::TempDir() {
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so tmpl itself ends up
    // holding the directory's name.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vexotest.XXXXXX";
    char *made = mkdtemp(tmpl.data());
    if (!made)
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = tmpl;
}

TempDir::~TempDir() {
    // FTW_DEPTH visits a directory's contents before the directory, which remove could not delete
    // while full. FTW_PHYS removes symbolic links themselves and keeps the walk from following
    // them out of the tree.
    nftw(
        path_.c_str(),
        [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::file(const std::string &name) const {
    return path_ + "/" + name;
}

void write_file(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path << ": " << std::strerror(errno);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    // Buffered bytes may reach the file only at fclose, so a full disk can first show here.
    ASSERT_EQ(std::fclose(f), 0);
}

std::string read_file(const std::string &path) {
    std::string out;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ADD_FAILURE() << path << ": " << std::strerror(errno);
        return out;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

bool path_exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string capture_fd(int fd, const std::function<void()> &fn) {
    int p[2];
    if (pipe(p) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    // Text buffered before the capture goes to the old destination, not into the pipe.
    std::fflush(nullptr);
    int saved = dup(fd);
    dup2(p[1], fd);
    close(p[1]);
    std::string out;
    // The pipe is drained while fn runs; otherwise fn would block once its output filled the pipe.
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(p[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
    });
    fn();
    std::fflush(nullptr);
    // Restoring fd closes this process's last write end, which gives the reader its end of file.
    // The join must come after this, or it would wait forever.
    dup2(saved, fd);
    close(saved);
    reader.join();
    close(p[0]);
    return out;
}

std::string capture_syslog(const std::function<void()> &fn) {
    openlog("vexotest", LOG_PERROR, LOG_USER);
    std::string out = capture_fd(2, fn);
    closelog();
    return out;
}

int run_shell(const std::string &command, std::string *out) {
    // Only our own streams: flushing all of them would wait on the lock of
    // another thread's popen stream while that thread reads it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE *p = popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "popen: " << std::strerror(errno);
        return -1;
    }
    std::string text;
    char buf[4096];
    size_t n;
    // Reading to the end before pclose keeps a command with much output from blocking on a full
    // pipe.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out)
        *out = text;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A shell killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

std::string shell_quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        // A single quote cannot be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::vector<std::string> dir_entries(const std::string &dir) {
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

Snapshot snap(const std::string &path) {
    Snapshot s;
    s.bytes = read_file(path);
    stat(path.c_str(), &s.st);
    return s;
}

void expect_same(const Snapshot &a, const Snapshot &b, const std::string &what) {
    // EXPECT_TRUE on the comparison keeps whole file contents out of the failure message.
    EXPECT_TRUE(a.bytes == b.bytes) << what << ": content changed";
    EXPECT_EQ(a.st.st_ino, b.st.st_ino) << what << ": replaced";
    EXPECT_EQ(a.st.st_uid, b.st.st_uid) << what;
    EXPECT_EQ(a.st.st_gid, b.st.st_gid) << what;
    EXPECT_EQ(a.st.st_mode, b.st.st_mode) << what;
}

int as_attacker(const std::string &command) {
    return run_shell("setpriv --reuid=65534 --regid=65534 --clear-groups sh -c " +
                     shell_quote(command));
}

int as_nobody(const std::function<int()> &fn) {
    pid_t pid = fork();
    if (pid == 0) {
        // Groups change first, then gid, then uid: once the uid is dropped, the process may no
        // longer change its groups.
        const gid_t groups[] = {2345};
        if (setgroups(1, groups) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            _exit(100);
        // _exit skips the parent's exit handlers and inherited stdio buffers. Only the low eight
        // bits of fn's result survive, so 256 would read as 0.
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

} // namespace vexotest
