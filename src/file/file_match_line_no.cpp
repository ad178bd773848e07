#include "file/file_line_impl.hpp"

#include <vexocore/file.h>

#include <cstring>

namespace {

// Lines are compared in the pieces that a 1024-byte fgets buffer holds.
constexpr std::size_t kPiece = 1023;

} // namespace

int VLIBCFileMatchLineNo(const char *szFile, const char *szText) {
    if (!szFile || !szText) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd = vlibc::open_for_reading(szFile);
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    const std::string_view text(szText);
    int number = 0, found = 0, code = 0;
    bool read_ok = vlibc::line::for_each_line(
        fd.get(), {},
        [&](std::string_view line) {
            for (std::size_t at = 0; at < line.size(); at += kPiece) {
                ++number;
                std::string_view piece = line.substr(at, kPiece);
                if (vlibc::line::text_content(piece) == text) {
                    found = number;
                    return false;
                }
            }
            return true;
        },
        &code);
    if (found)
        return found;
    if (!read_ok) {
        VLIBC_ERR(code);
        return -1;
    }
    return 0;
}
