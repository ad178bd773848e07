// The scratch files of the file-writing benchmarks, and the floor that their
// rewrites are measured against.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vexobench {

// The disk file system's scratch directory: VEXO_BENCH_DIR, default
// /var/tmp.
inline const char *disk_base() {
    const char *d = std::getenv("VEXO_BENCH_DIR");
    return d && *d ? d : "/var/tmp";
}

// A fresh directory under base holding the file name, removed with its
// contents at the end.
struct Place {
    std::string dir, file;
    Place(const char *base, const char *name) {
        std::string tmpl = std::string(base) + "/vexobench.XXXXXX";
        if (!mkdtemp(tmpl.data())) {
            std::perror(base);
            std::exit(1);
        }
        dir = tmpl;
        file = tmpl + "/" + name;
    }
    ~Place() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0)
            std::perror("rm");
    }
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;

    void put(const std::string &bytes) const {
        FILE *f = std::fopen(file.c_str(), "we");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string get() const {
        std::string out;
        FILE *f = std::fopen(file.c_str(), "re");
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        std::fclose(f);
        return out;
    }
};

// The floor of a rewrite that survives a power loss: a new copy of file,
// synced, renamed over it, and its directory synced (dirfd, opened once
// outside the timing).
inline bool floor_rewrite(const std::string &file, int dirfd, const std::string &bytes) {
    char name[4096];
    std::snprintf(name, sizeof name, "%s.XXXXXX", file.c_str());
    int fd = mkostemp(name, O_CLOEXEC);
    return fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
           fsync(fd) == 0 && close(fd) == 0 && rename(name, file.c_str()) == 0 && fsync(dirfd) == 0;
}

} // namespace vexobench
