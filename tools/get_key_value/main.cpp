// get_key_value FILE KEY: prints a key's value for scripts and for the
// settings accessors, which run it and read the start of its output.
#include "read_value.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kHelp[] =
    "usage: get_key_value FILE KEY\n"
    "\n"
    "Prints the value of KEY in the key-value file FILE, without blanks around\n"
    "it and without one pair of enclosing double quotes, and a newline.  The\n"
    "first line that holds KEY counts.\n"
    "\n"
    "When FILE has no value for KEY nothing is printed and the exit status is\n"
    "1.  When FILE cannot be read nothing is printed on standard output, the\n"
    "reason goes to standard error and the exit status is 2 (also for a usage\n"
    "error).  Otherwise the exit status is 0.\n";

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
    std::string value;
    int r = vexotools::read_value(argv[1], argv[2], 0, &value);
    if (r < 0) {
        int code = VLIBCErrGet();
        const char *name =
            (code & 0xFF) == 0 && code >= 0 && (code >> 8) < errNum ? rgszErrMsg[code >> 8] : "";
        std::fprintf(stderr, "get_key_value: %s: %s (0x%04X)\n", argv[1],
                     *name ? name : "unnamed error", static_cast<unsigned>(code));
        return 2;
    }
    if (r == 0)
        return 1;
    value += '\n';
    if (std::fwrite(value.data(), 1, value.size(), stdout) != value.size() ||
        std::fflush(stdout) != 0)
        return 2;
    return 0;
}
