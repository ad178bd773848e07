// vexocore help COMMAND: the help of a command.
#include "command.hpp"

#include <string>

namespace {

int run(vexocli::Call &call) {
    std::string name = call.args[0];
    // A subcommand is registered under one name with a single space in it, so the words "hex" and
    // "encode" are joined to "hex encode" before the search.
    for (std::size_t i = 1; i < call.args.size(); ++i)
        name += std::string(" ") + call.args[i];
    // Complete command names are tried first, then groups. A negative status from print_group_help
    // means that the name is no group either, which leads to the error at the end.
    const vexocli::CommandEntry *entry = vexocli::find_command(name);
    if (entry)
        return vexocli::print_command_help(*entry);
    // A group by itself ("help sem") lists its subcommands.
    if (int status = vexocli::print_group_help(name); status >= 0)
        return status;
    return call.error("help: unknown command '" + name + "' (see vexocore --help)");
}

const vexocli::Command cmd({
    .name = "help",
    .usage = {"COMMAND [SUBCOMMAND]"},
    .summary = "Print the help of a command",
    .help = "COMMAND may be a group of subcommands (\"sem\", \"line\"): their list is\n"
            "printed then.\n"
            "\n"
            "exit status: 0 printed; 2 no such command, or standard output cannot be\n"
            "written.\n",
    .min_args = 1,
    .max_args = 2,
    .arg_complete = {vexocli::Complete::kCommand},
    .run = run,
});

} // namespace
