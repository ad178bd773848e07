#include "file/file_impl.hpp"
#include "file/file_kv_write.hpp"
#include "internal/line_reader.hpp"
#include "internal/vlibc.hpp"

#include <vexocore/file.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads fp to its end or to the first key line.  Returns 1 when the key is
// there, 0 when the end was reached without it, -1 on a read error.
int find_key(std::FILE *fp, const char *key) {
    char *line = nullptr;
    std::size_t cap = 0;
    ssize_t len;
    int found = 0;
    while ((len = ::getline(&line, &cap, fp)) >= 0) {
        if (vlibc::file::line_holds_key(vlibc::until_nul({line, static_cast<std::size_t>(len)}),
                                        key)) {
            found = 1;
            break;
        }
    }
    std::free(line);
    if (!found && !std::feof(fp))
        return -1;
    return found;
}

} // namespace

int VLIBCFileAppendKey(const char *szFile, const char *szKey, const char *szValue,
                       const char *szFormat) {
    struct stat st;
    if (!szFile || !szKey || !szValue || (::stat(szFile, &st) == 0 && S_ISDIR(st.st_mode))) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const char *format = szFormat ? szFormat : vlibc::kvwrite::kDefaultFormat;
    vlibc::UniqueFile fp(std::fopen(szFile, "r+"));
    if (!fp) {
        if (errno == ENOENT)
            return vlibc::kvwrite::create_with_line(szFile, szKey, szValue, format, VLIBC_SOURCE);
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    switch (find_key(fp.get(), szKey)) {
    case 1:
        VLIBC_ERR(ERR_KEY_EXISTS);
        return 0;
    case -1:
        // Without the whole file read, the key may be there after all: an
        // append could make it twice.
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (::fseeko(fp.get(), 0, SEEK_END) != 0 ||
        std::fprintf(fp.get(), format, szKey, szValue) < 0) {
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    }
#pragma GCC diagnostic pop
    bool ok = std::fflush(fp.get()) == 0 && ::fsync(::fileno(fp.get())) == 0;
    ok = std::fclose(fp.release()) == 0 && ok;
    if (!ok) {
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return 1;
}
