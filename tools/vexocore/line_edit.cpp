#include "line_edit.hpp"
#include "kv_write.hpp"
#include "locks.hpp"

#include <vexocore/error.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vexocli {

std::string edit_step(const char *file, bool creates) {
    if (!creates && ::access(file, F_OK) != 0)
        return "cannot open";
    return failed_step(file, true);
}

namespace {

// 1 when a line of file equals line (a CR before its LF aside), 0 when none
// does or there is no file, -1 with errno when it cannot be read.  Never
// waits on a FIFO or a device: anything but a regular file is left to the
// edit, which refuses it.
int holds_line(const char *file, std::string_view line) {
    int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = err;
        return err ? -1 : 0;
    }
    std::FILE *fp = ::fdopen(fd, "r");
    if (!fp) {
        ::close(fd);
        return -1;
    }
    char *text = nullptr;
    std::size_t cap = 0;
    ssize_t n;
    int found = 0;
    while (!found && (n = ::getline(&text, &cap, fp)) >= 0) {
        std::string_view got(text, static_cast<std::size_t>(n));
        if (!got.empty() && got.back() == '\n')
            got.remove_suffix(1);
        found = got == line ||
                (got.size() == line.size() + 1 && got.back() == '\r' && got.starts_with(line));
    }
    const int err = std::ferror(fp) ? errno : 0;
    std::free(text);
    std::fclose(fp);
    errno = err;
    return err ? -1 : found;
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
