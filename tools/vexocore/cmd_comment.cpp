// vexocore comment FILE PATTERN [--undo]: comments matching lines out or in.
#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cstring>

namespace {

const char kUsage[] =
    "usage: vexocore comment FILE PATTERN [--undo] [--lock NAME]... [--timeout S]";

int main_comment(int argc, char **argv) {
    const char *pos[2] = {};
    int mode = 0;
    vexocli::LockOptions locks;
    int status = vexocli::parse_args(
        argc, argv, pos, 2, kUsage,
        "Puts '#' before every line that holds PATTERN; with --undo removes the\n"
        "'#' (and the blanks before it) from every commented line that holds it.\n"
        "exit status: 0 lines changed; 1 none matched; 2 failure.\n",
        [&](int &i) {
            if (!std::strcmp(argv[i], "--undo")) {
                mode = 1;
                return int{vexocli::kOptionTaken};
            }
            return locks.option(argc, argv, i);
        });
    if (status >= 0)
        return status;
    if (!locks.take())
        return vexocli::kExitFailed;
    int r = VLIBCFileLineComment(pos[0], pos[1], mode);
    status = r == 1                                         ? vexocli::kExitOk
             : r == 0 && VLIBCErrGet() == ERR_KEY_NOT_FOUND ? vexocli::kExitNo
                                                            : vexocli::fail(pos[0]);
    locks.release();
    return status;
}

const vexocli::Command cmd("comment", "comment FILE PATTERN [--undo]  comment lines out or in",
                           &main_comment);

} // namespace
