// vexocore codepage get|set KIND [NAME]: the code-page settings of the
// settings file, read and written as the library's callers do.
#include "command.hpp"
#include "kv_write.hpp"

#include <vexocore/conf.h>
#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Used for messages only; the library calls below take no path.
constexpr const char *kInfoFile = "/etc/vexoinfo.conf";
// The wait of 5 seconds is also spelled out in the timeout message and in the help of "codepage
// set"; change them together.
constexpr int kInfoLock = 0x806, kInfoUnlock = 0x800, kInfoLockSeconds = 5;

// KIND as a number from 1 to 4, or 0.
int parse_kind(const char *text) {
    char *end = nullptr;
    // strtol reports overflow only through errno and never clears it. The test on end == text
    // refuses text without digits, *end refuses "3x". Leading blanks and a plus sign pass, so "+2"
    // gives 2.
    errno = 0;
    long kind = std::strtol(text, &end, 10);
    if (errno || end == text || *end || kind < 1 || kind > 4)
        return 0;
    return static_cast<int>(kind);
}

// Names the key for messages; kinds 1 to 3 share one.
const char *key_of(int kind) {
    return kind == 4 ? "codepage_mediaservice" : "codepage";
}

int run_get(vexocli::Call &call) {
    const int kind = parse_kind(call.args[0]);
    if (!kind)
        return call.usage_error(std::string("KIND must be 1, 2, 3 or 4, not '") + call.args[0] +
                                "'");
    int page = 0;
    // Cleared so that the switch below cannot act on a code from an earlier call.
    VLIBCErrSet(0);
    if (VLIBCCodePageGet(kind, &page) == 0) {
        if (std::printf("%d\n", page) < 0 || std::fflush(stdout) != 0)
            return call.error(std::string("standard output: ") + std::strerror(errno));
        return vexocli::kExitOk;
    }
    const std::string where = std::string(kInfoFile) + ": '" + key_of(kind) + "'";
    // A key that is not set is an answer, exit status 1, and silent without -v. A file that cannot
    // be opened and an unusable value are failures.
    switch (VLIBCErrGet()) {
    case ERR_KEY_NOT_FOUND:
        if (call.verbose())
            vexocli::message(where + " is not set");
        return vexocli::kExitNo;
    case ERR_OPEN_FAILED:
        return vexocli::report_failure(kInfoFile, vexocli::failed_step(kInfoFile, false));
    default:
        // Unknown or too long for a language name.
        return call.error(where + " holds no known language");
    }
}

int run_set(vexocli::Call &call) {
    const int kind = parse_kind(call.args[0]);
    // Kinds 2 and 3 only read the key of kind 1 in another form, so they are no targets for
    // writing. The 0 from a failed parse is refused here too.
    if (kind != 1 && kind != 4)
        return call.usage_error(std::string("KIND must be 1 or 4, not '") + call.args[0] + "'");
    const char *name = call.args[1];
    // The library's setter takes no lock; this tool is one of the writers
    // it would race with.
    if (VLIBCFileLock(kInfoLock, kInfoLockSeconds) < 0) {
        vexocli::message("lock vexoinfo: held by another process (timed out after 5 s)");
        return vexocli::kExitNo;
    }
    const int r = VLIBCCodePageSet(kind, name);
    // Saved before the unlock, which may change the error state. The unlock comes before every
    // return below, so no path keeps the lock.
    const int code = VLIBCErrGet();
    VLIBCFileUnlock(kInfoUnlock);
    if (r == 0)
        return vexocli::kExitOk;
    // A name the table does not hold is the user's mistake and is reported as such; other codes
    // are treated as a failed write.
    if (code == ERR_BAD_PARAMETERS)
        return call.usage_error(std::string("unknown language '") + name + "'");
    return vexocli::report_failure(kInfoFile, vexocli::failed_step(kInfoFile, true));
}

const vexocli::Command get({
    .name = "codepage get",
    .usage = {"[-v] KIND"},
    .summary = "Print the code page of a code-page setting",
    .help = "KIND 4 reads \"codepage_mediaservice\" (the media service), 1 to 3 read\n"
            "\"codepage\" (the system); the language stored there (\"enu\", \"cht\", ...)\n"
            "is printed as its code-page number: 1 its Windows code page, 2 its other\n"
            "Windows code page, 3 its Mac code page, 4 as 1.\n"
            "\n"
            "exit status: 0 printed; 1 the key is not set (said with -v); 2 the file\n"
            "cannot be read, the value is no known language, or a usage error.\n",
    .options = {vexocli::kOptVerbose},
    .min_args = 1,
    .max_args = 1,
    .run = run_get,
});

// Offers no -v, unlike "codepage get": the message about a held lock is printed in any case.
const vexocli::Command set({
    .name = "codepage set",
    .usage = {"KIND NAME"},
    .summary = "Set the system (KIND 1) or media-service (KIND 4) language",
    .help = "Writes NAME, a language of the code-page table (\"enu\", \"cht\", \"utf8\",\n"
            "... in any case, see \"vexocore iconv --list\"), as given into\n"
            "\"codepage\" (KIND 1) or \"codepage_mediaservice\" (KIND 4) of the settings\n"
            "file, under the lock vexoinfo (waited for up to 5 seconds; inside\n"
            "\"vexocore lock vexoinfo\" it is already held).\n"
            "\n"
            "exit status: 0 set; 1 the lock is held elsewhere; 2 an unknown language,\n"
            "a failed write, or a usage error.\n",
    .min_args = 2,
    .max_args = 2,
    .run = run_set,
});

} // namespace
