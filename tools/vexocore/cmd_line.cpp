// vexocore line get|add|set|rm: reads and edits lines found by a pattern.
#include "command.hpp"
#include "kv_write.hpp"
#include "line_edit.hpp"

#include <vexocore/error.h>
#include <vexocore/file.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads and edits single lines of a file, chosen by a pattern. The options declared first are
// shared by all four commands, and match_flags turns them into the library's flag bits, so get,
// add, set and rm select lines by the same rules. Reading calls the library directly and retries
// with larger buffers. Each edit is split in two: a run function hands a small callback to
// locked_edit, and the callback makes the one library call that changes the file.
const vexocli::Option kPrefix{"prefix", 0, nullptr, "PATTERN must start the line"};
const vexocli::Option kSuffix{"suffix", 0, nullptr, "PATTERN must end the line's text"};
const vexocli::Option kCaseless{"caseless", 'i', nullptr, "compare without regard to case"};
const vexocli::Option kLast{"last", 0, nullptr, "the last matching line counts, not the first"};

// Each option given adds its own bit and an absent one adds 0, so they combine freely: --prefix
// with --caseless gives LINE_MATCH_PREFIX | LINE_MATCH_CASELESS. With no option the result is 0,
// which matches PATTERN anywhere and takes the first matching line.
int match_flags(const vexocli::Call &call) {
    return (call.has("prefix") ? LINE_MATCH_PREFIX : 0) |
           (call.has("suffix") ? LINE_MATCH_SUFFIX : 0) |
           (call.has("caseless") ? LINE_MATCH_CASELESS : 0) |
           (call.has("last") ? LINE_MATCH_LAST : 0);
}

// Prints the text of the matching line, growing the buffer as needed.
int run_get(vexocli::Call &call) {
    const char *file = call.args[0], *pattern = call.args[1];
    // The buffer grows fourfold: 4096, 16384, 65536 and so on. A line of 5000 bytes does not fit
    // the first and is read on the second pass. The limit of 2^30 keeps the size within an int,
    // which the cast below relies on.
    for (std::size_t size = 4096; size <= (std::size_t{1} << 30); size *= 4) {
        std::vector<char> buf(size);
        // Cleared on each pass because the test at the end of the loop reads this code; a stale
        // ERR_NOT_ENOUGH_MEMORY would turn another failure into a pointless retry.
        VLIBCErrSet(0);
        int r =
            VLIBCFileGetLine(file, pattern, buf.data(), static_cast<int>(size), match_flags(call));
        if (r > 0) {
            std::printf("%s\n", buf.data());
            return std::fflush(stdout) == 0 ? vexocli::kExitOk : vexocli::kExitFailed;
        }
        // No match is a final answer, so it returns at once; a larger buffer could not change it.
        if (r == 0) {
            if (call.verbose())
                vexocli::message(std::string(file) + ": no line matched");
            return vexocli::kExitNo;
        }
        // Only a buffer that is too small is worth another pass. Any other error leaves the loop
        // and is reported below.
        if (VLIBCErrGet() != ERR_NOT_ENOUGH_MEMORY)
            break;
    }
    return vexocli::report_failure(file, vexocli::failed_step(file, false));
}

int add(vexocli::Call &call) {
    // At the end is after the last line: the library's append in place.
    const bool after = call.has("after") || call.has("end");
    return VLIBCFileAddLine(call.args[0], call.value("match"), call.args[1],
                            match_flags(call) | (after ? LINE_ADD_AFTER : 0));
}
int set(vexocli::Call &call) {
    return VLIBCFileSetLine(call.args[0], call.args[1], call.args[2], match_flags(call));
}
int rm(vexocli::Call &call) {
    return VLIBCFileSetLine(call.args[0], call.args[1], nullptr, match_flags(call));
}

// A LINE holding CR or LF would add lines of its own.
int refuse_line_break(const vexocli::Call &call, const char *line) {
    if (!std::strpbrk(line, "\r\n"))
        return -1;
    return call.error(
        std::string(call.entry().name) +
        ": a LINE cannot hold a line break (CR or LF): it would add a line of its own");
}

