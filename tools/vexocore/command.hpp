// The command table of the vexocore tool.  Each command lives in a file of its
// own and registers itself with a static Command object, so adding a command
// is adding a file.
#pragma once

#include <functional>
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

// What an option handler of parse_args returns besides an exit status.
enum OptionResult : int { kNotAnOption = -1, kOptionTaken = -2 };

// Splits a command's arguments (argv[0] is the command) into exactly `want`
// positional arguments, stored in pos, and options.  Each argument before
// "--" goes to option(i) first, which may consume values by advancing i and
// returns kOptionTaken, kNotAnOption (a positional argument) or an exit
// status to stop with.  "-h"/"--help" prints usage and help.  Returns -1 to go
// on, or the exit status to return.
int parse_args(int argc, char **argv, const char **pos, int want, const char *usage,
               const char *help, const std::function<int(int &i)> &option);

} // namespace vexocli
