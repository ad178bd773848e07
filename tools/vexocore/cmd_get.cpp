// vexocore get FILE KEY: prints a key's value.
#include "command.hpp"
#include "kv_rules.hpp"
#include "kv_write.hpp"
#include "read_value.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// read_value does the search and the unquoting; this maps its three results to exit statuses:
// negative is a failure (2), zero is no value (1), positive is a value (0).
int run(vexocli::Call &call) {
    const char *file = call.args[0], *key = call.args[1];
    std::string path;
    // A status of 0 or more means the command is already finished, with that status; a negative
    // one means go on.
    if (int status = vexocli::target_path(call, file, &path); status >= 0)
        return status;
    std::string value;
    // The flag 0x1 makes the last line with a value count instead of the first line of the key.
    int r = vexotools::read_value(file, key, call.has("last") ? 0x1 : 0, &value);
    if (r < 0)
        return vexocli::report_failure(file, vexocli::failed_step(file, false));
    // A line "KEY=" ends up here as well, so status 1 does not prove that the key is absent.
    if (r == 0) {
        if (call.verbose())
            vexocli::message(std::string(file) + ": no value for key '" + key + "'");
        return vexocli::kExitNo;
    }
    // Added to the string so that value and newline go out in one write with one check.
    value += '\n';
    // The length is compared and the buffer flushed, since a short write or a late one would
    // otherwise pass for success.
    if (std::fwrite(value.data(), 1, value.size(), stdout) != value.size() ||
        std::fflush(stdout) != 0)
        return call.error(std::string("standard output: ") + std::strerror(errno));
    return vexocli::kExitOk;
}

const vexocli::Command cmd({
    .name = "get",
    .usage = {"[OPTION]... FILE KEY"},
    .summary = "Print the value of KEY in the key-value file FILE, and a newline",
    .help = "The first line that holds KEY counts; with --last, the last one that has\n"
            "a value.  Blanks around the value and one pair of enclosing double\n"
            "quotes are dropped, so a value written by \"vexocore set\" prints back as\n"
            "it was given.  \"--\" ends the options (for a KEY that begins with \"-\").\n"
            "\n"
            "exit status: 0 the value was printed; 1 FILE has no value for KEY (no\n"
            "such key, or a line 'KEY=' without one; said with -v); 2 FILE cannot be\n"
            "read (a directory included), or a usage error.\n",
    .options = {{"last", 0, nullptr, "the last line of KEY that has a value counts"},
                vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kKey},
    .run = run,
});

} // namespace