int run_add(vexocli::Call &call) {
    if (int status = refuse_line_break(call, call.args[1]); status >= 0)
        return status;
    if (call.has("if-missing"))
        return vexocli::locked_edit_unless_present(call, call.args[0], call.args[1], add);
    return vexocli::locked_edit(call, call.args[0], true, add);
}
int run_set(vexocli::Call &call) {
    if (int status = refuse_line_break(call, call.args[2]); status >= 0)
        return status;
    return vexocli::locked_edit(call, call.args[0], true, set);
}
int run_rm(vexocli::Call &call) {
    return vexocli::locked_edit(call, call.args[0], false, rm);
}

const vexocli::Command get_cmd({
    .name = "line get",
    .usage = {"[OPTION]... FILE PATTERN"},
    .summary = "Print the text of the line of FILE that PATTERN matches",
    .help = "exit status: 0 printed; 1 no line matched (said with -v); 2 failed or a\n"
            "usage error.\n",
    .options = {kPrefix, kSuffix, kCaseless, kLast, vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kNothing},
    .run = run_get,
});

const vexocli::Command add_cmd({
    .name = "line add",
    .usage = {"[OPTION]... FILE LINE"},
    .summary = "Insert LINE into FILE: first, at the end, or at the line --match matches",
    .help = "Where LINE goes: by default it becomes the FIRST line of FILE; with --end\n"
            "it is appended at the end (in place); with --match before the matching\n"
            "line, or after it with --after (--after alone: at the end).  LINE is\n"
            "added even when FILE holds it already, unless --if-missing is given: then\n"
            "nothing is written when a line of FILE equals LINE (a CR before its\n"
            "newline aside), as with `grep -qxF LINE FILE || echo LINE >>FILE`.\n"
            "A missing FILE is created holding LINE.  FILE is otherwise replaced whole\n"
            "through a temporary copy with its owner and mode; a last line without\n"
            "its newline gets one before LINE.  A LINE holding CR or LF is refused.\n"
            "\n"
            "exit status: 0 added; 1 no line matched, or with --if-missing LINE was\n"
            "there already (said with -v), or a lock held elsewhere; 2 refused,\n"
            "failed or a usage error.\n",
    .options = {{"match", 0, "PATTERN", "the line to insert at"},
                {"after", 0, nullptr, "insert after the matching line"},
                {"end", 0, nullptr, "append LINE at the end of FILE", nullptr, "match"},
                {"if-missing", 0, nullptr, "add LINE only when no line of FILE equals it"},
                kPrefix,
                kSuffix,
                kCaseless,
                kLast,
                vexocli::kOptLock,
                vexocli::kOptWait,
                vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kNothing},
    .run = run_add,
});

const vexocli::Command set_cmd({
    .name = "line set",
    .usage = {"[OPTION]... FILE PATTERN LINE"},
    .summary = "Replace the line of FILE that PATTERN matches by LINE",
    .help = "A missing FILE is created holding LINE.  FILE is replaced whole through\n"
            "a temporary copy with its owner and mode.  A LINE holding CR or LF is\n"
            "refused.\n"
            "\n"
            "exit status: 0 replaced; 1 no line matched (said with -v), or a lock\n"
            "held elsewhere; 2 failed or a usage error.\n",
    .options = {kPrefix, kSuffix, kCaseless, kLast, vexocli::kOptLock, vexocli::kOptWait,
                vexocli::kOptVerbose},
    .min_args = 3,
    .max_args = 3,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kNothing},
    .run = run_set,
});

const vexocli::Command rm_cmd({
    .name = "line rm",
    .usage = {"[OPTION]... FILE PATTERN"},
    .summary = "Remove the line of FILE that PATTERN matches",
    .help = "FILE is replaced whole through a temporary copy with its owner and mode.\n"
            "\n"
            "exit status: 0 removed; 1 no line matched (said with -v), or a lock held\n"
            "elsewhere; 2 failed or a usage error.\n",
    .options = {kPrefix, kSuffix, kCaseless, kLast, vexocli::kOptLock, vexocli::kOptWait,
                vexocli::kOptVerbose},
    .min_args = 2,
    .max_args = 2,
    .arg_complete = {vexocli::Complete::kFile, vexocli::Complete::kNothing},
    .run = run_rm,
});

} // namespace
