#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

namespace {

const char kUsage[] = "usage: vexocore rm FILE KEY [--lock NAME]... [--timeout S]";

int main_rm(int argc, char **argv) {
    const char *pos[2] = {};
    vexocli::LockOptions locks;
    int status = vexocli::parse_args(
        argc, argv, pos, 2, kUsage,
        "Removes every line of KEY; exits 1 when there was none.  --lock takes\n"
        "the named lock around the write.\n",
        [&](int &i) { return locks.option(argc, argv, i); });
    if (status >= 0)
        return status;
    if (!locks.take())
        return vexocli::kExitFailed;
    int r = VLIBCFileRemoveKey(pos[0], pos[1]);
    locks.release();
    if (r > 0)
        return vexocli::kExitOk;
    if (r == 0 && VLIBCErrGet() == ERR_KEY_NOT_FOUND)
        return vexocli::kExitNo;
    return vexocli::fail(pos[0]);
}

const vexocli::Command cmd("rm", "rm FILE KEY [--lock NAME]... [--timeout S]  remove a key",
                           &main_rm);

} // namespace
