#include "file/file_append_impl.hpp"
#include "file/file_hash_write.hpp"
#include "file/file_impl.hpp"
#include "internal/line_reader.hpp"
#include "internal/write_all.hpp"

#include <vexocore/file.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Reads fd to its end.  Returns 1 when the section's header is there, 0
// when not (*last is the file's last byte, or -1 for an empty file), -1 on
// a read error.
int find_section(int fd, const char *section, int *last) {
    vlibc::LineReader reader(fd);
    vlibc::LineReader::Piece line;
    *last = -1;
    while (reader.next_piece({}, &line)) {
        const int n = static_cast<int>(line.size);
        if (line.data[0] == '[' && VLIBCIFileIsSection(line.data, n) &&
            VLIBCIFileMatchSection(line.data, n, section) == 1)
            return 1;
        *last = static_cast<unsigned char>(line.data[line.size - 1]);
    }
    return reader.failed() ? -1 : 0;
}

// The bytes to append: an LF when the file is empty or its last line lacks
// one, then the section.  Built whole first, so that the file is written
// with one call and a refused format writes nothing.
struct SectionText {
    char *bytes = nullptr;
    std::size_t len = 0;
    ~SectionText() { std::free(bytes); }

    bool build(const char *section, SzHash *pairs, const char *format, bool lead) {
        std::free(bytes);
        bytes = nullptr;
        len = 0;
        std::FILE *fp = ::open_memstream(&bytes, &len);
        if (!fp) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return false;
        }
        if (lead)
            std::fputc('\n', fp);
        const int r = VLIBCFileHash2File(fp, section, pairs, format);
        if (std::fclose(fp) != 0 && r == 0) {
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return false;
        }
        return r == 0;
    }
};

class SectionAppender final : public vlibc::file::Appender {
  public:
    SectionAppender(const char *section, SzHash *pairs, const char *format)
        : section_(section), pairs_(pairs), format_(format) {}

    int append(int fd) override {
        int last;
        switch (find_section(fd, section_, &last)) {
        case 1:
            return 0;
        case -1:
            return -1;
        }
        SectionText text;
        if (!text.build(section_, pairs_, format_, last != '\n'))
            return -1;
        if (!vlibc::write_all(fd, text.bytes, text.len) || ::fsync(fd) != 0) {
            VLIBC_ERR(ERR_WRITE_FAILED);
            return -1;
        }
        return 1;
    }

    // A new file begins with an empty line, as an append to an empty file
    // would give.
    bool new_file(const char **bytes, std::size_t *len) override {
        if (!created_.build(section_, pairs_, format_, true))
            return false;
        *bytes = created_.bytes;
        *len = created_.len;
        return true;
    }

  private:
    const char *section_;
    SzHash *pairs_;
    const char *format_;
    SectionText created_;
};

} // namespace

// Appends in place: the file is extended, not replaced, so a crash may leave
// a partial section at its end.
int VLIBCFileAddSection(const char *szFile, const char *szSection, SzHash *pHash,
                        const char *szFormat) {
    if (!szFile || !szSection || !pHash) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    SectionAppender appender(szSection, pHash, szFormat);
    return vlibc::file::append_in_place(szFile, appender, ERR_OPEN_FAILED, VLIBC_SOURCE);
}
