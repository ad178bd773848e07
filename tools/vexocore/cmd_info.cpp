// vexocore info ...: reads and changes the system settings the way the
// library's own callers do.
#include "command.hpp"
#include "kv_rules.hpp"
#include "kv_write.hpp"
#include "read_value.hpp"

#include <vexocore/conf.h>
#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The library calls that set and remove keys take no path, so for them this name serves only the
// messages; info get reads the file by it.
constexpr const char *kInfoFile = "/etc/vexoinfo.conf";
// Read by info default, and named by info support when it answers no.
constexpr const char *kDefaultsFile = "/etc.defaults/vexoinfo.conf";

int print_value(const vexocli::Call &call, const char *file) {
    const char *key = call.args[0];
    std::string value;
    // The result has three cases: negative when the file could not be read, 0 when there is no
    // value, which is an answer with status 1 and not an error, and positive when value was
    // filled.
    int r = vexotools::read_value(file, key, 0, &value);
    if (r < 0)
        return vexocli::report_failure(file, vexocli::failed_step(file, false));
    if (r == 0) {
        if (call.verbose())
            vexocli::message(std::string(file) + ": no value for key '" + key + "'");
        return vexocli::kExitNo;
    }
    // Added to the value so that one write and one check cover the whole line.
    value += '\n';
    // The flush is part of the check, since a write error on buffered output may not show before
    // it.
    if (std::fwrite(value.data(), 1, value.size(), stdout) != value.size() ||
        std::fflush(stdout) != 0)
        return call.error(std::string("standard output: ") + std::strerror(errno));
    return vexocli::kExitOk;
}

int lock_conflict() {
    // Shared by info set and info rm, which both give status 1 for a held lock. The 5 seconds are
    // only text here and in the help; this code does not set the wait.
    vexocli::message("lock vexoinfo: held by another process (timed out after 5 s)");
    return vexocli::kExitNo;
}

int run_get(vexocli::Call &call) {
    return print_value(call, kInfoFile);
}

int run_default(vexocli::Call &call) {
    return print_value(call, kDefaultsFile);
}

int run_set(vexocli::Call &call) {
    const char *key = call.args[0], *value = call.args[1];
    // Both checks give the reason for a refusal, or null when the text is accepted. They come
    // before the library call, so a refused pair changes nothing and needs no lock.
    if (const char *why = vexocli::key_refusal(key))
        return call.error(std::string("info set: ") + why);
    if (const char *why = vexocli::value_refusal(value))
        return call.error(std::string("info set: ") + why);
    if (VLIBCINFOSetKeyValue(key, value) == 0)
        return vexocli::kExitOk;
    // The library's error code tells a held lock, status 1, from real failures. It is read
    // straight after the call, before another library call can replace it.
    switch (VLIBCErrGet()) {
    case ERR_LOCK_FAILED:
        return lock_conflict();
    // Reached when the library itself refuses a pair that passed both checks above. It gives no
    // reason of its own, so the message lists the rules.
    case ERR_BAD_PARAMETERS:
        return call.error("info set: KEY must be a shell variable name and VALUE must not hold "
                          "'\"', '\\', '$' or '`' (the settings file is read by the shell)");
    default:
        return vexocli::report_failure(kInfoFile, vexocli::failed_step(kInfoFile, true));
    }
}

int run_rm(vexocli::Call &call) {
    const char *key = call.args[0];
    VLIBCErrSet(0); // a key that was not there only leaves ERR_KEY_NOT_FOUND
    // The call returns 0 both when it removed the key and when there was none, so the error code
    // decides. Without the reset above, an ERR_KEY_NOT_FOUND left from earlier would turn a real
    // removal into status 1.
    if (VLIBCINFORemoveKey(key) == 0) {
        if (VLIBCErrGet() != ERR_KEY_NOT_FOUND)
            return vexocli::kExitOk;
        if (call.verbose())
            vexocli::message(std::string(kInfoFile) + ": no key '" + key + "'");
        return vexocli::kExitNo;
    }
    // A held lock is a status 1 here as in info set; other errors are reported as a failed write
    // of the file.
    if (VLIBCErrGet() == ERR_LOCK_FAILED)
        return lock_conflict();
    return vexocli::report_failure(kInfoFile, vexocli::failed_step(kInfoFile, true));
}

