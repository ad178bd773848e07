// vexocore bom-strip FILE: removes a UTF-8 byte-order mark.
#include "command.hpp"
#include "line_edit.hpp"

#include <vexocore/file.h>

namespace {

// Reads args[0] unchecked, relying on min_args = 1. A result of 0 covers both a removed mark and a
// file without one, so the two look alike to scripts. Any other result becomes the exit status
// through report_failure.
int run(vexocli::Call &call) {
    const char *file = call.args[0];
    if (VLIBCFileUTF8BomStrip(file) == 0)
        return vexocli::kExitOk;
    return vexocli::report_failure(file, vexocli::edit_step(file, false));
}

const vexocli::Command cmd({
    .name = "bom-strip",
    .usage = {"FILE"},
    .summary = "Remove the UTF-8 byte-order mark from the start of FILE",
    .help = "A file without one is left as it is; an empty file is an error.\n"
            "\n"
            "exit status: 0 removed or none there; 2 failed or a usage error.\n",
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {vexocli::Complete::kFile},
    .run = run,
});

} // namespace
