#include "line_edit.hpp"
#include "kv_rules.hpp"
#include "kv_write.hpp"
#include "locks.hpp"

#include <vexocore/error.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace vexocli {

std::string edit_step(const char *file, bool creates) {
    if (!creates && ::access(file, F_OK) != 0)
        return "cannot open";
    return failed_step(file, true);
}

namespace {

// 1 when a line of file equals line (a CR before its LF aside), 0 when none
// does or there is no file, -1 with errno when it cannot be read.  Anything
// but a regular file or a directory is left to the edit, which refuses it.
int holds_line(const char *file, std::string_view line) {
    bool found = false;
    const bool read = scan_lines(file, [&](std::string_view got) {
        if (got.back() == '\n')
            got.remove_suffix(1);
        found = got == line ||
                (got.size() == line.size() + 1 && got.back() == '\r' && got.starts_with(line));
        return !found;
    });
    if (!read)
        return errno == ENOENT || errno == 0 ? 0 : -1;
    return found;
}

int edit_under_locks(Call &call, const char *file, bool creates, const char *unless_line,
                     int (*edit)(Call &call)) {
    LockRequest locks;
    if (int status = locks.take_asked(call); status != kExitOk)
        return status;
    if (unless_line) {
        const int held = holds_line(file, unless_line);
        if (held != 0) {
            locks.release();
            if (held < 0)
                return call.error(std::string(file) + ": " + std::strerror(errno));
            if (call.verbose())
                message(std::string(file) + ": the line is there already");
            return kExitNo;
        }
    }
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

} // namespace

int locked_edit(Call &call, const char *file, bool creates, int (*edit)(Call &call)) {
    return edit_under_locks(call, file, creates, nullptr, edit);
}

int locked_edit_unless_present(Call &call, const char *file, const char *line,
                               int (*edit)(Call &call)) {
    return edit_under_locks(call, file, true, line, edit);
}

} // namespace vexocli
