#include "run_program.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vexocli {
namespace {

bool runnable(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string find_program(const char *name, int *status) {
    std::string found;
    if (std::strchr(name, '/')) {
        found = name;
    } else {
        const char *path = std::getenv("PATH");
        std::string_view dirs = path ? path : "/usr/bin:/bin";
        for (std::size_t at = 0; at <= dirs.size() && found.empty();) {
            std::size_t end = dirs.find(':', at);
            if (end == dirs.npos)
                end = dirs.size();
            std::string dir(dirs.substr(at, end - at));
            std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
            if (runnable(candidate))
                found = candidate;
            at = end + 1;
        }
    }
    struct stat st {};
    if (found.empty() || ::stat(found.c_str(), &st) != 0) {
        std::fprintf(stderr, "vexocore: %s: not found\n", name);
        *status = kExitNotFound;
        return "";
    }
    if (!runnable(found)) {
        std::fprintf(stderr, "vexocore: %s: cannot be executed\n", name);
        *status = kExitCannotRun;
        return "";
    }
    return found;
}

int exec_command(char **argv) {
    ::execvp(argv[0], argv);
    int err = errno;
    std::fprintf(stderr, "vexocore: %s: %s\n", argv[0], std::strerror(err));
    return err == ENOENT ? kExitNotFound : kExitCannotRun;
}

} // namespace vexocli
