// vexocore append FILE KEY VALUE: adds a key that is missing.
#include "command.hpp"
#include "kv_write.hpp"

namespace {

// Checks nothing itself: operands, options and the exit status are all left to write_key.
int run(vexocli::Call &call) {
    return vexocli::write_key(call, true);
}

const vexocli::Command cmd({
    .name = "append",
    .usage = {"[OPTION]... FILE KEY VALUE", "[OPTION]... --value-stdin FILE KEY"},
    .summary = "Add KEY=VALUE at the end of FILE unless KEY is there already",
    .help = "FILE is changed in place (a missing FILE is created).  KEY and VALUE\n"
            "follow the rules of \"vexocore set\", and the value reads back the same way.\n"
            "\n"
            "exit status: 0 added; 1 KEY is there already (said with -v), or a lock\n"
            "held elsewhere; 2 refused, failed or a usage error.\n",
    .options = {{"format", 0, "FMT", "the line format, as for set", nullptr, "quoted"},
                {"quoted", 0, nullptr, "always write KEY=\"VALUE\""},
                vexocli::kOptValueStdin,
                vexocli::kOptLock,
                vexocli::kOptWait,
                vexocli::kOptNonblock,
                vexocli::kOptFollow,
                vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 3,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kNothing},
    .value_arg = 2,
    .run = run,
});

} // namespace
