/*
 * Splits a file into lines and pushes them, in order, onto a list the caller has already created.
 * A failed push stops the reading; lines pushed before a failure are not taken back.
 */
#include "file/file_line_impl.hpp"

#include <vexocore/file.h>

#include <cstring>

namespace {

// Lines are pushed in the pieces that a 1024-byte fgets buffer holds.
constexpr std::size_t kPiece = 1023;

} // namespace

int VLIBCFileReadLines(const char *szFile, SzList **ppList) {
    if (!szFile || !ppList || !*ppList) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd = vlibc::open_for_reading(szFile);
    if (!fd) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    bool pushed = true;
    char piece[kPiece + 1];
    int code = 0;
    bool read_ok = vlibc::line::for_each_line(
        fd.get(), {},
        [&](std::string_view line) {
            // A 2500-byte line goes in as pieces of 1023, 1023 and 454 bytes; an empty view pushes
            // nothing.
            for (std::size_t at = 0; at < line.size() && pushed; at += kPiece) {
                std::string_view p = line.substr(at, kPiece);
                std::memcpy(piece, p.data(), p.size());
                piece[p.size()] = '\0';
                pushed = VLIBCSzListPush(ppList, piece) >= 0;
            }
            return pushed;
        },
        &code);
    // A failed push returns -1 without setting code here.
    if (pushed && !read_ok) {
        VLIBC_ERR(code);
        return -1;
    }
    return pushed ? 0 : -1;
}
