// vexocore comment FILE PATTERN [--undo]: comments matching lines out or in.
#include "command.hpp"
#include "line_edit.hpp"

#include <vexocore/file.h>

namespace {

// Takes only the call, the form locked_edit expects of its callback, so file, pattern and
// direction are read from there. The library's result goes back unchanged for locked_edit to
// interpret.
int edit(vexocli::Call &call) {
    return VLIBCFileLineComment(call.args[0], call.args[1], call.has("undo") ? 1 : 0);
}

// Passes edit without calling it, which leaves locked_edit to decide when, or whether, it runs.
int run(vexocli::Call &call) {
    return vexocli::locked_edit(call, call.args[0], false, edit);
}

// Both operands are required, which edit relies on when it reads args[1]. Only FILE is completed
// as a path.
const vexocli::Command cmd({
    .name = "comment",
    .usage = {"[OPTION]... FILE PATTERN"},
    .summary = "Put '#' before every line of FILE that holds PATTERN, or take it off",
    .help = "With --undo the '#' (and the blanks before it) goes from every commented\n"
            "line that holds PATTERN.  FILE is replaced whole through a temporary copy\n"
            "with its owner and mode.\n"
            "\n"
            "exit status: 0 lines changed; 1 none matched (said with -v), or a lock\n"
            "held elsewhere; 2 failed or a usage error.\n",
    .options = {{"undo", 0, nullptr, "comment the lines in again"},
                vexocli::kOptLock,
                vexocli::kOptWait,
                vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kNothing},
    .run = run,
});

} // namespace
