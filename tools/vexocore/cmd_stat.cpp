// vexocore stat FILE [--caseless]: prints a file's four times.
#include "command.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Prints "NAME: YYYY-MM-DDTHH:MM:SS.NNNNNNNNNZ".
void print_time(const char *name, const struct timespec &t) {
    struct tm tm;
    char text[64] = "?";
    if (gmtime_r(&t.tv_sec, &tm))
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    std::printf("%s: %s.%09ldZ\n", name, text, static_cast<long>(t.tv_nsec));
}

int main_stat(int argc, char **argv) {
    const char *pos[1] = {};
    bool caseless = false;
    int status = vexocli::parse_args(
        argc, argv, pos, 1, "usage: vexocore stat FILE [--caseless]",
        "Prints the create, access, modification and change times of FILE in UTC\n"
        "(ISO 8601, nanoseconds).  A file system without create times gets the\n"
        "earliest of the other three.  --caseless finds FILE without regard to\n"
        "letter case.\n",
        [&](int &i) {
            if (std::strcmp(argv[i], "--caseless"))
                return int{vexocli::kNotAnOption};
            caseless = true;
            return int{vexocli::kOptionTaken};
        });
    if (status >= 0)
        return status;
    ExtStat st;
    const unsigned flags = VEXOST_STD | VEXOST_CRTIME;
    if ((caseless ? VLIBCFileCaselessStat(pos[0], flags, &st)
                  : VLIBCFileStat(pos[0], flags, &st)) != 0)
        return vexocli::fail(pos[0]);
    print_time("create", st.tsCreate);
    print_time("access", st.stStat.st_atim);
    print_time("modify", st.stStat.st_mtim);
    print_time("change", st.stStat.st_ctim);
    return std::fflush(stdout) == 0 ? vexocli::kExitOk : vexocli::kExitFailed;
}

const vexocli::Command cmd("stat", "stat FILE [--caseless]  print a file's four times", &main_stat);

} // namespace
