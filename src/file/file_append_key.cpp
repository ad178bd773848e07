#include "file/file_impl.hpp"
#include "file/file_kv_write.hpp"
#include "internal/line_reader.hpp"
#include "internal/target_open.hpp"
#include "internal/write_all.hpp"

#include <vexocore/file.h>

#include <unistd.h>

namespace {

// A creation loses the name only to another creator: a few tries suffice.
constexpr int kTries = 4;

// Reads fd to its end or to the first key line.  Returns 1 when the key is
// there, 0 when the end was reached without it (*last is the file's last
// byte, or -1 for an empty file), -1 on a read error.
int find_key(int fd, const char *key, int *last) {
    vlibc::LineReader reader(fd);
    vlibc::LineReader::Piece piece;
    *last = -1;
    while (reader.next_piece(key, &piece)) {
        *last = static_cast<unsigned char>(piece.data[piece.size - 1]);
        if (piece.holds &&
            vlibc::file::line_holds_key(vlibc::until_nul({piece.data, piece.size}), key))
            return 1;
    }
    return reader.failed() ? -1 : 0;
}

int append_to(int fd, const char *key, const char *value, const char *format) {
    int last;
    switch (find_key(fd, key, &last)) {
    case 1:
        VLIBC_ERR(ERR_KEY_EXISTS);
        return 0;
    case -1:
        // Without the whole file read, the key may be there after all: an
        // append could make it twice.
        VLIBC_ERR(ERR_READ_FAILED);
        return -1;
    }
    // A last line without its LF would run into the new line and lose it.
    vlibc::kvwrite::Line line;
    if (!vlibc::kvwrite::format_line(format, key, value, last >= 0 && last != '\n', VLIBC_SOURCE,
                                     &line))
        return -1;
    if (!vlibc::write_all(fd, line.bytes.get(), line.len) || ::fsync(fd) != 0) {
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    return 1;
}

} // namespace

int VLIBCFileAppendKey(const char *szFile, const char *szKey, const char *szValue,
                       const char *szFormat) {
    if (!szFile || !szKey || !szValue) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const char *format = szFormat ? szFormat : vlibc::kvwrite::kDefaultFormat;
    vlibc::TargetDir dir;
    if (!dir.open(szFile)) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    for (int i = 0; i < kTries; ++i) {
        vlibc::UniqueFd fd;
        struct stat st;
        switch (dir.open_target(vlibc::TargetAccess::kAppend, &fd, &st)) {
        case vlibc::TargetStatus::kOpened: {
            int r = append_to(fd.get(), szKey, szValue, format);
            if (::close(fd.release()) != 0 && r == 1) {
                VLIBC_ERR(ERR_WRITE_FAILED);
                return -1;
            }
            return r;
        }
        case vlibc::TargetStatus::kDirectory:
            VLIBC_ERR(ERR_BAD_PARAMETERS);
            return -1;
        case vlibc::TargetStatus::kMissing:
            break;
        default:
            VLIBC_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        vlibc::kvwrite::Line line;
        if (!vlibc::kvwrite::format_line(format, szKey, szValue, false, VLIBC_SOURCE, &line))
            return -1;
        switch (vlibc::create_target(dir, line.bytes.get(), line.len, 0666)) {
        case vlibc::TargetCreate::kCreated:
            return 1;
        case vlibc::TargetCreate::kExists:
            continue; // made meanwhile: append to it
        case vlibc::TargetCreate::kCannotCreate:
            VLIBC_ERR(ERR_OPEN_FAILED);
            return -1;
        case vlibc::TargetCreate::kWriteFailed:
        case vlibc::TargetCreate::kNotDurable:
            break;
        }
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    }
    VLIBC_ERR(ERR_OPEN_FAILED);
    return -1;
}
