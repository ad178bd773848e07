/*
 * Runs an edit, passed in as a callback, between taking and releasing the locks, and turns its
 * result and the library's error into an exit status. Both early returns come before any lock is
 * held, so they have nothing to release.
 */
#include "line_edit.hpp"
#include "kv_write.hpp"
#include "locks.hpp"

#include <vexocore/error.h>

#include <string>
#include <unistd.h>

namespace vexocli {

std::string edit_step(const char *file, bool creates) {
    if (!creates && ::access(file, F_OK) != 0)
        return "cannot open";
    return failed_step(file, true);
}

int locked_edit(Call &call, const char *file, bool creates, int (*edit)(Call &call)) {
    LockRequest locks;
    if (int status = locks.read(call, call.values("lock")); status >= 0)
        return status;
    if (int status = locks.take(call); status != kExitOk)
        return status;
    // Clears what an earlier library call left, so that an edit returning 0 without setting an
    // error is not taken for "no line matched".
    VLIBCErrSet(0);
    int r = edit(call);
    int status = kExitOk;
    if (r == 0 && VLIBCErrGet() == ERR_KEY_NOT_FOUND) {
        if (call.verbose())
            message(std::string(file) + ": no line matched");
        status = kExitNo;
    } else if (r <= 0) {
        status = report_failure(file, edit_step(file, creates));
    }
    locks.release();
    return status;
}

} // namespace vexocli
