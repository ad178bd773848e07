/*
 * Writes a hash's pairs to an open stream in the caller's format. The format is checked first,
 * then the stream; write_pairs() then prints through a StreamOut, whose ok flag turns any failed
 * print into one error at the end.
 */
#include "file/file_hash_write.hpp"

#include "internal/vlibc.hpp"

#include <vexocore/file.h>

#include <cstdarg>

namespace vlibc::file {

bool pair_format_usable(const char *format) {
    if (VLIBCIFileCheckFormat(format))
        return true;
    VLIBC_ERR(ERR_BAD_PARAMETERS);
    return false;
}

} // namespace vlibc::file

namespace {

// A stream as write_pairs() sees it: the first failed write is remembered.
struct StreamOut {
    std::FILE *fp;
    bool ok = true;
    void print(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // Once a print has failed, later ones write nothing and ok stays false.
        if (ok && std::vfprintf(fp, format, ap) < 0)
            ok = false;
#pragma GCC diagnostic pop
        va_end(ap);
    }
};

} // namespace

int VLIBCFileHash2File(FILE *fp, const char *szSection, SzHash *pHash, const char *szFormat) {
    if (!vlibc::file::pair_format_usable(szFormat))
        return -1;
    if (!fp) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    StreamOut out{fp};
    vlibc::file::write_pairs(out, szSection, pHash, szFormat);
    if (!out.ok) {
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    // The stream is neither flushed nor closed here, so an error that shows only when buffered
    // bytes go out is left to the caller.
    return 0;
}
