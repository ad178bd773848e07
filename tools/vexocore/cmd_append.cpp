#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

namespace {

const char kUsage[] = "usage: vexocore append FILE KEY VALUE [--lock NAME]... [--timeout S]";

int main_append(int argc, char **argv) {
    const char *pos[3] = {};
    vexocli::LockOptions locks;
    int status = vexocli::parse_args(
        argc, argv, pos, 3, kUsage,
        "Appends KEY=VALUE unless KEY is there already (then exits 1).  --lock\n"
        "takes the named lock around the write.\n",
        [&](int &i) { return locks.option(argc, argv, i); });
    if (status >= 0)
        return status;
    if (!locks.take())
        return vexocli::kExitFailed;
    int r = VLIBCFileAppendKey(pos[0], pos[1], pos[2], nullptr);
    locks.release();
    if (r == 1)
        return vexocli::kExitOk;
    if (r == 0 && VLIBCErrGet() == ERR_KEY_EXISTS)
        return vexocli::kExitNo;
    return vexocli::fail(pos[0]);
}

const vexocli::Command
    cmd("append", "append FILE KEY VALUE [--lock NAME]... [--timeout S]  add a missing key",
        &main_append);

} // namespace