// The capability keys that have an accessor of their own answer as that
// accessor does (each has its own idea of what counts as yes); any other key
// answers as the plain yes/no reader.
int run_support(vexocli::Call &call) {
    // A key listed here is answered by its function and not by VLIBCSupportGet, so adding or
    // removing a row can change the answer for that key.
    static const struct {
        const char *key;
        int (*answer)(void);
    } accessors[] = {
        {"supportraid", VLIBCSupportRAID},   {"supportraidgroup", VLIBCSupportRAIDGroup},
        {"supportuart2", VLIBCSupportUart2}, {"supportsas", VLIBCSupportSAS},
        {"duoport", VLIBCIsDuoport},
    };
    const char *key = call.args[0];
    // -1 means that no accessor has answered yet. It has to differ from 0, which is a valid no and
    // must not lead to the plain reader.
    int yes = -1;
    // The keys in the table are all different, so at most one row matches and the loop needs no
    // break.
    for (const auto &a : accessors)
        if (!std::strcmp(key, a.key))
            yes = a.answer();
    if (yes < 0)
        yes = VLIBCSupportGet(key);
    if (yes)
        return vexocli::kExitOk;
    if (call.verbose())
        vexocli::message(std::string(kDefaultsFile) + ": '" + key + "' is not supported");
    return vexocli::kExitNo;
}

using vexocli::Complete;

const vexocli::Command get({
    .name = "info get",
    .usage = {"[-v] KEY"},
    .summary = "Print a value of the settings file /etc/vexoinfo.conf",
    .help = "exit status: 0 printed; 1 no value (said with -v); 2 the file cannot be\n"
            "read, or a usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {Complete::kInfoKey},
    .run = run_get,
});

// Differs from info get only in the file it reads. "default" is a C++ keyword, so the object
// cannot be named after its command.
const vexocli::Command def({
    .name = "info default",
    .usage = {"[-v] KEY"},
    .summary = "Print a value of the factory defaults /etc.defaults/vexoinfo.conf",
    .help = "exit status: as for \"info get\".\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {Complete::kInfoKey},
    .run = run_default,
});

// Exactly two arguments are required, so run_set can read args[0] and args[1] without a check.
const vexocli::Command set({
    .name = "info set",
    .usage = {"KEY VALUE"},
    .summary = "Set KEY=\"VALUE\" in the settings file under the settings-file lock",
    .help = "KEY must be a shell variable name and VALUE must not hold '\"', '\\', '$',\n"
            "'`', CR or LF: the system's scripts read the file with the shell.  The\n"
            "lock vexoinfo is waited for up to 5 seconds (inside \"vexocore lock\n"
            "vexoinfo\" it is already held).\n"
            "\n"
            "exit status: 0 set; 1 the lock is held elsewhere; 2 refused or failed.\n",
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {Complete::kInfoKey, Complete::kNothing},
    .value_arg = 1,
    .run = run_set,
});

const vexocli::Command rm({
    .name = "info rm",
    .usage = {"[-v] KEY"},
    .summary = "Remove KEY from the settings file under the settings-file lock",
    .help = "exit status: 0 removed; 1 KEY was not there (said with -v), or the lock\n"
            "is held elsewhere; 2 failed.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {Complete::kInfoKey},
    .run = run_rm,
});

// The answer is the exit status alone: nothing is printed for a yes, and a no is said only with
// -v. Scripts can therefore use the command directly as a condition.
const vexocli::Command support({
    .name = "info support",
    .usage = {"[-v] KEY"},
    .summary = "Answer whether the model supports a capability (defaults file)",
    .help = "exit status: 0 yes; 1 no (said with -v).\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .arg_complete = {Complete::kInfoKey},
    .run = run_support,
});

} // namespace
