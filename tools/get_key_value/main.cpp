// get_key_value FILE KEY: prints a key's value for scripts and for the
// settings accessors, which run it and read the start of its output.
#include "read_value.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr char kHelp[] =
    "usage: get_key_value FILE KEY\n"
    "\n"
    "Prints the value of KEY in the key-value file FILE, without blanks around\n"
    "it and without one pair of enclosing double quotes, and a newline.  The\n"
    "first line that holds KEY counts.\n"
    "\n"
    "When FILE has no value for KEY nothing is printed and the exit status is\n"
    "1.  When FILE cannot be read (or is a directory) nothing is printed on standard output, the\n"
    "reason goes to standard error and the exit status is 2 (also for a usage\n"
    "error).  Otherwise the exit status is 0.\n";

// Consulted only for a sole argument; in a call with two, "-h" is an ordinary file name or key.
bool is_help(const char *arg) {
    return !std::strcmp(arg, "-h") || !std::strcmp(arg, "--help");
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && is_help(argv[1])) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs("usage: get_key_value FILE KEY (see get_key_value --help)\n", stderr);
        return 2;
    }
    struct stat st;
    // Tested first because opening a directory for reading can succeed and fail only at the read.
    // If stat itself fails the read goes ahead and reports the reason.
    if (::stat(argv[1], &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "get_key_value: %s: %s\n", argv[1], std::strerror(EISDIR));
        return 2;
    }
    std::string value;
    int r = vexotools::read_value(argv[1], argv[2], 0, &value);
    // Negative means failure. The system's text is printed only when an errno was recorded, the
    // library's error name in either case.
    if (r < 0) {
        const char *name = VLIBCErrName(VLIBCErrGet());
        int err = VLIBCErrGetErrno();
        std::fprintf(stderr, "get_key_value: %s: %s%s(%s)\n", argv[1],
                     err ? std::strerror(err) : "", err ? " " : "", name ? name : "unnamed error");
        return 2;
    }
    if (r == 0)
        return 1;
    // An empty value still prints this newline and exits with 0, which tells it from a missing
    // key.
    value += '\n';
    // Flushing here brings a late write error, such as a full disk, into the exit status.
    if (std::fwrite(value.data(), 1, value.size(), stdout) != value.size() ||
        std::fflush(stdout) != 0)
        return 2;
    return 0;
}
