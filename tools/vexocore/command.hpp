// The command table of the vexocore tool.  Each command lives in a file of its
// own and registers itself with a static Command object, so adding a command
// is adding a file.
#pragma once

#include <string_view>

namespace vexocli {

// Exit status conventions shared by every command.
enum Exit : int {
    kExitOk = 0,
    kExitNo = 1,     // a negative answer (a key without a value, a "no")
    kExitFailed = 2, // the library reported a failure, or a usage error
};

using Main = int (*)(int argc, char **argv); // argv[0] is the command's name

struct Command {
    const char *name;
    const char *synopsis; // one line, shown by "vexocore --help"
    Main main;
    Command(const char *name, const char *synopsis, Main main);
};

// Prints "vexocore: WHAT: NAME (0xCODE)" for the library's error state to
// stderr and returns kExitFailed.
int fail(std::string_view what);

// Prints "vexocore: MESSAGE" to stderr and returns kExitFailed.
int usage_error(std::string_view message);

// True when arg is "-h" or "--help".
bool is_help(const char *arg);

} // namespace vexocli
