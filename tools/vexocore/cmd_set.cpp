// vexocore set FILE KEY VALUE: sets a key, replacing its line or adding one.
#include "command.hpp"
#include "kv_write.hpp"

namespace {

// The call is handed on whole, so the options and arguments declared in the table below are read
// by write_key and not here.
int run(vexocli::Call &call) {
    return vexocli::write_key(call, false);
}

const vexocli::Command cmd({
    .name = "set",
    .usage = {"[OPTION]... FILE KEY VALUE", "[OPTION]... --value-stdin FILE KEY"},
    .summary = "Set KEY to VALUE in the key-value file FILE, replacing its line or adding one",
    .help = "The first line of KEY gets the new value (its text before '=' stays as it\n"
            "is), later lines of KEY go, every other line stays byte for byte.  FILE\n"
            "is replaced whole through a temporary copy with its owner and mode, so a\n"
            "symbolic link at FILE becomes a regular file unless --follow-symlinks is\n"
            "given; a link in a directory that anyone may write is never followed.\n"
            "A file whose lines end in CR LF keeps CR LF.\n"
            "\n"
            "Round trip: whatever set accepts, \"vexocore get FILE KEY\" prints back\n"
            "byte for byte.  A value that would not read back plainly (empty, blanks\n"
            "at either end, enclosed in double quotes) is written KEY=\"VALUE\".\n"
            "The file's style is kept: a line whose value is in double quotes gets the\n"
            "new value in them, and a new key in a file whose values are all quoted\n"
            "is written quoted.\n"
            "Refused (exit 2): a VALUE holding CR, LF or NUL, or of more than 1 MiB\n"
            "(1048576 bytes) from --value-stdin (\"value too large\"); a KEY that is empty,\n"
            "starts with '#' or ';', is enclosed in double quotes, holds '=', CR, LF\n"
            "or NUL, or has a blank at either end.  With --format the line is the\n"
            "caller's: FMT needs two %s, the first followed by '=', and a final \\n\n"
            "(\\n, \\t, \\\\ as printf(1) reads them); whether it reads back is the\n"
            "caller's responsibility.\n"
            "\n"
            "Read, change, write under one lock (the lock is passed to the program):\n"
            "  vexocore lock vexoinfo -- sh -c \\\n"
            "    'n=$(vexocore get F count); vexocore set F count $((n + 1))'\n"
            "\n"
            "exit status: 0 set; 1 a lock held elsewhere (with --wait or\n"
            "--nonblock); 2 refused, failed or a usage error.\n",
    .options = {{"format", 0, "FMT", "the line format, e.g. '%s=%s\\n'", nullptr, "quoted"},
                {"quoted", 0, nullptr, "always write KEY=\"VALUE\""},
                vexocli::kOptValueStdin,
                vexocli::kOptLock,
                vexocli::kOptWait,
                vexocli::kOptNonblock,
                vexocli::kOptFollow},
    .min_args = 2,
    .max_args = 3,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kKey,
                     vexocli::Complete::kNothing},
    .value_arg = 2,
    .run = run,
});

} // namespace
