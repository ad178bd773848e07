// vexocore get FILE KEY [--last]: prints a key's value.
#include "command.hpp"
#include "read_value.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kHelp[] =
    "usage: vexocore get FILE KEY [--last]\n"
    "\n"
    "Prints the value of KEY in the key-value file FILE, and a newline.  The\n"
    "first line that holds KEY counts; with --last, the last one that has a\n"
    "value.  Blanks around the value and one pair of enclosing double quotes\n"
    "are dropped.  An argument \"--\" ends the options (for a KEY that begins\n"
    "with \"-\").\n"
    "\n"
    "exit status: 0 the value was printed; 1 FILE has no value for KEY (no\n"
    "such key, or a line such as 'KEY=' without one); 2 FILE cannot be read,\n"
    "or a usage error.\n";

int main_get(int argc, char **argv) {
    const char *args[2] = {};
    int nargs = 0, flags = 0;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options && vexocli::is_help(arg)) {
            std::fputs(kHelp, stdout);
            return vexocli::kExitOk;
        }
        if (options && !std::strcmp(arg, "--last")) {
            flags |= 0x1;
        } else if (options && !std::strcmp(arg, "--")) {
            options = false;
        } else if (options && arg[0] == '-' && arg[1]) {
            return vexocli::usage_error(std::string("get: unknown option '") + arg +
                                        "' (see vexocore get --help)");
        } else if (nargs < 2) {
            args[nargs++] = arg;
        } else {
            return vexocli::usage_error("get: too many arguments (see vexocore get --help)");
        }
    }
    if (nargs < 2)
        return vexocli::usage_error("get: FILE and KEY are needed (see vexocore get --help)");
    std::string value;
    int r = vexotools::read_value(args[0], args[1], flags, &value);
    if (r < 0)
        return vexocli::fail(args[0]);
    if (r == 0) {
        std::fprintf(stderr, "vexocore: %s: no value for key '%s'\n", args[0], args[1]);
        return vexocli::kExitNo;
    }
    value += '\n';
    if (std::fwrite(value.data(), 1, value.size(), stdout) != value.size() ||
        std::fflush(stdout) != 0)
        return vexocli::usage_error("get: cannot write the value to standard output");
    return vexocli::kExitOk;
}

const vexocli::Command cmd("get", "get FILE KEY [--last]  print a key's value", &main_get);

} // namespace
