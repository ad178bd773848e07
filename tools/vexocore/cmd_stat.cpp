// vexocore stat FILE [--caseless]: prints a file's four times.
#include "command.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <ctime>

namespace {

// Prints "NAME: YYYY-MM-DDTHH:MM:SS.NNNNNNNNNZ".
void print_time(const char *name, const struct timespec &t) {
    struct tm tm;
    // The "?" stays when gmtime_r cannot express the seconds as a calendar date, so the line is
    // still printed.
    char text[64] = "?";
    if (gmtime_r(&t.tv_sec, &tm))
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    // The nanoseconds are padded with zeros to nine digits, or 5000000 ns would read as .5 instead
    // of .005000000.
    std::printf("%s: %s.%09ldZ\n", name, text, static_cast<long>(t.tv_nsec));
}

int run(vexocli::Call &call) {
    // The entry sets min_args and max_args to 1, so the parser has already made sure that args[0]
    // exists.
    const char *file = call.args[0];
    ExtStat st;
    // tsCreate is read below beside the three ordinary times, so the create time is requested
    // along with the standard fields.
    const unsigned flags = VEXOST_STD | VEXOST_CRTIME;
    if ((call.has("caseless") ? VLIBCFileCaselessStat(file, flags, &st)
                              : VLIBCFileStat(file, flags, &st)) != 0)
        return vexocli::report_failure(file, "cannot stat");
    print_time("create", st.tsCreate);
    print_time("access", st.stStat.st_atim);
    print_time("modify", st.stStat.st_mtim);
    print_time("change", st.stStat.st_ctim);
    // printf may only have buffered the lines, so a write error can first appear at this flush; it
    // turns the status into 2.
    return std::fflush(stdout) == 0 ? vexocli::kExitOk : vexocli::kExitFailed;
}

const vexocli::Command cmd({
    .name = "stat",
    .usage = {"[OPTION]... FILE"},
    .summary = "Print the create, access, modification and change times of FILE",
    .help = "The times are in UTC, ISO 8601 with nanoseconds.  A file system without\n"
            "create times gets the earliest of the other three.\n"
            "\n"
            "exit status: 0 printed; 2 failed or a usage error.\n",
    .options = {{"caseless", 'i', nullptr, "find FILE without regard to letter case"}},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {vexocli::Complete::kFile},
    .run = run,
});

} // namespace
