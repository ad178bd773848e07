// The command table of the vexocore tool.
//
// Every command is one CommandEntry: its name, synopsis, one-line summary, help
// text, options, how many arguments it takes, how its arguments complete and
// which exit status its own failures use.  One generic parser
// (getopt_long) reads every command line from that table, and the same table
// gives "--help", "vexocore help COMMAND", the command list, and the shell
// completion ("vexocore --complete", used by completion/vexocore.bash).
//
// Adding a command
//   1. Write tools/vexocore/cmd_NAME.cpp (the build globs the folder) with a
//      run function `int run(vexocli::Call &call)` and one static
//      `const vexocli::Command cmd({...});` holding its CommandEntry.  A subcommand is
//      a CommandEntry whose name has two words ("info get"): the group ("info")
//      appears by itself.
//   2. List its options in the CommandEntry.  Reuse the shared ones below
//      (kOptLock, kOptWait, kOptVerbose, kOptTimeLimit, ...) so that one
//      meaning keeps one name across commands; "-h/--help" is added to every
//      command by the parser.  `needs` and `excludes` name other options by
//      their long name: "--wait without --lock" and "--format with --quoted"
//      are then usage errors without any code in the command.
//   3. In run(), read call.args (the positional arguments), call.has("name"),
//      call.value("name") and call.values("name"); report with
//      call.usage_error(...), report_failure(...) (the library's error state)
//      and return an Exit value.  A command that runs a program sets
//      `runs_program` (its own failures then exit 125, as timeout(1) does)
//      and, with `command_after_dashes`, gets the program's argv after "--"
//      in call.command.
//   4. Give it a section in man/vexocore.1 (a test fails without one) and a
//      line in the README's tool section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexocli {

// Exit statuses shared by every command.
enum Exit : int {
    kExitOk = 0,
    kExitNo = 1,     // a negative answer (no value, key there already, a lock held elsewhere)
    kExitFailed = 2, // the library reported a failure, or a usage error
    // Commands that run a program exit with its status; their own failures:
    kExitToolFailed = 125, // the tool failed (usage error, library failure)
    kExitCannotRun = 126,  // the program was found but could not be executed
    kExitNotFound = 127,   // no such program
};

// What a command-line word completes to.
enum class Complete {
    kNothing,
    kFile,    // a path
    kKey,     // a key of the file named by the first argument
    kInfoKey, // a key of the settings file
    kLock,    // a lock name
    kCommand, // a vexocore command (for "help")
};

struct Option {
    const char *name;                       // long name without "--"
    char short_name;                        // or 0
    const char *value;                      // value name ("NAME"), null for a flag
    const char *help;                       // one line for --help
    const char *needs = nullptr;            // long name of an option it needs
    const char *excludes = nullptr;         // long name of an option it cannot go with
    const char *alias = nullptr;            // a second long name of the same option
    Complete complete = Complete::kNothing; // what its value completes to
};

class Call;

struct CommandEntry {
    const char *name;                     // "get", or "info get" for a subcommand
    std::vector<const char *> usage = {}; // synopsis lines after "vexocore NAME "
    const char *summary;                  // one line for the command list
    const char *help;                     // the rest of --help (rules, exit status)
    std::vector<Option> options = {};
    int min_args = 0, max_args = 0;          // positional arguments; max -1: no limit
    std::vector<Complete> arg_complete = {}; // per argument, the last one repeats
    bool runs_program = false;               // own failures exit 125, not 2
    bool command_after_dashes = false;       // "-- PROGRAM ARG..." ends the line
    // The positional argument that is a VALUE ("set FILE KEY VALUE": 2), or
    // -1: a word there that begins with '-' and is none of the command's
    // options is the value itself ("set f k -5").
    int value_arg = -1;
    int (*run)(Call &call) = nullptr;
};

// Registers a CommandEntry in the table at start-up.
struct Command {
    explicit Command(CommandEntry entry);
};

// A parsed command line.
class Call {
  public:
    explicit Call(const CommandEntry &entry) : entry_(entry) {}

    const CommandEntry &entry() const { return entry_; }
    std::vector<const char *> args; // positional arguments
    char **command = nullptr;       // after "--" for command_after_dashes, else null

    bool has(std::string_view option) const;
    // The option's last value, or null when it was not given.
    const char *value(std::string_view option) const;
    std::vector<const char *> values(std::string_view option) const;
    bool verbose() const { return has("verbose"); }

    // The exit status of this command's own failures: 2, or 125.
    int failure_status() const { return entry_.runs_program ? kExitToolFailed : kExitFailed; }
    // "vexocore: NAME: MESSAGE (see vexocore NAME --help)"; returns failure_status().
    int usage_error(std::string_view message) const;
    // "vexocore: MESSAGE"; returns failure_status().
    int error(std::string_view message) const;

    // Filled by the parser: for each option of the CommandEntry, its values (a flag
    // has one empty value per use).
    std::vector<std::vector<const char *>> given;

  private:
    int index(std::string_view option) const;
    const CommandEntry &entry_;
};

// Options shared by several commands: one name per meaning.
extern const Option kOptLock;      // --lock NAME (repeatable)
extern const Option kOptWait;      // -w, --wait SECONDS (alias --timeout), needs --lock
extern const Option kOptNonblock;  // -n, --nonblock: the lock or nothing at once, needs --lock
extern const Option kOptVerbose;   // -v, --verbose: a message for a negative answer
extern const Option kOptFollow;    // --follow-symlinks
extern const Option kOptTimeLimit; // -t, --time-limit SECONDS: for commands that run a program

// Prints "vexocore: MESSAGE" to stderr.
void message(std::string_view text);

// Prints the library's failure for path: "vexocore: PATH: WHAT: REASON
// (ERR_NAME)", REASON from the errno the error state kept (left out when it
// has none), and returns status.
int report_failure(std::string_view path, std::string_view what, int status = kExitFailed);

// Prints "vexocore: PATH: Is a directory (CODE)", the one message for a
// directory given as a FILE, and returns kExitFailed.  code is the
// library's, or ERR_OPEN_FAILED where the tool finds the directory itself.
int report_directory(std::string_view path, int code);

// The table, sorted by name (for the completion and the man-page check).
std::vector<const CommandEntry *> all_commands();
const CommandEntry *find_command(std::string_view name);

// Writes a command's --help to stdout; returns 0, or its failure status when
// stdout cannot be written.
int print_command_help(const CommandEntry &entry);

// Writes the subcommands of group ("sem", "line") to stdout, as "vexocore
// GROUP --help" does.  Returns 0, kExitFailed when stdout cannot be
// written, or -1 when no command of the table belongs to group.
int print_group_help(std::string_view group);

// "vexocore --complete CWORD WORD..." (see complete.cpp).
int complete(int argc, char **argv);

// The program's entry: dispatches argv to its command.
int dispatch(int argc, char **argv);

} // namespace vexocli
