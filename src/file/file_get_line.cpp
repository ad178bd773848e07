#include "file/file_line_impl.hpp"

#include <vexocore/file.h>

#include <cstring>

int VLIBCFileGetLine(const char *szFile, const char *szPattern, char *szBuffer, int cbBuffer,
                     int flags) {
    if (!szFile || !szPattern || !szBuffer || cbBuffer <= 0 || flags < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd = vlibc::open_for_reading(szFile);
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    const auto size = static_cast<std::size_t>(cbBuffer);
    const std::string_view pattern(szPattern);
    std::size_t length = 0; // of the last match, its NUL included; 0: none
    int code = 0;
    const bool read_ok = vlibc::line::for_each_line(
        fd.get(), vlibc::line::match_needle(szPattern, flags),
        [&](std::string_view, std::string_view line) {
            if (!vlibc::line::line_match(line, pattern, flags))
                return true;
            std::string_view text = vlibc::line::content(line);
            std::memset(szBuffer, 0, size);
            length = text.size() + 1;
            if (length <= size)
                std::memcpy(szBuffer, text.data(), text.size());
            return (flags & vlibc::line::kLast) != 0;
        },
        &code);
    if (!read_ok) {
        VLIBC_ERR(code);
        return -1;
    }
    if (length > size) {
        VLIBC_ERR(ERR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    if (length == 0) {
        VLIBC_ERR(ERR_KEY_NOT_FOUND);
        return 0;
    }
    return static_cast<int>(length);
}
