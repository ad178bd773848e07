#include "command.hpp"
#include "lock_names.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cstdio>

namespace {

const char kUsage[] = "usage: vexocore rm FILE KEY [--lock NAME]... [--timeout S]";

int main_rm(int argc, char **argv) {
    const char *pos[2] = {};
    int npos = 0;
    vexocli::LockOptions locks;
    for (int i = 1; i < argc; ++i) {
        int status = 0;
        if (vexocli::is_help(argv[i])) {
            std::printf(
                "%s\nRemoves every line of KEY; exits 1 when there was none.  --lock takes\n"
                "the named lock around the write.\n",
                kUsage);
            return vexocli::kExitOk;
        }
        if (locks.parse(argc, argv, &i, &status)) {
            if (status)
                return status;
        } else if (npos < 2) {
            pos[npos++] = argv[i];
        } else {
            return vexocli::usage_error(kUsage);
        }
    }
    if (npos != 2)
        return vexocli::usage_error(kUsage);
    if (!locks.take())
        return vexocli::kExitFailed;
    int r = VLIBCFileRemoveKey(pos[0], pos[1]);
    locks.release();
    if (r > 0)
        return vexocli::kExitOk;
    if (r == 0 && VLIBCErrGet() == ERR_KEY_NOT_FOUND)
        return vexocli::kExitNo;
    return vexocli::fail("rm");
}

const vexocli::Command cmd("rm", "rm FILE KEY [--lock NAME]... [--timeout S]  remove a key",
                           &main_rm);

} // namespace
