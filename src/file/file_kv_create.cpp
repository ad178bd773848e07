/*
 * Creates or empties a file, writes one formatted key line and returns 1 once it is synced, else
 * -1 with the error recorded for source.
 */
#include "file/file_kv_write.hpp"
#include "internal/vlibc.hpp"

#include <unistd.h>

namespace vlibc::kvwrite {

int create_with_line(const char *file, const char *key, const char *value, const char *format,
                     const char *source) {
    std::FILE *fp = std::fopen(file, "w");
    if (!fp) {
        VLIBC_ERR_AS(ERR_OPEN_FAILED, source);
        return -1;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    bool ok = std::fprintf(fp, format, key, value) >= 0;
#pragma GCC diagnostic pop
    ok = ok && std::fflush(fp) == 0 && ::fsync(::fileno(fp)) == 0;
    // fclose comes first in the expression, so the stream is closed even after a failed write.
    ok = (std::fclose(fp) == 0) && ok;
    if (!ok) {
        ::unlink(file);
        VLIBC_ERR_AS(ERR_WRITE_FAILED, source);
        return -1;
    }
    return 1;
}

} // namespace vlibc::kvwrite
