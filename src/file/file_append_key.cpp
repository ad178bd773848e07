#include "file/file_append_impl.hpp"
#include "file/file_impl.hpp"
#include "file/file_kv_write.hpp"
#include "internal/line_reader.hpp"
#include "internal/write_all.hpp"

#include <vexocore/file.h>

#include <unistd.h>

namespace {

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

class KeyAppender final : public vlibc::file::Appender {
  public:
    KeyAppender(const char *key, const char *value, const char *format)
        : key_(key), value_(value), format_(format) {}

    int append(int fd) override {
        int last;
        switch (find_key(fd, key_, &last)) {
        case 1:
            VLIBC_ERR(ERR_KEY_EXISTS);
            return 0;
        case -1:
            // Without the whole file read, the key may be there after all:
            // an append could make it twice.
            VLIBC_ERR(ERR_READ_FAILED);
            return -1;
        }
        // A last line without its LF would run into the new line and lose it.
        vlibc::kvwrite::Line line;
        if (!vlibc::kvwrite::format_line(format_, key_, value_, last >= 0 && last != '\n',
                                         VLIBC_SOURCE, &line))
            return -1;
        if (!vlibc::write_all(fd, line.bytes.get(), line.len) || ::fsync(fd) != 0) {
            VLIBC_ERR(ERR_WRITE_FAILED);
            return -1;
        }
        return 1;
    }

    bool new_file(const char **bytes, std::size_t *len) override {
        if (!vlibc::kvwrite::format_line(format_, key_, value_, false, VLIBC_SOURCE, &created_))
            return false;
        *bytes = created_.bytes.get();
        *len = created_.len;
        return true;
    }

  private:
    const char *key_;
    const char *value_;
    const char *format_;
    vlibc::kvwrite::Line created_;
};

} // namespace

int VLIBCFileAppendKey(const char *szFile, const char *szKey, const char *szValue,
                       const char *szFormat) {
    if (!szFile || !szKey || !szValue) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const char *format = szFormat ? szFormat : vlibc::kvwrite::kDefaultFormat;
    KeyAppender appender(szKey, szValue, format);
    return vlibc::file::append_in_place(szFile, appender, ERR_BAD_PARAMETERS, VLIBC_SOURCE);
}
