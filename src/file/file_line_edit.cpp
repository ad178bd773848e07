#include "file/file_line_edit.hpp"
#include "file/file_open_impl.hpp"
#include "internal/write_all.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace vlibc::line {
namespace {

bool write_text(int fd, bool lead_lf, std::string_view text, bool lf) {
    return (!lead_lf || write_all(fd, "\n", 1)) && write_all(fd, text.data(), text.size()) &&
           (!lf || write_all(fd, "\n", 1));
}

} // namespace

bool check_target(int fd, const char *source) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        VLIBC_ERR_AS(ERR_STAT_FAILED, source);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        VLIBC_ERR_AS(ERR_OPEN_FAILED, source);
        return false;
    }
    return true;
}

int create_with(const char *path, std::string_view text, bool lf, const char *source) {
    UniqueFd fd(file::open_regular(path, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (!fd) {
        VLIBC_ERR_AS(ERR_OPEN_FAILED, source);
        return -1;
    }
    bool ok = write_text(fd.get(), false, text, lf) && ::fsync(fd.get()) == 0;
    ok = ::close(fd.release()) == 0 && ok;
    if (!ok) {
        ::unlink(path);
        VLIBC_ERR_AS(ERR_WRITE_FAILED, source);
        return -1;
    }
    return 1;
}

int append_in_place(const char *path, std::string_view text, bool lf, bool create,
                    const char *source) {
    UniqueFd fd(file::open_regular(path, O_RDWR | O_APPEND | (create ? O_CREAT : 0), 0666));
    if (!fd) {
        VLIBC_ERR_AS(ERR_OPEN_FAILED, source);
        return -1;
    }
    struct stat st;
    char last = '\n';
    bool ok = ::fstat(fd.get(), &st) == 0 &&
              (st.st_size == 0 || ::pread(fd.get(), &last, 1, st.st_size - 1) == 1);
    ok = ok && write_text(fd.get(), last != '\n', text, lf) && ::fsync(fd.get()) == 0;
    ok = ::close(fd.release()) == 0 && ok;
    if (!ok) {
        VLIBC_ERR_AS(ERR_WRITE_FAILED, source);
        return -1;
    }
    return 1;
}

bool rewind(int fd, const char *source) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        VLIBC_ERR_AS(ERR_READ_FAILED, source);
        return false;
    }
    return true;
}

} // namespace vlibc::line
