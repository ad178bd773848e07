#include "file/file_kv_write.hpp"

#include <cstdio>
#include <cstdlib>

namespace vlibc::kvwrite {

// The line's format is the caller's (a printf format with two %s), so it
// cannot be a literal here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
bool format_line(const char *format, const char *key, const char *value, bool lead_lf,
                 const char *source, Line *line) {
    int n = std::snprintf(nullptr, 0, format, key, value);
    if (n < 0) {
        VLIBC_ERR_AS(ERR_WRITE_FAILED, source);
        return false;
    }
    const std::size_t lead = lead_lf ? 1 : 0;
    line->bytes.reset(static_cast<char *>(std::malloc(lead + static_cast<std::size_t>(n) + 1)));
    if (!line->bytes) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, source);
        return false;
    }
    line->bytes.get()[0] = '\n';
    std::snprintf(line->bytes.get() + lead, static_cast<std::size_t>(n) + 1, format, key, value);
    line->len = lead + static_cast<std::size_t>(n);
    return true;
}
#pragma GCC diagnostic pop

} // namespace vlibc::kvwrite
