#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cstdio>

namespace {

const char kUsage[] = "usage: vexocore append FILE KEY VALUE [--lock NAME]... [--timeout S]";

int main_append(int argc, char **argv) {
    const char *pos[3] = {};
    int npos = 0;
    vexocli::LockOptions locks;
    for (int i = 1; i < argc; ++i) {
        int status = 0;
        if (vexocli::is_help(argv[i])) {
            std::printf(
                "%s\nAppends KEY=VALUE unless KEY is there already (then exits 1).  --lock\n"
                "takes the named lock around the write.\n",
                kUsage);
            return vexocli::kExitOk;
        }
        if (locks.parse(argc, argv, &i, &status)) {
            if (status)
                return status;
        } else if (npos < 3) {
            pos[npos++] = argv[i];
        } else {
            return vexocli::usage_error(kUsage);
        }
    }
    if (npos != 3)
        return vexocli::usage_error(kUsage);
    if (!locks.take())
        return vexocli::kExitFailed;
    int r = VLIBCFileAppendKey(pos[0], pos[1], pos[2], nullptr);
    locks.release();
    if (r == 1)
        return vexocli::kExitOk;
    if (r == 0 && VLIBCErrGet() == ERR_KEY_EXISTS)
        return vexocli::kExitNo;
    return vexocli::fail("append");
}

const vexocli::Command
    cmd("append", "append FILE KEY VALUE [--lock NAME]... [--timeout S]  add a missing key",
        &main_append);

} // namespace
