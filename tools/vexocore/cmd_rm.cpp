// vexocore rm FILE KEY: removes every line of a key.
#include "command.hpp"
#include "kv_rules.hpp"
#include "kv_write.hpp"
#include "locks.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cerrno>
#include <cstring>

namespace {

int run(vexocli::Call &call) {
    const char *file = call.args[0], *key = call.args[1];
    std::string path;
    // A status of zero or more ends the command here; a negative one means path is filled in and
    // the work goes on.
    if (int status = vexocli::target_path(call, file, &path); status >= 0)
        return status;
    // The lock is taken before the file is read for the change and held until the rewrite is over.
    vexocli::LockRequest locks;
    if (int status = locks.take_asked(call); status != vexocli::kExitOk)
        return status;
    // A file that cannot be opened leaves the error state as it was: start
    // from a clear one to tell that case apart.
    VLIBCErrSet(0);
    int r = VLIBCFileRemoveKey(path.c_str(), key);
    // Saved at once, since the calls made before the message is built may change errno.
    int err = errno;
    int status = vexocli::kExitOk;
    // A result of 0 alone does not say that the key was missing; the error code has to agree.
    if (r == 0 && VLIBCErrGet() == ERR_KEY_NOT_FOUND) {
        if (call.verbose())
            vexocli::message(std::string(file) + ": no key '" + key + "'");
        status = vexocli::kExitNo;
    } else if (r < 0 && VLIBCErrGet() == 0) {
        // Failure with the code still 0 is the open that failed, so the reason comes from the
        // saved errno.
        status = call.error(std::string(file) + ": cannot open: " + std::strerror(err));
    } else if (r < 0) {
        status = vexocli::report_failure(file, vexocli::failed_step(path, true));
    }
    // Released only after the outcome is worked out, so that nothing done here can disturb the
    // error codes it is read from.
    locks.release();
    return status;
}

const vexocli::Command cmd({
    .name = "rm",
    .usage = {"[OPTION]... FILE KEY"},
    .summary = "Remove every line of KEY from the key-value file FILE",
    .help = "FILE is replaced whole, as by \"vexocore set\" (see there for links); when\n"
            "KEY is not there FILE is left as it is and the answer is 1, as for\n"
            "\"vexocore set-keys --rm KEY\".\n"
            "\n"
            "exit status: 0 removed; 1 KEY was not there (said with -v), or a lock\n"
            "held elsewhere; 2 failed or a usage error.\n",
    .options = {vexocli::kOptLock, vexocli::kOptWait, vexocli::kOptNonblock, vexocli::kOptFollow,
                vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kKey},
    .run = run,
});

} // namespace
